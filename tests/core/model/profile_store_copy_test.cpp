#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include "core/model/dom/folder_link.h"
#include "core/model/profiles/images.h"
#include "core/base/util/path_checks.h"
#include "profile_store_support.h"

namespace {

namespace fs = std::filesystem;
using storetest::make_action;
using tcv::Controller;

constexpr std::size_t append = std::numeric_limits<std::size_t>::max();
constexpr const char keypad_model[] = "31VKM4401"; // 5 × 3 keys, no dials
constexpr const char invalid_utf8[] = "\xff\xfe";  // a manifest with it cannot be written

std::set<fs::path> entries(const fs::path &folder)
{
    std::set<fs::path> found;
    std::error_code ec;
    for (const auto &entry : fs::recursive_directory_iterator(folder, ec))
        found.insert(entry.path());
    return found;
}

// Page uuids and action unique ids of a page tree or a profile.
struct Ids {
    std::set<uuids::uuid> pages, actions;

    void add(const tcv::dom::Profile &page)
    {
        pages.insert(page.UUID);
        auto copy = page;
        tcv::visit_page_actions(copy, [this](tcv::dom::Action &action) {
            actions.insert(action.ActionID);
            return false;
        });
        for (const auto &[key, folder] : page.children)
            add(folder);
    }
    void add(const tcv::dom::Umbrella &umbrella)
    {
        for (const auto &[key, page] : umbrella.Pages.profiles)
            add(page);
    }
    bool disjoint_from(const Ids &other) const
    {
        auto none_in = [](const auto &a, const auto &b) {
            return std::none_of(a.begin(), a.end(), [&b](const auto &id) { return b.contains(id); });
        };
        return none_in(pages, other.pages) && none_in(actions, other.actions);
    }
};

template <typename Record>
Ids ids_of(const Record &record)
{
    Ids ids;
    ids.add(record);
    return ids;
}

// Every image the page tree names.
std::vector<fs::path> images_of(tcv::dom::Profile page)
{
    std::vector<fs::path> images;
    tcv::profiles::visit_profile_tree(page, [&](const tcv::dom::Profile &each) {
        auto copy = each;
        copy.children.clear();
        tcv::profiles::details::visit_profile_images(copy, [&](fs::path &image) { images.push_back(image); });
    });
    return images;
}

class ProfileStoreCopy : public storetest::StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Copies enter the store by loading, which asks the store's origin resolver about actions
        // without an origin; this store has none, so every action gets one here.
        for (auto *device : store.mutable_devices(""))
            for (auto &[uuid, u] : device->umbrellas)
                for (auto &[page_uuid, p] : u.Pages.profiles)
                    give_origins(p);
        write_all();
    }

    static void give_origins(tcv::dom::Profile &page)
    {
        tcv::visit_page_actions(page, [](tcv::dom::Action &action) {
            action.Plugin = tcv::dom::ActionOrigin{"com.example", "Example", "1.0"};
            return true;
        });
        for (auto &[key, folder] : page.children)
            give_origins(folder);
    }

    bool has_warning(const std::string &text) { return logs.has(1, "Profiles", text); }

    // The files of the profiles' folders with their content; a copy may change none of them.
    std::string disk_state(const std::vector<uuids::uuid> &umbrellas)
    {
        std::string state;
        for (const auto &u : umbrellas)
            for (const auto &path : entries(umbrella_folder(u)))
                state += path.string() + "=" + testsupport::read_file(path) + "\n";
        return state;
    }

    // A copy of U1 fitted to the key pad model, with identities other than the source's.
    void expect_fitted_copy(const uuids::uuid &copy, const std::string &device_id, const Ids &source)
    {
        const auto *record = store.find_umbrella_record(copy);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Device.UUID, device_id);
        EXPECT_EQ(record->Device.Model, keypad_model);
        EXPECT_EQ(record->folder, umbrella_folder(copy));
        EXPECT_TRUE(ids_of(*record).disjoint_from(source));
        ASSERT_EQ(record->Pages.Pages.size(), 2u);

        // The dial page lost its dial; the key actions and the folder chain survived.
        const auto &first = record->Pages.profiles.at(record->Pages.Pages[0]);
        const auto &second = record->Pages.profiles.at(record->Pages.Pages[1]);
        EXPECT_FALSE(second.Controllers.contains(Controller::Encoder));
        const auto &keys = first.Controllers.at(Controller::Keypad).Actions;
        ASSERT_TRUE(keys.contains({0, 0}));
        ASSERT_TRUE(keys.contains({1, 0}));
        const uuids::uuid folder = tcv::folder_profile_uuid(keys.at({1, 0}));
        ASSERT_TRUE(first.children.contains(folder));
        EXPECT_EQ(first.children.at(folder).children.size(), 1u);

        for (const auto &image : images_of(first)) {
            EXPECT_TRUE(tcv::is_inside_for_removal(image, record->folder)) << image;
            EXPECT_TRUE(fs::exists(image)) << image;
        }
    }
};

