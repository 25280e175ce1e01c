#pragma once
// Shared by the tests of the core's queries, edits and action operations: a library of profiles
// written to a temporary folder and loaded into a core, with the signals it emits recorded.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/core/core.h"
#include "core/model/dom/profile_folder.h"
#include "core/model/profiles/storage.h"
#include "model_core_support.h"

namespace cqtest {

namespace fs = std::filesystem;
using coretest::make_action;
using coretest::ProfileBuilder;
using nlohmann::json;

inline constexpr const char keypad_model[] = "31VKM4401"; // keeps page navigation keys by itself
inline constexpr const char dial_model[] = "31VLS4401";
inline constexpr const char plugin_id[] = "com.example.installer";
inline constexpr const char plugin_action[] = "com.example.installer.act";

struct Library {
    uuids::uuid main;      // D1: two pages and a default page, folders, actions
    uuids::uuid preset;    // D1: installed by the plug-in, read-only
    uuids::uuid loose;     // D1: installed by the plug-in, read-only unset
    uuids::uuid other;     // D2
    uuids::uuid page0, page1, default_page;
    uuids::uuid folder_on_default, folder_on_page0, nested_folder;
};

class CoreFixture : public testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path plugins = dir / "Plugins";
    fs::path profiles = dir / "Profiles";
    Library lib;
    std::unique_ptr<tcv::Core> core;
    std::vector<std::string> umbrella_changes;
    std::vector<tcv::Address> action_changes;
    std::vector<std::vector<tcv::actions::RemovedAction>> removals;

    void SetUp() override
    {
        coretest::write_plugin(plugins, coretest::plugin_manifest(plugin_id, {plugin_action}));
        write_library();
        core = std::make_unique<tcv::Core>();
        core->load_plugins(plugins, true);
        core->load_profiles(profiles);
        QObject::connect(core.get(), &tcv::Core::umbrella_changed,
                         [this](std::string id) { umbrella_changes.push_back(id); });
        QObject::connect(core.get(), &tcv::Core::action_changed,
                         [this](tcv::Address a) { action_changes.push_back(a); });
        QObject::connect(core.get(), &tcv::Core::actions_removed,
                         [this](std::vector<tcv::actions::RemovedAction> r) { removals.push_back(r); });
    }

    tcv::profiles::Storage &store() { return *core->mProfiles; }

    // The profile as its manifests on disk say now.
    tcv::dom::Umbrella reread(const uuids::uuid &umbrella)
    {
        const auto *record = store().find_umbrella_record(umbrella);
        EXPECT_NE(record, nullptr);
        auto read = tcv::import_umbrella(record ? record->folder : fs::path());
        EXPECT_TRUE(read.has_value());
        return read.value_or(tcv::dom::Umbrella{});
    }

    tcv::Address at(const uuids::uuid &page, tcv::Controller kind, int column, int row,
                    const std::string &device = "D1")
    {
        return coretest::address(device, page, kind, column, row);
    }

private:
    void write_library()
    {
        tcv::profiles::Storage scratch([](const std::string &) { return std::optional<tcv::dom::Action>(); },
                                       nullptr);
        ProfileBuilder builder(scratch, profiles);

        auto &main = builder.add_umbrella("D1", keypad_model, 2, true);
        main.Name = "Main";
        main.Backgrounds[tcv::Controller::Keypad] = "main-bg.png";
        lib.main = main.UUID;
        lib.page0 = main.Pages.Pages[0];
        lib.page1 = main.Pages.Pages[1];
        lib.default_page = main.Pages.Default;
        main.Pages.Current = lib.page1;
        auto &page0 = ProfileBuilder::page(main, 0);
        page0.Name = "First";
        page0.Icon = "first.png";
        page0.Controllers.at(tcv::Controller::Keypad).Background = "first-bg.png";

        auto two_states = make_action("com.example.toggle");
        two_states.States.resize(2);
        two_states.State = 1;
        page0.Controllers.at(tcv::Controller::Keypad).Actions[{0, 0}] = two_states;
        auto single = make_action("com.example.single");
        page0.Controllers.at(tcv::Controller::Keypad).Actions[{1, 0}] = single;
        auto multi = make_action("com.orvane.tactiva.multiactions.routine");
        multi.Actions = {make_action("com.example.child"), make_action("com.example.child2")};
        page0.Controllers.at(tcv::Controller::Keypad).Actions[{2, 0}] = multi;
        auto needed = make_action("com.example.needed.a");
        needed.Plugin = tcv::dom::ActionOrigin{"com.example.installer", "Installer", "2.1"};
        page0.Controllers.at(tcv::Controller::Keypad).Actions[{3, 0}] = needed;
        auto newer = make_action("com.example.newer.a");
        newer.Plugin = tcv::dom::ActionOrigin{"com.example.newer", "Newer", "1.0"};
        ProfileBuilder::page(main, 1).Controllers.at(tcv::Controller::Keypad).Actions[{0, 1}] = newer;

        auto &f0 = builder.add_folder(main, ProfileBuilder::page(main, 0));
        f0.Name = "Folder";
        f0.Controllers.at(tcv::Controller::Keypad).Actions[{0, 0}] =
            make_action("com.orvane.tactiva.profile.backtoparent");
        f0.Controllers.at(tcv::Controller::Keypad).Actions[{1, 0}] = make_action("com.orvane.tactiva.page.next");
        auto old = make_action("com.example.old.a");
        old.Plugin = tcv::dom::ActionOrigin{"com.example.installer", "Installer", "3.0"};
        f0.Controllers.at(tcv::Controller::Keypad).Actions[{2, 0}] = old;
        lib.folder_on_page0 = f0.UUID;
        auto &nested = builder.add_folder(main, f0);
        nested.Controllers.at(tcv::Controller::Keypad).Actions[{0, 1}] = make_action("com.example.deep");
        lib.nested_folder = nested.UUID;
        lib.folder_on_default = builder.add_folder(main, ProfileBuilder::default_page(main)).UUID;
        ProfileBuilder::write(main);

        auto &preset = builder.add_umbrella("D1", keypad_model, 1, true);
        preset.Name = "Preset";
        preset.ReadOnly = true;
        preset.InstalledByPluginUUID = plugin_id;
        preset.PreconfiguredName = "Streaming";
        preset.AppIdentifier = "com.example.app";
        lib.preset = preset.UUID;
        ProfileBuilder::write(preset);

        auto &loose = builder.add_umbrella("D1", keypad_model, 1, true);
        loose.Name = "Loose";
        loose.InstalledByPluginUUID = plugin_id;
        loose.PreconfiguredName = "Streaming";
        lib.loose = loose.UUID;
        ProfileBuilder::write(loose);

        auto &other = builder.add_umbrella("D2", dial_model, 1, false);
        other.Name = "Other";
        other.InstalledByPluginUUID = plugin_id;
        other.PreconfiguredName = "Streaming";
        other.ReadOnly = false;
        lib.other = other.UUID;
        ProfileBuilder::write(other);
    }
};

} // namespace cqtest
