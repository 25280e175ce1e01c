#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include "core/model/dom/folder_link.h"
#include "core/model/profiles/images.h"
#include "profile_store_support.h"

namespace {

namespace fs = std::filesystem;
using storetest::address;
using storetest::back_type;
using storetest::folder_type;
using storetest::make_action;
using tcv::Controller;

constexpr std::size_t append = std::numeric_limits<std::size_t>::max();
constexpr const char pages_model[] = "31VKM4401";         // flag value 2: pages and a default page
constexpr const char single_page_model[] = "Dravill R4 Keyboard"; // no pages flag

std::set<fs::path> entries(const fs::path &folder)
{
    std::set<fs::path> found;
    std::error_code ec;
    for (const auto &entry : fs::recursive_directory_iterator(folder, ec))
        found.insert(entry.path());
    return found;
}

std::vector<uuids::uuid> pages_of(const tcv::dom::Umbrella &umbrella)
{
    return umbrella.Pages.Pages;
}

class ProfileStoreCreate : public storetest::StoreFixture {
protected:
    // The profile as its folder reads back from disk.
    tcv::dom::Umbrella on_disk(const uuids::uuid &u)
    {
        auto read = tcv::import_umbrella(umbrella_folder(u));
        EXPECT_TRUE(read.has_value());
        return read.value_or(tcv::dom::Umbrella());
    }

    const tcv::dom::Profile *on_disk_page(const uuids::uuid &u, const uuids::uuid &p)
    {
        m_read = on_disk(u);
        for (auto &[uuid, top] : m_read.Pages.profiles) {
            if (uuid == p)
                return &top;
            if (const auto *found = tcv::profiles::Storage::find_profile(top, p))
                return found;
        }
        return nullptr;
    }