// ---- Devices ----

TEST_F(ProfileStoreCopy, CloneDeviceCopiesEveryProfileFittedToTheNewModel)
{
    const uuids::uuid second = store.create_new_umbrella("D1", false);
    ASSERT_FALSE(second.is_nil());
    const auto before = disk_state({u1, second});

    const uuids::uuid copy =
        store.clone_device("D1", u1, "N1", keypad_model, tcv::profiles::make_device_model_filter(keypad_model));
    ASSERT_FALSE(copy.is_nil());
    EXPECT_NE(copy, u1);
    expect_fitted_copy(copy, "N1", ids_of(umbrella(u1)));
    EXPECT_EQ(store.device_map.at("N1").model, keypad_model);
    EXPECT_EQ(store.device_map.at("N1").umbrellas.size(), 2u);

    // The source keeps everything, on disk too.
    EXPECT_EQ(store.device_map.at("D1").umbrellas.size(), 2u);
    EXPECT_EQ(disk_state({u1, second}), before);

    // A profile of another device is not among the copies.
    EXPECT_TRUE(store.clone_device("D1", u2, "N2", keypad_model, {}).is_nil());
    EXPECT_EQ(store.device_map.at("N2").umbrellas.size(), 2u);
}

TEST_F(ProfileStoreCopy, CloneDeviceNeedsASourceAndANewId)
{
    const auto before = entries(store.root_folder);
    EXPECT_TRUE(store.clone_device("D9", u1, "N1", keypad_model, {}).is_nil());
    EXPECT_TRUE(has_warning("Source device not found D9"));
    EXPECT_TRUE(store.clone_device("D1", u1, "D2", keypad_model, {}).is_nil());
    EXPECT_TRUE(store.clone_device("D1", u1, "N1", "", {}).is_nil());
    EXPECT_EQ(entries(store.root_folder), before);
    EXPECT_EQ(store.device_map.size(), 2u);
    EXPECT_EQ(store.device_map.at("D2").umbrellas.size(), 1u);
}

TEST_F(ProfileStoreCopy, RemapReplacesTheSourceDevice)
{
    const Ids source = ids_of(umbrella(u1));
    ASSERT_TRUE(store.remap_device("D1", "N1", keypad_model, tcv::profiles::make_device_model_filter(keypad_model)));
    EXPECT_FALSE(store.device_map.contains("D1"));
    EXPECT_FALSE(fs::exists(umbrella_folder(u1)));
    ASSERT_EQ(store.device_map.at("N1").umbrellas.size(), 1u);
    const uuids::uuid copy = store.device_map.at("N1").umbrellas.begin()->first;
    expect_fitted_copy(copy, "N1", source);
    const auto read = tcv::import_umbrella(umbrella_folder(copy));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Device.UUID, "N1");
    EXPECT_EQ(read->Device.Model, keypad_model);

    // The new id may be the old one: the device is rebuilt from the copies.
    ASSERT_TRUE(store.remap_device("D2", "D2", "31VLS4401", {}));
    ASSERT_EQ(store.device_map.at("D2").umbrellas.size(), 1u);
    EXPECT_FALSE(store.device_map.at("D2").umbrellas.contains(u2));
    EXPECT_EQ(store.device_map.at("D2").model, "31VLS4401");

    EXPECT_FALSE(store.remap_device("D9", "N9", keypad_model, {}));
    EXPECT_TRUE(has_warning("Source device not found D9"));
}

