#pragma once
// The pool of live action objects of one controller view model, keyed by the stored address of
// each action. Two cells whose positions map to the same stored action share one object, and at
// most one object exists per stored address. GUI thread only; no lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/model/dom/address.h"

class TCVAction0;

namespace tcv::viewmodels {

// Within one controller view model every address has the same device and controller kind, so
// only the page, the position and the path into containers tell two keys apart.
struct DataPoolKeyHash {
    std::size_t operator()(const tcv::Address &address) const noexcept;
};
struct DataPoolKeyEqual {
    bool operator()(const tcv::Address &a, const tcv::Address &b) const noexcept;
};

// The parts of the key hash, for callers that hash addresses the same way.
std::uint64_t page_hash(const uuids::uuid &page) noexcept;
std::uint64_t container_path_hash(const std::vector<std::size_t> &path) noexcept;

class DataPool {
public:
    using map_type =
        std::unordered_map<tcv::Address, std::shared_ptr<TCVAction0>, DataPoolKeyHash, DataPoolKeyEqual>;
    using iterator = map_type::iterator;
    using const_iterator = map_type::const_iterator;

    DataPool();

    iterator find(const tcv::Address &key) { return m_items.find(key); }
    const_iterator find(const tcv::Address &key) const { return m_items.find(key); }

    // Throws std::logic_error when an equal key is already in the pool; the pool is unchanged then.
    void insert(std::shared_ptr<TCVAction0> item, const tcv::Address &key);
    // Removes the entry and releases the pool's reference; the entry after it.
    iterator erase(const_iterator entry) { return m_items.erase(entry); }

    // The pooled object of the key; otherwise the one that make returns, given the key as its
    // address and pooled. Null, and nothing pooled, when make returns null.
    std::shared_ptr<TCVAction0> obtain(const tcv::Address &key,
                                       const std::function<std::shared_ptr<TCVAction0>()> &make);
    // Called after a cell dropped its own reference: the entry goes only when the pool holds the
    // last reference, so an object another cell or holder still uses stays pooled.
    void release(const tcv::Address &key);

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

private:
    map_type m_items;
};

} // namespace tcv::viewmodels