    bool has_warning(const std::string &text) { return logs.has(1, "Profiles", text); }

private:
    tcv::dom::Umbrella m_read;
};

// ---- Devices and profiles ----

TEST_F(ProfileStoreCreate, EmptyDeviceNeedsIdAndModelAndANewId)
{
    const auto before = entries(store.root_folder);
    struct Case {
        std::string id, model, warning;
    };
    for (const auto &c : std::vector<Case>{
             {"", pages_model, "invalid device identification, d: m:31VKM4401"},
             {"N1", "", "invalid device identification, d:N1 m:"},
             {"D1", pages_model, "D1 already exists"},
         }) {
        SCOPED_TRACE(c.warning);
        EXPECT_FALSE(store.create_new_empty_device(c.id, c.model));
        EXPECT_TRUE(has_warning(c.warning));
    }
    EXPECT_EQ(store.device_map.size(), 2u);
    EXPECT_EQ(store.device_map.at("D1").model, "31VLS4401");

    ASSERT_TRUE(store.create_new_empty_device("N1", pages_model));
    const auto &device = store.device_map.at("N1");
    EXPECT_EQ(device.id, "N1");
    EXPECT_EQ(device.model, pages_model);
    EXPECT_TRUE(device.umbrellas.empty());
    EXPECT_TRUE(device.folder_template && device.page_template);
    EXPECT_EQ(entries(store.root_folder), before) << "an empty device writes nothing";
}

TEST_F(ProfileStoreCreate, NewDeviceGetsADefaultProfileFittingItsModel)
{
    for (const bool with_pages : {true, false}) {
        SCOPED_TRACE(with_pages);
        const std::string id = with_pages ? "N1" : "N2";
        const std::string model = with_pages ? pages_model : single_page_model;
        const uuids::uuid u = store.create_new_device(id, model);
        ASSERT_FALSE(u.is_nil());

        const auto &record = umbrella(u);
        EXPECT_EQ(record.Name, "Default Profile");
        EXPECT_EQ(record.Device.UUID, id);
        EXPECT_EQ(record.Device.Model, model);
        EXPECT_EQ(record.folder, umbrella_folder(u));
        ASSERT_EQ(record.Pages.Pages.size(), 1u);
        EXPECT_EQ(record.Pages.Current, record.Pages.Pages.front());
        EXPECT_EQ(record.Pages.Default.is_nil(), !with_pages);
        EXPECT_EQ(record.Pages.profiles.size(), with_pages ? 2u : 1u);
        if (with_pages) {
            EXPECT_EQ(std::count(record.Pages.Pages.begin(), record.Pages.Pages.end(), record.Pages.Default), 0);
        }

        for (const auto &[uuid, p] : record.Pages.profiles) {
            EXPECT_EQ(p.folder, page_folder(u, uuid));
            EXPECT_TRUE(fs::is_regular_file(p.folder / "manifest.json"));
            ASSERT_TRUE(p.Controllers.contains(Controller::Keypad));
            EXPECT_TRUE(p.Controllers.at(Controller::Keypad).Actions.empty());
        }
        const auto read = on_disk(u);
        EXPECT_EQ(read.Name, "Default Profile");
        EXPECT_EQ(pages_of(read), record.Pages.Pages);
        EXPECT_EQ(read.Pages.Default, record.Pages.Default);
    }
}

TEST_F(ProfileStoreCreate, NewProfilesTakeTheFirstFreeName)
{
    const uuids::uuid first = store.create_new_device("N1", single_page_model);
    ASSERT_TRUE(store.set_umbrella_name(first, "Profile 1"));
    const uuids::uuid third = store.create_new_umbrella("N1", false);
    ASSERT_TRUE(store.set_umbrella_name(third, "Profile 3"));

    const uuids::uuid second = store.create_new_umbrella("N1", false);
    ASSERT_FALSE(second.is_nil());
    EXPECT_EQ(umbrella(second).Name, "Profile 2");
    EXPECT_NE(second, first);
    EXPECT_EQ(umbrella(store.create_new_umbrella("N1", true)).Name, "Default Profile");
    EXPECT_EQ(store.device_map.at("N1").umbrellas.size(), 4u);

    EXPECT_TRUE(store.create_new_umbrella("unknown", false).is_nil());
}

TEST_F(ProfileStoreCreate, FailedNewProfileLeavesNeitherRecordNorFolder)
{
    ASSERT_TRUE(store.create_new_empty_device("N1", pages_model));
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::string warning;
    };
    const fs::path root = store.root_folder;
    const std::vector<Case> cases{
        {"first page", [&] { store.device_map.at("N1").page_template = std::make_shared<tcv::profiles::Stash>(); },
         "Failed to create new umbrella: couldn't create first page"},
        {"missing root", [&] { store.root_folder = dir / "missing" / "root"; }, ""},
        {"no root", [&] { store.root_folder.clear(); }, "Failed to create new umbrella: no profiles folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto restore = store.device_map.at("N1").page_template;
        c.arrange();
        const auto before = entries(root);
        EXPECT_TRUE(store.create_new_umbrella("N1", true).is_nil());
        EXPECT_TRUE(store.device_map.at("N1").umbrellas.empty());
        EXPECT_EQ(entries(root), before);
        EXPECT_FALSE(fs::exists(dir / "missing"));
        if (!c.warning.empty()) {
            EXPECT_TRUE(has_warning(c.warning));
        }
        store.device_map.at("N1").page_template = restore;
        store.root_folder = root;
    }
    // The store is fine afterwards.
    EXPECT_FALSE(store.create_new_umbrella("N1", true).is_nil());
}

// ---- Pages ----

TEST_F(ProfileStoreCreate, NewPageGoesToThePositionAndIsWritten)
{
    umbrella(u1).Pages.Current = {};
    const uuids::uuid appended = store.create_new_page(u1, append);
    ASSERT_FALSE(appended.is_nil());
    EXPECT_EQ(umbrella(u1).Pages.Current, appended) << "a profile without a current page gets the new one";

    const uuids::uuid front = store.create_new_page(u1, 0);
    const uuids::uuid middle = store.create_new_page(u1, 2);
    ASSERT_FALSE(front.is_nil());
    ASSERT_FALSE(middle.is_nil());
    const std::vector<uuids::uuid> expected{front, p1, middle, p2, appended};
    EXPECT_EQ(umbrella(u1).Pages.Pages, expected);
    EXPECT_EQ(umbrella(u1).Pages.Current, appended) << "the current page changes only when it was nil";
    EXPECT_EQ(pages_of(on_disk(u1)), expected);

    // Fresh uuids each time, never the template's.
    const auto &templ = *store.device_map.at("D1").page_template->profile;
    EXPECT_EQ(std::set<uuids::uuid>({appended, front, middle, templ.UUID}).size(), 4u);
    const auto &made = page(middle);
    EXPECT_EQ(made.folder, page_folder(u1, middle));
    EXPECT_TRUE(made.parent.is_nil());
    std::set<Controller> kinds;
    for (const auto &[kind, controller] : made.Controllers) {
        kinds.insert(kind);
        EXPECT_TRUE(controller.Actions.empty());
    }
    EXPECT_EQ(kinds, (std::set<Controller>{Controller::Keypad, Controller::Encoder}));

    EXPECT_TRUE(store.create_new_page(uuids::random_uuid(), 0).is_nil());
}

TEST_F(ProfileStoreCreate, DefaultPageOnlyWhereThereIsNone)
{
    EXPECT_TRUE(store.create_new_default_page("D1", u1).is_nil());
    EXPECT_TRUE(has_warning("Failed to create default page"));
    EXPECT_EQ(umbrella(u1).Pages.Default, pd);

    const uuids::uuid made = store.create_new_default_page("D2", u2);
    ASSERT_FALSE(made.is_nil());
    EXPECT_EQ(umbrella(u2).Pages.Default, made);
    EXPECT_EQ(umbrella(u2).Pages.Pages, std::vector<uuids::uuid>{q1});
    EXPECT_TRUE(umbrella(u2).Pages.profiles.contains(made));
    EXPECT_EQ(on_disk(u2).Pages.Default, made);

    EXPECT_TRUE(store.create_new_default_page("unknown", u2).is_nil());
}

// ---- Actions and folders ----

TEST_F(ProfileStoreCreate, NewActionNeverReplacesOne)
{
    const auto occupied = address("D1", p1, Controller::Keypad, 0, 0);
    const auto original = *store.get_action(occupied);
    EXPECT_FALSE(store.create_new_action(occupied, back_type, std::nullopt));
    EXPECT_TRUE(
        has_warning("Failed to insert new action at (" + tcv::to_string(occupied) + "): Action already exists"));
    EXPECT_EQ(store.get_action(occupied)->ActionID, original.ActionID);

    EXPECT_FALSE(store.create_new_action(address("D1", p1, Controller::Keypad, -1, 0), back_type, std::nullopt));
    EXPECT_FALSE(store.create_new_action(address("D1", uuids::random_uuid(), Controller::Keypad, 3, 1), back_type,
                                         std::nullopt));
}

TEST_F(ProfileStoreCreate, PreparedActionKeepsItsSettingsUnderANewIdentity)
{
    auto prepared = make_action("com.example.multi");
    prepared.Settings = {{"volume", 7}};
    prepared.permanentUUID = uuids::random_uuid();
    prepared.Actions = {make_action("com.example.child")};
    prepared.Actions[0].permanentUUID = uuids::random_uuid();

    const auto where = address("D1", p1, Controller::Keypad, 3, 1);
    ASSERT_TRUE(store.create_new_action(where, "com.example.multi", prepared));
    const auto *stored = store.get_action(where);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Settings, prepared.Settings);
    EXPECT_NE(stored->ActionID, prepared.ActionID);
    EXPECT_TRUE(stored->permanentUUID.is_nil());
    ASSERT_EQ(stored->Actions.size(), 1u);
    EXPECT_NE(stored->Actions[0].ActionID, prepared.Actions[0].ActionID);
    EXPECT_TRUE(stored->Actions[0].permanentUUID.is_nil());