// ---- Profiles ----

TEST_F(ProfileStoreCopy, CloneUmbrellaTakesANameTheTargetDoesNotHave)
{
    const uuids::uuid first = store.clone_umbrella(u1, "D1", {});
    const uuids::uuid second = store.clone_umbrella(u1, "D1", {});
    ASSERT_FALSE(first.is_nil());
    ASSERT_FALSE(second.is_nil());
    EXPECT_EQ(umbrella(first).Name, "Profile D1 copy");
    EXPECT_EQ(umbrella(second).Name, "Profile D1 copy 1");
    EXPECT_EQ(tcv::import_umbrella(umbrella_folder(second))->Name, "Profile D1 copy 1");
    EXPECT_TRUE(ids_of(umbrella(first)).disjoint_from(ids_of(umbrella(u1))));
    EXPECT_TRUE(ids_of(umbrella(first)).disjoint_from(ids_of(umbrella(second))));

    // Onto another device, where the name is free, fitted by the filter.
    const uuids::uuid other = store.clone_umbrella(u1, "D2", tcv::profiles::make_device_model_filter(keypad_model));
    ASSERT_FALSE(other.is_nil());
    EXPECT_EQ(umbrella(other).Name, "Profile D1");
    expect_fitted_copy(other, "D2", ids_of(umbrella(u1)));

    EXPECT_TRUE(store.clone_umbrella(u1, "D9", {}).is_nil());
    EXPECT_TRUE(has_warning("Target device not found D9"));
    const uuids::uuid unknown = uuids::random_uuid();
    EXPECT_TRUE(store.clone_umbrella(unknown, "D1", {}).is_nil());
    EXPECT_TRUE(has_warning("Source umbrella not found " + uuids::to_string(unknown)));
}

TEST_F(ProfileStoreCopy, CopyThatCannotBeLoadedIsNotLeftInTheRoot)
{
    // Without an origin resolver the store cannot load an action that lacks an origin.
    page(q1).Controllers.at(Controller::Keypad).Actions.at({2, 2}).Plugin.reset();
    const auto before = entries(store.root_folder);
    EXPECT_TRUE(store.clone_umbrella(u2, "D2", {}).is_nil());
    EXPECT_TRUE(has_warning("Failed to load cloned umbrella"));
    EXPECT_EQ(entries(store.root_folder), before);
    EXPECT_EQ(store.device_map.at("D2").umbrellas.size(), 1u);
}

// ---- Pages ----

TEST_F(ProfileStoreCopy, ClonePageIntoItsOwnProfile)
{
    const auto source_before = ids_of(page(p1));
    const uuids::uuid copy = store.clone_page(p1, u1, 0, {});
    ASSERT_FALSE(copy.is_nil());
    EXPECT_EQ(umbrella(u1).Pages.Pages, (std::vector<uuids::uuid>{copy, p1, p2}));
    EXPECT_EQ(umbrella(u1).Pages.Current, p1);
    EXPECT_EQ(tcv::import_umbrella(umbrella_folder(u1))->Pages.Pages, umbrella(u1).Pages.Pages);

    const auto &made = page(copy);
    EXPECT_EQ(made.folder, page_folder(u1, copy));
    EXPECT_TRUE(made.parent.is_nil());
    EXPECT_TRUE(ids_of(made).disjoint_from(source_before));
    EXPECT_EQ(ids_of(made).pages.size(), 3u) << "the folder pages come along";
    for (const auto &image : images_of(made)) {
        EXPECT_TRUE(tcv::is_inside_for_removal(image, umbrella_folder(u1) / "Profiles")) << image;
        EXPECT_TRUE(fs::exists(image)) << image;
    }

    // The source is unchanged.
    const auto source_after = ids_of(page(p1));
    EXPECT_EQ(source_after.pages, source_before.pages);
    EXPECT_EQ(source_after.actions, source_before.actions);
    for (const auto &image : images_of(page(p1)))
        EXPECT_TRUE(fs::exists(image)) << image;
}

