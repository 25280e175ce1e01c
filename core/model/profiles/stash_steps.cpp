#include "core/model/profiles/stash_steps.h"

namespace tcv::profiles::steps {

std::shared_ptr<Stash> store_action(const Storage &store, const tcv::Address &address, bool with_images)
{
    return store.store_action(address, with_images);
}

bool delete_action(Storage &store, const tcv::Address &address)
{
    return store.delete_action(address);
}

bool restore_action(Storage &store, const tcv::Address &address, const std::shared_ptr<Stash> &stash)
{
    uuids::uuid restored_page;
    return store.restore_action(address, stash, restored_page, {}, {});
}

} // namespace tcv::profiles::steps