    const auto *read = on_disk_page(u1, p1);
    ASSERT_NE(read, nullptr);
    const auto &written = read->Controllers.at(Controller::Keypad).Actions.at({3, 1});
    EXPECT_EQ(written.ActionID, stored->ActionID);
    EXPECT_EQ(written.Settings, prepared.Settings);

    // A prepared action of another type gives way to the type's default.
    const auto other = address("D1", p1, Controller::Keypad, 2, 1);
    ASSERT_TRUE(store.create_new_action(other, back_type, prepared));
    EXPECT_TRUE(has_warning("Prepared action type 'com.example.multi' does not match requested '" +
                            std::string(back_type) + "'; using defaults"));
    EXPECT_EQ(store.get_action(other)->UUID, back_type);
    EXPECT_EQ(store.get_action(other)->Name, "Back");
}

TEST_F(ProfileStoreCreate, FolderTypeMakesAFolderWithItsWayBack)
{
    const auto where = address("D1", p1, Controller::Keypad, 2, 0);
    ASSERT_TRUE(store.create_new_action(where, folder_type, make_action("com.example.ignored")));
    EXPECT_TRUE(has_warning("Prepared action ignored for folder type at (" + tcv::to_string(where) + ")"));

    const auto *folder_action = store.get_action(where);
    ASSERT_NE(folder_action, nullptr);
    EXPECT_EQ(folder_action->UUID, folder_type);
    const uuids::uuid child = tcv::folder_profile_uuid(*folder_action);
    ASSERT_TRUE(page(p1).children.contains(child));
    const auto &made = page(p1).children.at(child);
    EXPECT_EQ(made.parent, p1);
    EXPECT_EQ(made.folder, page_folder(u1, child));
    EXPECT_TRUE(fs::is_regular_file(made.folder / "manifest.json"));
    const auto &keys = made.Controllers.at(Controller::Keypad).Actions;
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys.begin()->first, (tcv::Coordinates{0, 0}));
    EXPECT_EQ(keys.begin()->second.UUID, back_type);

    const auto *read = on_disk_page(u1, p1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(tcv::folder_profile_uuid(read->Controllers.at(Controller::Keypad).Actions.at({2, 0})), child);

    // Two folders never share a page; a folder inside a folder page hangs below that page.
    const uuids::uuid again = store.create_new_folder(address("D1", p1, Controller::Keypad, 3, 0));
    const uuids::uuid nested = store.create_new_folder(address("D1", f1, Controller::Keypad, 2, 0));
    ASSERT_FALSE(again.is_nil());
    ASSERT_FALSE(nested.is_nil());
    EXPECT_NE(again, child);
    EXPECT_EQ(page(nested).parent, f1);
    EXPECT_TRUE(page(f1).children.contains(nested));

    // An occupied place or an unknown device makes no folder.
    const auto pages_before = entries(umbrella_folder(u1) / "Profiles");
    EXPECT_TRUE(store.create_new_folder(where).is_nil());
    EXPECT_TRUE(has_warning("Restore new folder stash failed at " + tcv::to_string(where)));
    EXPECT_TRUE(store.create_new_folder(address("D9", p1, Controller::Keypad, 3, 1)).is_nil());
    EXPECT_EQ(entries(umbrella_folder(u1) / "Profiles"), pages_before);
}

