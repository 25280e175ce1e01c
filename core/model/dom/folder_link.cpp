#include "core/model/dom/folder_link.h"

#include "core/model/dom/json_forms.h"

namespace tcv {

uuids::uuid folder_profile_uuid(const dom::Action &action)
{
    return dom::forms::uuid(action.Settings, "ProfileUUID");
}

} // namespace tcv
