#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/model/dom/action_tree.h"
#include "core/model/dom/folder_link.h"
#include "core/model/profiles/model_info.h"
#include "core/model/profiles/stash.h"
#include "core/model/profiles/storage.h"
#include "profile_store_support.h"

namespace {

namespace fs = std::filesystem;
using tcv::profiles::Stash;
using tcv::profiles::Storage;

std::set<std::int32_t> kinds(const tcv::dom::Profile &page)
{
    std::set<std::int32_t> out;
    for (const auto &[kind, controller] : page.Controllers) {
        EXPECT_EQ(controller.Type, kind);
        EXPECT_TRUE(controller.Actions.empty());
        out.insert(kind);
    }
    return out;
}

TEST(ProfileStoreModel, DefaultStashIsEmpty)
{
    const Stash stash;
    EXPECT_EQ(stash.source_address, tcv::Address());
    EXPECT_EQ(stash.source_address.coordinates, (tcv::Coordinates{-1, -1}));
    EXPECT_FALSE(stash.action);
    EXPECT_FALSE(stash.profile);
    EXPECT_TRUE(stash.images_folder.empty());
}

TEST(ProfileStoreModel, OwningStashRemovesItsImagesFolderWithTheLastOwner)
{
    testsupport::TempDir dir;
    const fs::path images = dir / "stash-images";
    testsupport::write_file(images / "sub" / "a.png", "png");

    auto stash = tcv::profiles::make_owning_stash();
    stash->images_folder = images;
    auto second = stash;
    stash.reset();
    EXPECT_TRUE(fs::exists(images));
    second.reset();
    EXPECT_FALSE(fs::exists(images));
    EXPECT_TRUE(fs::exists(dir.path()));

    // Without a folder, releasing removes nothing (not even the working folder).
    auto empty = tcv::profiles::make_owning_stash();
    empty.reset();
    EXPECT_TRUE(fs::exists(fs::current_path()));
}

TEST(ProfileStoreModel, ModelCatalogueSubset)
{
    const auto &fallback = tcv::hw::model_info("31VKM4401");
    for (const char *key : {"", "31VKP4401-DIY", "31vkm4401", "unknown"})
        EXPECT_EQ(&tcv::hw::model_info(key), &fallback) << key;

    EXPECT_EQ(fallback.flags, 0x1001527u);
    ASSERT_EQ(fallback.groups.size(), 1u);
    EXPECT_EQ(fallback.groups[0].columns, 5);
    EXPECT_EQ(fallback.groups[0].rows, 3);

    const auto &dials = tcv::hw::model_info("31VLZ4402");
    EXPECT_EQ(dials.group(tcv::Controller::Encoder).columns, 6);
    EXPECT_EQ(dials.group(tcv::Controller::Encoder).row, 5);
    const auto &none = fallback.group(tcv::Controller::Encoder);
    EXPECT_EQ(none.kind, 0);
    EXPECT_EQ(none.columns, 0);
    EXPECT_EQ(none.rows, 0);

    const auto &keyboard = tcv::hw::model_info("Dravill R4 Keyboard");
    EXPECT_FALSE(keyboard.flags & tcv::hw::model_flag::Pages);
    EXPECT_TRUE(keyboard.unsupportedActions.contains("com.orvane.tactiva.profile.openchild"));
    EXPECT_TRUE(tcv::hw::model_info("Fake/Shortcuts").unsupportedActions.contains("com.orvane.tactiva.page.goto"));
    EXPECT_FALSE(tcv::hw::model_info("Fake/Shortcuts").unsupportedActions.contains("com.orvane.tactiva.system.keybrightness"));
    EXPECT_EQ(tcv::hw::model_info("AI Tactiva").unsupportedActions.size(), 13u);
    for (const char *key : {"AI Tactiva", "Fake/Shortcuts", "Fake/Storage"})
        EXPECT_EQ(tcv::hw::model_info(key).flags, 0u) << key;
}

TEST(ProfileStoreModel, EmptyPagesHaveOneControllerPerKindOfTheModel)
{
    struct Case {
        const char *model;
        std::set<std::int32_t> kinds;
    };
    const Case cases[] = {
        {"31VKM4401", {1}},
        {"31VLW4401", {1, 3}},
        {"31VNS4401", {1, 2, 4}},
        {"Fake/Storage", {1, 2, 3}},
        {"no such model", {1}},
    };
    for (const auto &c : cases) {
        const auto page = tcv::profiles::make_empty_page(c.model);
        EXPECT_EQ(kinds(page), c.kinds) << c.model;
        EXPECT_FALSE(page.UUID.is_nil());
        EXPECT_TRUE(page.parent.is_nil());
        EXPECT_TRUE(page.folder.empty());
        EXPECT_TRUE(page.children.empty());
    }
    EXPECT_NE(tcv::profiles::make_empty_page("").UUID, tcv::profiles::make_empty_page("").UUID);
}

TEST(ProfileStoreModel, DeviceRecordCarriesTwoTemplates)
{
    Storage store(storetest::test_factory(), {});
    const auto device = store.make_device_record("31VLS4401");
    EXPECT_EQ(device.model, "31VLS4401");
    EXPECT_TRUE(device.id.empty());
    EXPECT_TRUE(device.umbrellas.empty());

    ASSERT_TRUE(device.folder_template);
    const Stash &folder = *device.folder_template;
    EXPECT_EQ(folder.source_address.controller, tcv::Controller::Keypad);
    EXPECT_EQ(folder.source_address.coordinates, (tcv::Coordinates{-1, -1}));
    EXPECT_TRUE(folder.source_address.device_id.empty());
    EXPECT_TRUE(folder.source_address.page.is_nil());
    ASSERT_TRUE(folder.action);
    EXPECT_EQ(folder.action->Name, "Folder");
    EXPECT_EQ(folder.action->Settings["ProfileUUID"], "00000000-0000-0000-0000-000000000000");
    ASSERT_TRUE(folder.profile);
    std::size_t actions = 0;
    for (const auto &[kind, controller] : folder.profile->Controllers)
        actions += controller.Actions.size();
    EXPECT_EQ(actions, 1u);
    const auto &keypad = folder.profile->Controllers.at(tcv::Controller::Keypad);
    ASSERT_TRUE(keypad.Actions.contains({0, 0}));
    EXPECT_EQ(keypad.Actions.at({0, 0}).UUID, storetest::back_type);
    EXPECT_TRUE(folder.images_folder.empty());

    ASSERT_TRUE(device.page_template);
    const Stash &page = *device.page_template;
    EXPECT_EQ(page.source_address.controller, 0);
    EXPECT_EQ(page.source_address.coordinates, (tcv::Coordinates{-1, -1}));
    EXPECT_FALSE(page.action);
    ASSERT_TRUE(page.profile);
    EXPECT_EQ(kinds(*page.profile), (std::set<std::int32_t>{1, 2}));
}

TEST(ProfileStoreModel, DefaultActionFallsBackAndNeedsAFactory)
{
    Storage store(storetest::test_factory(), {});
    EXPECT_EQ(store.make_default_action(storetest::back_type).Name, "Back");
    const auto unknown = store.make_default_action("com.example.none");
    EXPECT_TRUE(unknown.UUID.empty());
    EXPECT_TRUE(unknown.States.empty());

    Storage without({}, {});
    EXPECT_THROW(without.make_default_action(storetest::back_type), std::bad_function_call);
    EXPECT_TRUE(without.root_folder.empty());
    EXPECT_TRUE(without.device_map.empty());
}

} // namespace