// ---- Deleting pages ----

TEST_F(ProfileStoreCreate, DeletingTheOnlyPageDeletesTheProfile)
{
    ASSERT_TRUE(store.delete_profile(q1));
    EXPECT_EQ(store.find_umbrella_record(u2), nullptr);
    EXPECT_FALSE(fs::exists(umbrella_folder(u2)));
    EXPECT_TRUE(store.device_map.contains("D2"));
}

TEST_F(ProfileStoreCreate, DeletingTheCurrentPageSelectsANeighbour)
{
    const uuids::uuid p3 = store.create_new_page(u1, append);
    ASSERT_FALSE(p3.is_nil());
    struct Case {
        uuids::uuid deleted, current_after;
        std::vector<uuids::uuid> pages_after;
    };
    // The last page gives way to the previous one, any other to the next.
    for (const auto &c : {Case{p3, p2, {p1, p2}}, Case{p1, p2, {p2}}}) {
        umbrella(u1).Pages.Current = c.deleted;
        ASSERT_TRUE(store.delete_profile(c.deleted));
        EXPECT_EQ(umbrella(u1).Pages.Current, c.current_after);
        EXPECT_EQ(umbrella(u1).Pages.Pages, c.pages_after);
        EXPECT_FALSE(umbrella(u1).Pages.profiles.contains(c.deleted));
        EXPECT_FALSE(fs::exists(page_folder(u1, c.deleted)));
        const auto read = on_disk(u1);
        EXPECT_EQ(read.Pages.Current, c.current_after);
        EXPECT_EQ(pages_of(read), c.pages_after);
    }
}

TEST_F(ProfileStoreCreate, DeletingAPageTakesItsFolderPagesAndOnlyThose)
{
    ASSERT_TRUE(store.delete_profile(p1));
    for (const auto &gone : {p1, f1, f2})
        EXPECT_FALSE(fs::exists(page_folder(u1, gone)));
    for (const auto &kept : {p2, pd})
        EXPECT_TRUE(fs::is_regular_file(page_folder(u1, kept) / "manifest.json"));
    EXPECT_EQ(store.locate_page(f2).page, nullptr);
    EXPECT_TRUE(fs::exists(source_image)) << "files outside the store are never touched";
}

