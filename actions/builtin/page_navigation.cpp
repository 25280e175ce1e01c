#include "actions/builtin/page_navigation.h"

#include "actions/core/action_host.h"
#include "actions/core/press_timing.h"
#include "devices/catalogue/model_info.h"

namespace {

constexpr const char *next_identifier = "com.orvane.tactiva.page.next";
constexpr const char *previous_identifier = "com.orvane.tactiva.page.previous";

} // namespace

bool KA_PageNavigation::ProcessKeyDown(int)
{
    pressTime = std::chrono::steady_clock::now();
    return true;
}

bool KA_PageNavigation::ProcessKeyUp(int)
{
    tcv::actions::ActionHost *host = tcv::actions::action_host();
    if (!host)
        return false;
    const auto location = host->displayed_location(address().device_id);
    const int count = host->page_count(location.profile);
    if (count <= 0)
        return false;

    const bool isShort = tcv::actions::is_short_press(std::chrono::steady_clock::now() - pressTime);
    const int current = host->current_page_index(location.profile);
    const std::string kind = identifier();
    int target = 0;
    if (kind == next_identifier) {
        if (isShort)
            target = (current + 1) % count;
        else if (current == count - 1)
            return true;
        else
            target = count - 1;
    } else if (kind == previous_identifier) {
        if (isShort)
            target = (count + current - 1) % count;
        else if (current == 0)
            return true;
        else
            target = 0;
    } else {
        return false;
    }

    const auto pages = host->ordered_pages(location.profile);
    const uuids::uuid page =
        target >= 0 && static_cast<std::size_t>(target) < pages.size() ? pages[static_cast<std::size_t>(target)] : uuids::uuid();
    return host->switch_to_profile(address().device_id, page, 0);
}

bool KA_PageNavigation::isValidAction(int) const
{
    const tcv::actions::ActionHost *host = tcv::actions::action_host();
    if (!host)
        return false;
    const auto location = host->displayed_location(address().device_id);
    const tcv::hw::ModelInfo &model = tcv::hw::model_info(location.model_key);
    if ((model.flags & tcv::hw::model_flag::Pages) == 0)
        return false;
    if (model.unsupportedActions.contains(identifier()))
        return false;
    return host->page_count(location.profile) >= 2;
}
