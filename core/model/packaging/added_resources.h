#pragma once
// tcv::packaging::AddedResources: the resources one import has put into the live resource store,
// so that an import which ends without handing over its profiles (failed, cancelled, or dropped
// while it waited) takes them back and leaves the store as it found it.
//
// The pool job that copies the resources records each one; the import keeps them once its
// profiles are in the live store. Abandoning (what the import's scope guard does however it ends)
// removes everything recorded and not kept, and every resource recorded later, so a job that
// finishes after its import has gone takes its own additions back.

#include <mutex>
#include <vector>

#include "core/base/util/uuid.h"

namespace tcv::resources {
class Resources;
}

namespace tcv::packaging {

class AddedResources {
public:
    // The store must outlive every call; the pool job holds its own share of it.
    explicit AddedResources(tcv::resources::Resources &live) : m_live(live) {}
    AddedResources(const AddedResources &) = delete;
    AddedResources &operator=(const AddedResources &) = delete;

    // The id was added to the live store.
    void record(const uuids::uuid &id);
    // The recorded resources stay; abandoning afterwards removes nothing.
    void keep() noexcept;
    // Removes every recorded resource that was not kept, now and from here on.
    void abandon() noexcept;

private:
    void remove_from_live(const uuids::uuid &id) noexcept;

    std::mutex m_mutex;
    std::vector<uuids::uuid> m_ids;
    bool m_kept = false;
    bool m_abandoned = false;
    tcv::resources::Resources &m_live;
};

// Abandons the resources when the scope ends, unless they were kept first.
class AbandonAddedResources {
public:
    explicit AbandonAddedResources(AddedResources &added) : m_added(added) {}
    ~AbandonAddedResources() { m_added.abandon(); }
    AbandonAddedResources(const AbandonAddedResources &) = delete;
    AbandonAddedResources &operator=(const AbandonAddedResources &) = delete;

private:
    AddedResources &m_added;
};

} // namespace tcv::packaging