TEST_F(ProfileStoreCreate, DeletingAFolderPageRewritesItsParentOnly)
{
    ASSERT_TRUE(store.delete_profile(f1));
    EXPECT_FALSE(fs::exists(page_folder(u1, f1)));
    EXPECT_FALSE(fs::exists(page_folder(u1, f2)));
    EXPECT_TRUE(page(p1).children.empty());
    // The folder action that opened it stays, naming the deleted page.
    EXPECT_EQ(tcv::folder_profile_uuid(*store.get_action(address("D1", p1, Controller::Keypad, 1, 0))), f1);

    const auto *read = on_disk_page(u1, p1);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->children.empty());
    EXPECT_EQ(umbrella(u1).Pages.Pages, (std::vector<uuids::uuid>{p1, p2}));
}

TEST_F(ProfileStoreCreate, DeletingTheDefaultPageClearsTheProfilesDefault)
{
    ASSERT_TRUE(store.delete_profile(pd));
    EXPECT_FALSE(fs::exists(page_folder(u1, pd)));
    EXPECT_TRUE(umbrella(u1).Pages.Default.is_nil());
    EXPECT_TRUE(on_disk(u1).Pages.Default.is_nil()) << "the manifest must not name a page that is gone";
    EXPECT_EQ(umbrella(u1).Pages.Pages, (std::vector<uuids::uuid>{p1, p2}));
}

TEST_F(ProfileStoreCreate, DeletingAnUnknownPageFails)
{
    const uuids::uuid unknown = uuids::random_uuid();
    EXPECT_FALSE(store.delete_profile(unknown));
    EXPECT_TRUE(has_warning("Profile not found " + uuids::to_string(unknown)));
}

TEST_F(ProfileStoreCreate, PageDeletionReportsAManifestThatCannotBeWritten)
{
    umbrella(u1).Name = "\xff\xfe"; // invalid UTF-8: the profile manifest cannot be written
    EXPECT_FALSE(store.delete_profile(p2));
    EXPECT_FALSE(umbrella(u1).Pages.profiles.contains(p2)) << "the change stays in memory";
    EXPECT_FALSE(fs::exists(page_folder(u1, p2)));
}

TEST_F(ProfileStoreCreate, PageFoldersOutsideTheProfileAreNotDeleted)
{
    const fs::path elsewhere = dir / "elsewhere";
    testsupport::write_file(elsewhere / "keep.txt", "user file");
    page(p2).folder = elsewhere;
    ASSERT_TRUE(store.delete_profile(p2));
    EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
    EXPECT_FALSE(umbrella(u1).Pages.profiles.contains(p2));
}

// ---- Deleting actions ----

TEST_F(ProfileStoreCreate, DeletingAnActionTakesItsOwnImagesOnly)
{
    const auto multi = address("D1", p1, Controller::Keypad, 0, 0);
    const fs::path own_image = store.get_action(multi)->Actions[1].States[0].Image;
    ASSERT_TRUE(fs::exists(own_image));
    // A reference read from a manifest may name any file: that file stays.
    store.get_action(multi)->States[0].Image = source_image.string();

    ASSERT_TRUE(store.delete_action(multi));
    EXPECT_EQ(store.get_action(multi), nullptr);
    EXPECT_FALSE(fs::exists(own_image));
    EXPECT_TRUE(fs::exists(source_image));
    const auto *read = on_disk_page(u1, p1);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->Controllers.at(Controller::Keypad).Actions.contains({0, 0}));

    EXPECT_FALSE(store.delete_action(multi)) << "nothing left to delete";
}

TEST_F(ProfileStoreCreate, DeletingAFolderActionTakesItsFolderPages)
{
    const auto folder = address("D1", p1, Controller::Keypad, 1, 0);
    const fs::path nested_image = store.get_action(address("D1", f2, Controller::Keypad, 1, 1))->States[0].Image;
    ASSERT_TRUE(store.delete_action(folder));
    EXPECT_EQ(store.get_action(folder), nullptr);
    EXPECT_TRUE(page(p1).children.empty());
    EXPECT_FALSE(fs::exists(page_folder(u1, f1)));
    EXPECT_FALSE(fs::exists(page_folder(u1, f2)));
    EXPECT_FALSE(fs::exists(nested_image));
    const auto *read = on_disk_page(u1, p1);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->Controllers.at(Controller::Keypad).Actions.contains({1, 0}));
    EXPECT_TRUE(read->children.empty());
}

