#include "core/model/profiles/storage.h"

#include <utility>

#include "core/model/dom/action_tree.h"
#include "core/model/profiles/model_info.h"

namespace tcv::profiles {
namespace {

constexpr const char folder_action_type[] = "com.orvane.tactiva.profile.openchild";
constexpr const char back_to_parent_type[] = "com.orvane.tactiva.profile.backtoparent";

} // namespace

std::filesystem::path pages_folder_name()
{
    return "Profiles";
}

tcv::dom::Profile make_empty_page(const std::string &model)
{
    tcv::dom::Profile page;
    page.UUID = uuids::random_uuid();
    for (const auto &group : tcv::hw::model_info(model).groups) {
        const tcv::Controller kind(group.kind);
        if (!page.Controllers.contains(kind))
            page.Controllers[kind].Type = kind;
    }
    return page;
}

Storage::Storage(action_factory_t factory, origin_resolver_t resolver)
    : action_factory(std::move(factory)), origin_resolver(std::move(resolver))
{
}

Storage::~Storage() = default;

tcv::dom::Action Storage::make_default_action(const std::string &type_id) const
{
    return action_factory(type_id).value_or(tcv::dom::Action());
}

tcv::dom::Device Storage::make_device_record(const std::string &model) const
{
    tcv::dom::Device device;
    device.model = model;

    // The templates carry no images, so they own no folder.
    auto folder = std::make_shared<Stash>();
    folder->source_address.controller = tcv::Controller::Keypad;
    folder->action = make_default_action(folder_action_type);
    tcv::set_folder_profile_uuid(*folder->action, uuids::uuid());
    folder->profile = make_empty_page(model);
    if (auto keypad = folder->profile->Controllers.find(tcv::Controller::Keypad);
        keypad != folder->profile->Controllers.end())
        keypad->second.Actions.emplace(tcv::Coordinates{0, 0}, make_default_action(back_to_parent_type));
    device.folder_template = std::move(folder);

    auto page = std::make_shared<Stash>();
    page->profile = make_empty_page(model);
    device.page_template = std::move(page);
    return device;
}

} // namespace tcv::profiles
