#include "core/engine/core/core.h"

#include <stdexcept>
#include <unordered_set>

#include "actions/core/factory.h"
#include "core/engine/core/feedback_layouts.h"
#include "core/engine/core/settings_patch.h"
#include "core/base/logging/logging.h"
#include "core/model/packaging/restore.h"
#include "core/model/plugins/storage.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"
#include "devices/catalogue/product_table.h"
#include "devices/hw/device.h"

namespace tcv {
namespace {

constexpr const char module_name[] = "Core";
// The first-generation 15-key model, given to the placeholder device.
constexpr const char placeholder_model[] = "31VKM4401";
// The virtual device reserved for actions run by AI clients gets no view model at start-up.
constexpr const char ai_device_model[] = "AI Tactiva";

void log_text(int level, std::string_view function, const std::string &text)
{
    logging::log(level, module_name, function, logging::msg_type::text, "{}", text);
}

// Every resource that a stored action names, folders and children of containers included.
std::unordered_set<uuids::uuid> used_resources(const profiles::Storage &store)
{
    std::unordered_set<uuids::uuid> used;
    profiles::Storage::action_query_t query;
    query.into_folders = true;
    query.into_containers = true;
    store.visit_actions(query, [&used](const Address &, const dom::Action &action) {
        for (const auto &[name, id] : action.Resources)
            used.insert(id);
    });
    return used;
}

} // namespace

void Core::preload_feedback_layouts()
{
    tcv::preload_feedback_layouts(QString::fromLatin1(builtin_layouts_folder), &load_into_feedback_composer);
}

void Core::load_plugins(const std::filesystem::path &folder, bool flag)
{
    try {
        mPlugins->load_all(flag, folder);
    } catch (const std::runtime_error &e) {
        log_text(0, __PRETTY_FUNCTION__,
                 logging::string_printf("FATAL ERROR: Failed to load plugins. The plugin system will not work. %s",
                                        e.what()));
    }
}

void Core::load_profiles(const std::filesystem::path &folder)
{
    // A restore that a crash broke off left its journal beside the folder: its previous folders
    // go back before anything reads them.
    if (!packaging::recover_interrupted_restore(folder))
        log_text(0, __PRETTY_FUNCTION__, "An interrupted restore could not be undone: " + folder.string());
    if (!mProfiles->set_profiles_folder(folder))
        log_text(0, __PRETTY_FUNCTION__, "FATAL ERROR: Failed to setup profile storage");
    const auto loaded = mProfiles->load_all();
    m_profilesLoaded = loaded.complete();
    if (!loaded)
        log_text(0, __PRETTY_FUNCTION__, "FATAL ERROR: Failed to load profiles");
    for (const auto &folder : loaded.failed)
        log_text(0, __PRETTY_FUNCTION__, "Profile not loaded: " + folder.string());
    for (const auto &folder : loaded.incomplete)
        log_text(0, __PRETTY_FUNCTION__, "Profile loaded without some of its pages: " + folder.string());
}

void Core::load_resources(const std::filesystem::path &folder)
{
    mResources->set_path(folder);
    if (!mResources->load())
        log_text(1, __PRETTY_FUNCTION__, "Failed to load resources registry.");
}

void Core::init()
{
    if (m_profilesLoaded)
        mResources->prune_unused(used_resources(*mProfiles));
    else
        log_text(1, __PRETTY_FUNCTION__, "Resources are not pruned: not every profile loaded");
    patch_outdated_action_settings(*mProfiles, *mActionFactory);
    if (mProfiles->devices({}).empty())
        create_placeholder_device();
    make_device_viewmodels();
    relay_imports();
}

void Core::create_placeholder_device()
{
    // A failure leaves the store without devices; nothing is reported.
    (void)mProfiles->create_new_device(null_device_name(), placeholder_model);
}

void Core::make_device_viewmodels()
{
    for (const auto *device : mProfiles->devices({})) {
        if (device->model != ai_device_model)
            make_device_viewmodel(device->id);
    }
    emit devices_changed();
}

const std::string &Core::default_device_id()
{
    static const std::string id = [] {
        const auto records = hw::find_products(placeholder_model, hw::KIND_HID);
        return records.empty() ? std::string() : records.front().id;
    }();
    return id;
}

const std::string &Core::null_device_name()
{
    static const std::string name = [] {
        hw::device empty;
        empty.describe();
        return empty.id;
    }();
    return name;
}

} // namespace tcv
