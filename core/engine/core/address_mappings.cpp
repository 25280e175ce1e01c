#include "core/engine/core/address_mappings.h"

#include "core/model/profiles/storage.h"

namespace tcv::viewmodels {
namespace {

// Where a page or folder sits: the match itself, the top-level page that contains it (the match
// when it is a page) and the profile that holds both.
struct PageMatch {
    const tcv::dom::Profile *page = nullptr;
    const tcv::dom::Profile *top = nullptr;
    uuids::uuid umbrella;
};

// The first match in the store's order, whatever device the address names.
PageMatch find_page(const tcv::profiles::Storage &store, const uuids::uuid &uuid)
{
    for (const auto *device : store.devices({})) {
        for (const auto &[umbrella_id, umbrella] : device->umbrellas) {
            for (const auto &[page_id, page] : umbrella.Pages.profiles) {
                if (page.UUID == uuid)
                    return {&page, &page, umbrella_id};
                if (const auto *folder = tcv::profiles::Storage::find_profile(page, uuid))
                    return {folder, &page, umbrella_id};
            }
        }
    }
    return {};
}

uuids::uuid default_page_of(const tcv::profiles::Storage &store, const uuids::uuid &umbrella)
{
    for (const auto *device : store.devices({})) {
        if (const auto found = device->umbrellas.find(umbrella); found != device->umbrellas.end())
            return found->second.Pages.Default;
    }
    return {};
}

} // namespace

tcv::Address invalid_address()
{
    return tcv::Address{};
}

address_mapping_t make_identity_mapping(std::shared_ptr<tcv::profiles::Storage> store)
{
    return [store = std::move(store)](const tcv::Address &address) {
        return store->get_action(address) ? address : invalid_address();
    };
}

address_mapping_t make_folder_stack_mapping(std::shared_ptr<tcv::profiles::Storage> store)
{
    return [store = std::move(store)](const tcv::Address &address) {
        tcv::Address current = address;
        for (;;) {
            if (!current.is_valid())
                return invalid_address();
            if (store->get_action(current))
                return current;
            const PageMatch match = find_page(*store, current.page);
            if (!match.page)
                return invalid_address();
            // A page's parent is nil, which ends the climb at the validity test above.
            current.page = match.page->parent;
        }
    };
}

address_mapping_t make_default_action_mapping(std::shared_ptr<tcv::profiles::Storage> store)
{
    return [store = std::move(store)](const tcv::Address &address) {
        const PageMatch match = find_page(*store, address.page);
        if (!match.page)
            return invalid_address();
        const uuids::uuid default_page = default_page_of(*store, match.umbrella);
        // A position on the default page itself has nothing further to fall back to.
        if (match.page == match.top && match.top->UUID == default_page)
            return invalid_address();
        tcv::Address fallback = address;
        fallback.page = default_page;
        return store->get_action(fallback) ? fallback : invalid_address();
    };
}

} // namespace tcv::viewmodels
