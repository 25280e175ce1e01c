#pragma once
// Address mappings of the controller view models: a position on the displayed page maps to the
// stored action that the position shows, which may be inherited from the page that holds a
// folder or from the profile's default page. A mapping returns invalid_address() when the
// position stays empty. Mappings read the profile store and never change it; GUI thread only.

#include <functional>
#include <memory>
#include <utility>

#include "core/model/dom/address.h"

namespace tcv::profiles {
class Storage;
}

namespace tcv::viewmodels {

using address_mapping_t = std::function<tcv::Address(const tcv::Address &)>;

// Empty device id, nil page, kind 0, coordinates (-1, -1), empty path.
tcv::Address invalid_address();

// Keeps a position whose page holds an action there.
address_mapping_t make_identity_mapping(std::shared_ptr<tcv::profiles::Storage> store);
// Climbs from a folder to the page or folder that holds it until one holds an action there.
address_mapping_t make_folder_stack_mapping(std::shared_ptr<tcv::profiles::Storage> store);
// Falls back to the same position on the default page of the page's profile.
address_mapping_t make_default_action_mapping(std::shared_ptr<tcv::profiles::Storage> store);

// Tries the mappings in order on the same input and returns the first valid result; a result is
// never handed on to the next mapping.
template <typename... Mappings>
    requires(sizeof...(Mappings) >= 2)
address_mapping_t make_sequence(Mappings... mappings)
{
    return [... ms = address_mapping_t(std::move(mappings))](const tcv::Address &address) -> tcv::Address {
        tcv::Address result = invalid_address();
        // Stops at the first mapping whose result is valid.
        (void)((result = ms(address), result.is_valid()) || ...);
        return result.is_valid() ? result : invalid_address();
    };
}

} // namespace tcv::viewmodels