TEST_F(ProfileStoreCreate, FolderActionNamingAnotherPageDeletesOnlyItself)
{
    // A link read from disk may point at any page; only the page's own folder pages go with it.
    const auto where = address("D1", p1, Controller::Keypad, 3, 1);
    page(p1).Controllers.at(Controller::Keypad).Actions[{3, 1}] = storetest::folder_action(p2);
    ASSERT_TRUE(store.delete_action(where));
    EXPECT_TRUE(umbrella(u1).Pages.profiles.contains(p2));
    EXPECT_TRUE(fs::exists(page_folder(u1, p2)));
}

TEST_F(ProfileStoreCreate, DeletingActionsByPredicate)
{
    auto &keys = page(p1).Controllers.at(Controller::Keypad).Actions;
    keys[{2, 1}] = make_action("com.example.c0"); // same type as a child of the multi-action
    std::vector<std::string> offered;
    ASSERT_TRUE(store.delete_actions(p1, [&](const tcv::dom::Action &action) {
        offered.push_back(action.UUID);
        return action.UUID == "com.example.c0" || action.UUID == folder_type;
    }));
    EXPECT_EQ(offered.size(), 3u) << "child actions are not offered";
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_TRUE(keys.contains({0, 0}));
    EXPECT_EQ(keys.at({0, 0}).Actions.size(), 2u);
    EXPECT_FALSE(fs::exists(page_folder(u1, f1)));
    const auto *read = on_disk_page(u1, p1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Controllers.at(Controller::Keypad).Actions.size(), 1u);

    EXPECT_FALSE(store.delete_actions(p1, [](const tcv::dom::Action &) { return false; }));
}

// ---- Deleting profiles and devices ----

TEST_F(ProfileStoreCreate, DeletingAProfileRemovesItsFolderThenItsRecord)
{
    ASSERT_TRUE(store.delete_umbrella(u1));
    EXPECT_EQ(store.find_umbrella_record(u1), nullptr);
    EXPECT_FALSE(fs::exists(umbrella_folder(u1)));
    EXPECT_TRUE(fs::exists(umbrella_folder(u2)));

    EXPECT_FALSE(store.delete_umbrella(u1));
    EXPECT_TRUE(has_warning("Umbrella not found " + uuids::to_string(u1)));
}

TEST_F(ProfileStoreCreate, ProfileFolderOutsideTheRootIsRefused)
{
    const fs::path elsewhere = dir / "elsewhere.taProfile";
    testsupport::write_file(elsewhere / "keep.txt", "user file");
    umbrella(u2).folder = elsewhere;
    EXPECT_FALSE(store.delete_umbrella(u2));
    EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
    EXPECT_NE(store.find_umbrella_record(u2), nullptr);
}

TEST_F(ProfileStoreCreate, DeviceDeletionStopsAtTheFirstProfileThatStays)
{
    std::vector<uuids::uuid> order;
    for (int k = 0; k < 2; ++k)
        ASSERT_FALSE(store.create_new_umbrella("D1", false).is_nil());
    for (const auto &[uuid, record] : store.device_map.at("D1").umbrellas)
        order.push_back(uuid);
    ASSERT_EQ(order.size(), 3u);
    // The second profile in iteration order cannot be removed.
    const fs::path elsewhere = dir / "elsewhere.taProfile";
    fs::create_directories(elsewhere);
    umbrella(order[1]).folder = elsewhere;

    EXPECT_FALSE(store.delete_device("D1"));
    EXPECT_TRUE(has_warning("Failed to delete umbrella " + uuids::to_string(order[1]) + " for D1"));
    EXPECT_EQ(store.find_umbrella_record(order[0]), nullptr);
    EXPECT_NE(store.find_umbrella_record(order[1]), nullptr);
    EXPECT_NE(store.find_umbrella_record(order[2]), nullptr);
    EXPECT_TRUE(fs::exists(umbrella_folder(order[2])));
    EXPECT_TRUE(store.device_map.contains("D1"));

    umbrella(order[1]).folder = umbrella_folder(order[1]);
    ASSERT_TRUE(store.delete_device("D1"));
    EXPECT_FALSE(store.device_map.contains("D1"));
    EXPECT_TRUE(fs::exists(elsewhere));
    EXPECT_TRUE(fs::exists(umbrella_folder(u2)));

    EXPECT_FALSE(store.delete_device("D1"));
    EXPECT_TRUE(has_warning("Device not found D1"));
}

} // namespace