TEST_F(ProfileStoreCopy, FolderPageBecomesATopLevelPageOfAnotherDevice)
{
    const uuids::uuid copy = store.clone_page(f1, u2, append, tcv::profiles::make_device_model_filter(keypad_model));
    ASSERT_FALSE(copy.is_nil());
    EXPECT_EQ(umbrella(u2).Pages.Pages, (std::vector<uuids::uuid>{q1, copy}));
    const auto &made = page(copy);
    EXPECT_TRUE(made.parent.is_nil());
    ASSERT_EQ(made.children.size(), 1u);
    EXPECT_EQ(made.children.begin()->second.parent, copy);
    EXPECT_NE(made.children.begin()->first, f2);
    EXPECT_TRUE(fs::exists(page_folder(u2, made.children.begin()->first) / "manifest.json"));
}

TEST_F(ProfileStoreCopy, RefusedPageLeavesTheTargetAsItWas)
{
    const auto pages_before = entries(umbrella_folder(u2));
    const auto refuse_pages = [](tcv::profiles::Filter::command command, const tcv::profiles::Filter &) {
        return command != tcv::profiles::Filter::accept_page;
    };
    EXPECT_TRUE(store.clone_page(p1, u2, 0, refuse_pages).is_nil());
    EXPECT_TRUE(has_warning("Failed to restore cloned page in umbrella " + uuids::to_string(u2)));
    EXPECT_EQ(umbrella(u2).Pages.Pages, std::vector<uuids::uuid>{q1});
    EXPECT_EQ(entries(umbrella_folder(u2)), pages_before);

    const uuids::uuid unknown = uuids::random_uuid();
    EXPECT_TRUE(store.clone_page(unknown, u2, 0, {}).is_nil());
    EXPECT_TRUE(has_warning("Failed to find source page to be cloned " + uuids::to_string(unknown)));
    EXPECT_TRUE(store.clone_page(p1, unknown, 0, {}).is_nil());
    EXPECT_TRUE(has_warning("Failed to find target umbrella " + uuids::to_string(unknown)));
}

// ---- Failures part-way ----

TEST_F(ProfileStoreCopy, RemapWhoseSourceCannotBeDeletedFails)
{
    // A record naming a folder outside the store: the store refuses to delete it.
    umbrella(u1).folder = dir / "elsewhere.taProfile";
    EXPECT_FALSE(store.remap_device("D1", "N1", keypad_model, {}));
    EXPECT_TRUE(store.device_map.at("D1").umbrellas.contains(u1));
}

TEST_F(ProfileStoreCopy, FailedCopiesLeaveNothingBehind)
{
    // The second page's manifest cannot be written, so every copy of it fails part-way.
    page(p2).Name = invalid_utf8;
    const auto before = entries(store.root_folder);

    EXPECT_TRUE(store.clone_device("D1", u1, "N1", keypad_model, {}).is_nil());
    EXPECT_TRUE(has_warning("Cloning of umbrellas failed from D1 to new N1"));
    EXPECT_TRUE(store.device_map.at("N1").umbrellas.empty());

    EXPECT_FALSE(store.remap_device("D1", "N2", keypad_model, {}));
    EXPECT_TRUE(store.device_map.contains("D1"));
    EXPECT_FALSE(store.device_map.contains("N2"));

    EXPECT_TRUE(store.clone_umbrella(u1, "D2", {}).is_nil());
    EXPECT_TRUE(has_warning("Re-export cloned umbrella failed for " + uuids::to_string(u1)));

    EXPECT_TRUE(store.clone_page(p2, u2, 0, {}).is_nil());
    EXPECT_EQ(umbrella(u2).Pages.Pages, std::vector<uuids::uuid>{q1});

    EXPECT_EQ(entries(store.root_folder), before);
    EXPECT_EQ(store.device_map.at("D1").umbrellas.size(), 1u);
    EXPECT_EQ(store.device_map.at("D2").umbrellas.size(), 1u);
}

} // namespace
