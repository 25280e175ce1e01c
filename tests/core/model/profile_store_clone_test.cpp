#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "core/model/dom/folder_link.h"
#include "core/model/profiles/clone.h"
#include "profile_store_support.h"

namespace {

namespace fs = std::filesystem;
namespace clone = tcv::profiles::clone;
using storetest::back_type;
using storetest::make_action;
using tcv::Controller;
using testsupport::read_file;
using testsupport::write_file;

constexpr const char switch_type[] = "com.orvane.tactiva.profile.rotate";
constexpr const char invalid_utf8[] = "\xff\xfe";

tcv::dom::Action profile_switch(const std::string &device, const uuids::uuid &umbrella)
{
    auto action = make_action(switch_type);
    tcv::set_profile_link(action, device, umbrella);
    return action;
}

// Every page uuid and action unique id of the tree, and the permanent ids of its actions.
struct Ids {
    std::set<uuids::uuid> pages, actions, permanent;

    void add(const tcv::dom::Action &action)
    {
        actions.insert(action.ActionID);
        permanent.insert(action.permanentUUID);
        for (const auto &child : action.Actions)
            add(child);
    }
    void add(const tcv::dom::Profile &page)
    {
        pages.insert(page.UUID);
        for (const auto &[kind, controller] : page.Controllers)
            for (const auto &[position, action] : controller.Actions)
                add(action);
        for (const auto &[key, folder] : page.children)
            add(folder);
    }
    void add(const tcv::dom::Umbrella &umbrella)
    {
        for (const auto &[key, page] : umbrella.Pages.profiles)
            add(page);
    }
};

bool disjoint(const std::set<uuids::uuid> &a, const std::set<uuids::uuid> &b)
{
    return std::none_of(a.begin(), a.end(), [&b](const auto &id) { return b.contains(id); });
}

bool is_fresh_name(const fs::path &file, const std::string &extension)
{
    static const std::regex form("[0-9A-Z]{26}Z");
    return file.extension() == extension && std::regex_match(file.stem().string(), form);
}

// Every regular file below the folder.
std::vector<fs::path> files_below(const fs::path &folder)
{
    std::vector<fs::path> files;
    if (fs::exists(folder))
        for (const auto &entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    return files;
}

class ProfileStoreClone : public storetest::StoreFixture {
protected:
    clone::Config config(const std::string &device, const std::string &model, unsigned long options,
                         const fs::path &path, std::optional<std::uint32_t> depth = std::nullopt)
    {
        clone::Config c;
        c.device_id = device;
        c.device_model = model;
        c.options = tcv::options_t(options);
        c.path = path;
        c.depth = depth;
        return c;
    }

    const tcv::dom::Action &keypad_action(const tcv::dom::Profile &page, int column, int row)
    {
        return page.Controllers.at(Controller::Keypad).Actions.at({column, row});
    }

    // The only folder page of the page.
    const tcv::dom::Profile &only_folder(const tcv::dom::Profile &page)
    {
        EXPECT_EQ(page.children.size(), 1u);
        return page.children.begin()->second;
    }

    bool warned_core(const std::string &text) { return logs.has(1, "core", text); }
};

TEST_F(ProfileStoreClone, ProfileCopyGetsNewIdentifiersAndItsOwnImages)
{
    auto &source = umbrella(u1);
    const auto other = uuids::random_uuid();
    auto &keys2 = page(p2).Controllers.at(Controller::Keypad).Actions;
    keys2[{0, 0}] = profile_switch("D1", u1);
    keys2[{1, 0}] = profile_switch("D2", other);
    page(p1).Controllers.at(Controller::Keypad).Actions.at({0, 0}).permanentUUID = uuids::random_uuid();
    source.Backgrounds[Controller::Keypad] = source_image.string();
    source.Backgrounds[Controller::Encoder] = "";
    source.Pages.Current = p2;
    const std::string p1_icon = page(p1).Icon;
    Ids before;
    before.add(source);

    const auto copy = clone::clone_umbrella(source, config("D9", "31VLS4401", 3, dir / "copies"));
    ASSERT_TRUE(copy);

    EXPECT_NE(copy->UUID, u1);
    EXPECT_EQ(copy->folder, dir / "copies" / (uuids::to_upper_string(copy->UUID) + ".taProfile"));
    EXPECT_EQ(copy->Device.UUID, "D9");
    EXPECT_EQ(copy->Device.Model, "31VLS4401");
    EXPECT_EQ(copy->Name, source.Name);

    Ids after;
    after.add(*copy);
    EXPECT_EQ(after.pages.size(), before.pages.size());
    EXPECT_EQ(after.actions.size(), before.actions.size());
    EXPECT_TRUE(disjoint(after.pages, before.pages));
    EXPECT_TRUE(disjoint(after.actions, before.actions));
    EXPECT_FALSE(after.pages.contains(uuids::uuid()));
    EXPECT_EQ(after.permanent, std::set<uuids::uuid>{uuids::uuid()});

    // Page list, default and current page name the copies.
    ASSERT_EQ(copy->Pages.Pages.size(), 2u);
    EXPECT_EQ(copy->Pages.profiles.size(), 3u);
    EXPECT_TRUE(copy->Pages.profiles.contains(copy->Pages.Default));
    EXPECT_EQ(std::count(copy->Pages.Pages.begin(), copy->Pages.Pages.end(), copy->Pages.Default), 0);
    EXPECT_EQ(copy->Pages.Current, copy->Pages.Pages[1]);

    // Folder actions open the copied folder pages, which link back to their copied parents.
    const auto &page1 = copy->Pages.profiles.at(copy->Pages.Pages[0]);
    const auto &folder1 = only_folder(page1);
    const auto &folder2 = only_folder(folder1);
    EXPECT_EQ(tcv::folder_profile_uuid(keypad_action(page1, 1, 0)), folder1.UUID);
    EXPECT_EQ(tcv::folder_profile_uuid(keypad_action(folder1, 0, 1)), folder2.UUID);
    EXPECT_TRUE(page1.parent.is_nil());
    EXPECT_EQ(folder1.parent, page1.UUID);
    EXPECT_EQ(folder2.parent, folder1.UUID);

    // A switch to the copied profile follows it; a switch elsewhere stays.
    const auto &page2 = copy->Pages.profiles.at(copy->Pages.Pages[1]);
    const auto self = tcv::profile_link(keypad_action(page2, 0, 0));
    EXPECT_EQ(self.umbrella, copy->UUID);
    EXPECT_EQ(self.device_id, "");
    const auto elsewhere = tcv::profile_link(keypad_action(page2, 1, 0));
    EXPECT_EQ(elsewhere.umbrella, other);
    EXPECT_EQ(elsewhere.device_id, "D2");

    // Every page has its folder with its manifest below "Profiles"; folder pages sit beside.
    const fs::path pages = copy->folder / "Profiles";
    for (const auto *each : {&page1, &folder1, &folder2, &page2}) {
        EXPECT_EQ(each->folder, pages / uuids::to_upper_string(each->UUID));
        EXPECT_TRUE(fs::exists(each->folder / "manifest.json"));
    }
    const auto read_back = tcv::import_umbrella(copy->folder);
    ASSERT_TRUE(read_back);
    EXPECT_EQ(read_back->Pages.Pages, copy->Pages.Pages);
    EXPECT_EQ(read_back->Pages.Default, copy->Pages.Default);

    // Images keep their names in the folder of the page or profile that uses them.
    EXPECT_EQ(page1.Icon, (page1.folder / "Images" / "icon.png").string());
    EXPECT_EQ(read_file(page1.Icon), "PNG icon.png");
    EXPECT_EQ(read_file(keypad_action(page1, 0, 0).Actions.at(1).States.at(0).Image), "PNG c1.png");
    EXPECT_EQ(keypad_action(folder2, 1, 1).States.at(0).Image, (folder2.folder / "Images" / "a2.png").string());
    EXPECT_EQ(read_file(keypad_action(folder2, 1, 1).States.at(0).Image), "PNG a2.png");
    EXPECT_EQ(read_file(page2.Controllers.at(Controller::Encoder).Actions.at({0, 0}).Encoder->Icon), "PNG dial.png");
    EXPECT_EQ(copy->Backgrounds.size(), 1u);
    EXPECT_EQ(copy->Backgrounds.at(Controller::Keypad), (copy->folder / "Images" / "picture.png").string());
    EXPECT_EQ(read_file(copy->Backgrounds.at(Controller::Keypad)), "PNG source");

    // The source is untouched.
    EXPECT_EQ(source.UUID, u1);
    EXPECT_EQ(page(p1).Icon, p1_icon);
    EXPECT_EQ(read_file(p1_icon), "PNG icon.png");
}

struct OptionCase {
    unsigned long options;
    bool legacy;
    bool fresh_names;
    bool new_ids;
};

TEST_F(ProfileStoreClone, OptionsDecideNamesAndIdentifiers)
{
    // A nil action id is always replaced.
    auto &multi = page(p1).Controllers.at(Controller::Keypad).Actions.at({0, 0});
    multi.Actions.at(0).ActionID = {};

    const OptionCase cases[] = {
        {0, false, false, false},
        {4, false, true, false},
        {0, true, true, false},
        {2, false, false, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "options " << c.options << " legacy " << c.legacy);
        auto source = umbrella(u1);
        source.needs_conversion = c.legacy;
        const auto copy = clone::clone_umbrella(source, config("D1", "31VLS4401", c.options, dir / std::to_string(n++)));
        ASSERT_TRUE(copy);
        EXPECT_FALSE(copy->needs_conversion);
        EXPECT_EQ(copy->UUID, u1); // bit 0 is not set

        const auto &page1 = copy->Pages.profiles.at(copy->Pages.Pages.at(0));
        const fs::path icon = page1.Icon;
        EXPECT_EQ(icon.parent_path(), page1.folder / "Images");
        EXPECT_EQ(is_fresh_name(icon.filename(), ".png"), c.fresh_names) << icon;
        EXPECT_EQ(icon.filename() == "icon.png", !c.fresh_names);
        EXPECT_EQ(read_file(icon), "PNG icon.png");

        const auto &copied_multi = keypad_action(page1, 0, 0);
        EXPECT_EQ(copy->Pages.Pages.at(0) == p1, !c.new_ids);
        EXPECT_EQ(copied_multi.ActionID == multi.ActionID, !c.new_ids);
        EXPECT_EQ(copied_multi.Actions.at(1).ActionID == multi.Actions.at(1).ActionID, !c.new_ids);
        EXPECT_FALSE(copied_multi.Actions.at(0).ActionID.is_nil());
    }
}

TEST_F(ProfileStoreClone, PageCopyKeepsFolderLinksConsistentOnItsRoot)
{
    auto &source = page(p1);
    auto &keys = source.Controllers.at(Controller::Keypad).Actions;
    keys[{2, 0}] = storetest::folder_action(uuids::random_uuid()); // its folder page is missing
    auto orphan = tcv::profiles::make_empty_page("31VLS4401");     // no folder action opens it
    orphan.parent = p1;
    orphan.children.emplace(uuids::random_uuid(), tcv::profiles::make_empty_page("31VLS4401"));
    source.children.emplace(orphan.UUID, orphan);
    auto &f1_keys = source.children.at(f1).Controllers.at(Controller::Keypad).Actions;
    const auto dangling = uuids::random_uuid();
    f1_keys[{2, 0}] = storetest::folder_action(dangling); // deeper pages are left as they are
    // A folder page opened from inside a container stays with it.
    auto in_container = tcv::profiles::make_empty_page("31VLS4401");
    in_container.parent = p1;
    source.children.emplace(in_container.UUID, in_container);
    keys.at({0, 0}).Actions.at(1).Actions.push_back(storetest::folder_action(in_container.UUID));

    const auto copy = clone::clone_profile(source, config("D1", "31VLS4401", 2, dir / "pages", 0));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->parent.is_nil());
    EXPECT_FALSE(copy->Controllers.at(Controller::Keypad).Actions.contains({2, 0}));
    ASSERT_EQ(copy->children.size(), 2u);
    const auto folder1_uuid = tcv::folder_profile_uuid(keypad_action(*copy, 1, 0));
    const auto inner_uuid = tcv::folder_profile_uuid(keypad_action(*copy, 0, 0).Actions.at(1).Actions.at(1));
    ASSERT_TRUE(copy->children.contains(folder1_uuid));
    ASSERT_TRUE(copy->children.contains(inner_uuid));
    EXPECT_NE(inner_uuid, in_container.UUID);
    const auto &folder1 = copy->children.at(folder1_uuid);
    EXPECT_EQ(tcv::folder_profile_uuid(folder1.Controllers.at(Controller::Keypad).Actions.at({2, 0})), dangling);

    std::set<fs::path> folders;
    for (const auto &entry : fs::directory_iterator(dir / "pages"))
        folders.insert(entry.path().filename());
    EXPECT_EQ(folders, (std::set<fs::path>{uuids::to_upper_string(copy->UUID), uuids::to_upper_string(folder1.UUID),
                                           uuids::to_upper_string(only_folder(folder1).UUID),
                                           uuids::to_upper_string(inner_uuid)}));
}

TEST_F(ProfileStoreClone, PageListEntriesCountEvenWhenMissingAndTheDefaultIsNotAsked)
{
    auto source = umbrella(u1);
    source.Pages.Pages.insert(source.Pages.Pages.begin(), uuids::random_uuid()); // not in the page map
    std::vector<std::pair<uuids::uuid, std::uint64_t>> asked;
    auto c = config("D1", "31VLS4401", 0, dir / "out");
    c.filter = [&asked](tcv::profiles::Filter::command command, const tcv::profiles::Filter &record) {
        if (command == tcv::profiles::Filter::accept_page) {
            asked.emplace_back(std::get<tcv::profiles::Filter::accept_page>(record.target)->UUID, record.page_index);
            return record.page_index != 2;
        }
        return command % 2 == 0;
    };
    const auto copy = clone::clone_umbrella(source, c);
    ASSERT_TRUE(copy);
    EXPECT_EQ(asked, (std::vector<std::pair<uuids::uuid, std::uint64_t>>{{p1, 1}, {p2, 2}}));
    EXPECT_EQ(copy->Pages.Pages, std::vector<uuids::uuid>{p1});
    EXPECT_EQ(copy->Pages.Default, pd);
    EXPECT_EQ(copy->Pages.profiles.size(), 2u);
    EXPECT_EQ(copy->Pages.Current, p1);
    EXPECT_FALSE(fs::exists(copy->folder / "Profiles" / uuids::to_upper_string(p2)));
}

TEST_F(ProfileStoreClone, ActionCopyForANewPlace)
{
    const auto &multi = page(p1).Controllers.at(Controller::Keypad).Actions.at({0, 0});
    const auto at = storetest::address("D1", p1, Controller::Keypad, 0, 0);

    const auto copy = clone::clone_action(multi, at, config("D1", "31VLS4401", 2, dir / "target", 0));
    ASSERT_TRUE(copy);
    Ids before, after;
    before.add(multi);
    after.add(*copy);
    EXPECT_EQ(after.actions.size(), 4u);
    EXPECT_TRUE(disjoint(after.actions, before.actions));
    EXPECT_EQ(copy->Actions.at(1).States.at(0).Image, (dir / "target" / "Images" / "c1.png").string());
    EXPECT_EQ(read_file(dir / "target" / "Images" / "c1.png"), "PNG c1.png");
    EXPECT_EQ(files_below(dir / "target").size(), 1u); // no manifest: the caller writes the page

    const auto kept = clone::clone_action(multi, at, config("D1", "31VLS4401", 0, dir / "same", 0));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->ActionID, multi.ActionID);

    auto refusing = config("D1", "31VLS4401", 2, dir / "refused", 0);
    refusing.filter = [](auto, const auto &) { return false; };
    EXPECT_FALSE(clone::clone_action(multi, at, refusing));
    EXPECT_FALSE(fs::exists(dir / "refused"));

    EXPECT_THROW(clone::clone_action(multi, at, config("D1", "31VLS4401", 2, dir / "x")), std::bad_optional_access);

    auto copied = *copy;
    const auto previous = copied.Actions.at(1).Actions.at(0).ActionID;
    copied.permanentUUID = uuids::random_uuid();
    clone::regenerate_action_uuids(copied);
    EXPECT_NE(copied.ActionID, copy->ActionID);
    EXPECT_TRUE(copied.permanentUUID.is_nil());
    EXPECT_NE(copied.Actions.at(1).Actions.at(0).ActionID, previous);
}

TEST_F(ProfileStoreClone, FailedProfileWriteRemovesEverythingTheCallWrote)
{
    page(f2).Name = invalid_utf8; // the manifest writer refuses it, after other manifests are written
    const auto target = dir / "copies";
    EXPECT_FALSE(clone::clone_umbrella(umbrella(u1), config("D9", "31VLS4401", 3, target)));
    EXPECT_TRUE(warned_core("saving umbrella tree to disk failed"));
    EXPECT_FALSE(fs::exists(target));
    // The images of the source stay where they were.
    EXPECT_EQ(read_file(page(f2).folder / "Images" / "a2.png"), "PNG a2.png");
}

TEST_F(ProfileStoreClone, FailedPageWriteKeepsOnlyManifestsItReplaced)
{
    // The copy keeps its uuids, so its root lands in a page folder that already exists.
    const fs::path pages = dir / "pages";
    const fs::path existing = pages / uuids::to_upper_string(p1) / "manifest.json";
    write_file(existing, "old manifest");
    page(f2).Name = invalid_utf8;

    EXPECT_FALSE(clone::clone_profile(page(p1), config("D1", "31VLS4401", 0, pages, 0)));
    EXPECT_TRUE(warned_core("saving umbrella tree to disk failed"));
    EXPECT_EQ(files_below(pages), std::vector<fs::path>{existing});
    EXPECT_NE(read_file(existing), "old manifest");
    EXPECT_FALSE(fs::exists(existing.parent_path() / "Images"));
    EXPECT_FALSE(fs::exists(pages / uuids::to_upper_string(f1)));
}

TEST_F(ProfileStoreClone, CollectionCopiesNameEachOther)
{
    const auto u3 = uuids::random_uuid(), r1 = uuids::random_uuid();
    tcv::dom::Umbrella third;
    third.UUID = u3;
    third.Name = "Third";
    auto r1_page = tcv::profiles::make_empty_page("31VLS4401");
    r1_page.UUID = r1;
    r1_page.Controllers.at(Controller::Keypad).Actions[{0, 0}] = profile_switch("D1", u1);
    third.Pages.Pages = {r1};
    third.Pages.profiles.emplace(r1, r1_page);
    page(p2).Controllers.at(Controller::Keypad).Actions[{0, 0}] = profile_switch("D1", u3);

    std::unordered_map<uuids::uuid, tcv::dom::Umbrella> umbrellas{{u1, umbrella(u1)}, {u3, third}};
    const auto sentinel = uuids::random_uuid();
    clone::uuid_map_t map{{sentinel, sentinel}};

    // A failing write of either profile leaves nothing behind and the map as it was.
    umbrellas.at(u3).Pages.profiles.at(r1).Name = invalid_utf8;
    EXPECT_FALSE(clone::clone_umbrella_collection_impl(umbrellas, map, config("D9", "31VLS4401", 3, dir / "failed")));
    EXPECT_TRUE(warned_core("saving collection to disk failed"));
    EXPECT_FALSE(fs::exists(dir / "failed"));
    EXPECT_EQ(map, (clone::uuid_map_t{{sentinel, sentinel}}));

    umbrellas.at(u3).Pages.profiles.at(r1).Name = "R1";
    const auto copies = clone::clone_umbrella_collection_impl(umbrellas, map, config("D9", "31VLS4401", 3, dir / "all"));
    ASSERT_TRUE(copies);
    ASSERT_EQ(copies->size(), 2u);
    EXPECT_FALSE(map.contains(sentinel));
    ASSERT_TRUE(map.contains(u1) && map.contains(u3) && map.contains(p1) && map.contains(r1));

    const auto &first = copies->at(0).UUID == map.at(u1) ? copies->at(0) : copies->at(1);
    const auto &second = &first == &copies->at(0) ? copies->at(1) : copies->at(0);
    EXPECT_EQ(second.UUID, map.at(u3));
    const auto to_third = tcv::profile_link(keypad_action(first.Pages.profiles.at(map.at(p2)), 0, 0));
    EXPECT_EQ(to_third.umbrella, second.UUID);
    EXPECT_EQ(to_third.device_id, "");
    EXPECT_EQ(tcv::profile_link(keypad_action(second.Pages.profiles.at(map.at(r1)), 0, 0)).umbrella, first.UUID);
    for (const auto &copy : *copies)
        EXPECT_TRUE(fs::exists(copy.folder / "manifest.json"));
}

TEST_F(ProfileStoreClone, CopyFittedToAnotherModelKeepsOneBackActionPerFolder)
{
    auto fixup_store = std::make_shared<tcv::profiles::Storage>(storetest::test_factory(),
                                                                tcv::profiles::Storage::origin_resolver_t{});
    auto &keys1 = page(p1).Controllers.at(Controller::Keypad).Actions;
    keys1[{3, 1}] = make_action(back_type);                                                   // not on a list page
    page(f1).Controllers.at(Controller::Keypad).Actions[{0, 0}] = make_action("com.example.x"); // replaced

    auto c = config("D2", "31VKM4401", 3, dir / "fitted");
    c.filter = tcv::profiles::make_composition_filter(tcv::profiles::make_device_model_filter("31VKM4401"),
                                                      tcv::profiles::make_back_to_parent_fixup_filter(fixup_store));
    const auto copy = clone::clone_umbrella(umbrella(u1), c);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Device.Model, "31VKM4401");

    int back_actions = 0;
    for (const auto &[key, each] : copy->Pages.profiles) {
        EXPECT_FALSE(each.Controllers.contains(Controller::Encoder)); // the model has no dials
        tcv::profiles::visit_profile_tree(each, [&](const tcv::dom::Profile &p) {
            for (const auto &[position, action] : p.Controllers.at(Controller::Keypad).Actions)
                back_actions += action.UUID == back_type;
        });
    }
    EXPECT_EQ(back_actions, 2);
    const auto &page1 = copy->Pages.profiles.at(copy->Pages.Pages.at(0));
    const auto &folder1 = only_folder(page1);
    const auto &folder2 = only_folder(folder1);
    for (const auto *folder : {&folder1, &folder2}) {
        EXPECT_EQ(keypad_action(*folder, 0, 0).UUID, back_type);
        EXPECT_FALSE(keypad_action(*folder, 0, 0).ActionID.is_nil());
    }
    EXPECT_FALSE(page1.Controllers.at(Controller::Keypad).Actions.contains({3, 1}));
    // The written manifest carries the new action.
    const auto read_back = tcv::import_umbrella(copy->folder);
    ASSERT_TRUE(read_back);
    const auto *stored = tcv::profiles::Storage::find_profile(read_back->Pages.profiles.at(page1.UUID), folder1.UUID);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(keypad_action(*stored, 0, 0).UUID, back_type);
}

TEST_F(ProfileStoreClone, CopiesFromAStagingStoreTakeOnlyImagesFromInsideIt)
{
    EXPECT_TRUE(store.image_source_folder().empty());
    store.confine_images_to_root = true;
    EXPECT_EQ(store.image_source_folder(), store.root_folder);

    // Outside the staging folder: an absolute path, a ".." path and a link that leads out.
    const fs::path secret = dir / "private" / "key.png";
    write_file(secret, "SECRET");
    page(p2).Icon = secret.string();
    page(p1).Controllers.at(Controller::Keypad).Background = (store.root_folder / ".." / "private" / "key.png").string();
    const fs::path link = page(f2).folder / "Images" / "link.png";
    fs::create_symlink(secret, link);
    page(f2).Controllers.at(Controller::Keypad).Actions.at({1, 1}).States.at(0).Image = link.string();
    umbrella(u1).Backgrounds[Controller::Keypad] = secret.string();

    auto c = config("D9", "31VLS4401", 3, dir / "imported");
    c.image_source_folder = store.image_source_folder();
    const auto copy = clone::clone_umbrella(umbrella(u1), c);
    ASSERT_TRUE(copy);

    for (const auto &file : files_below(dir / "imported"))
        EXPECT_NE(read_file(file), "SECRET") << file;
    EXPECT_TRUE(copy->Backgrounds.empty());
    const auto &page1 = copy->Pages.profiles.at(copy->Pages.Pages.at(0));
    EXPECT_TRUE(copy->Pages.profiles.at(copy->Pages.Pages.at(1)).Icon.empty());
    EXPECT_TRUE(page1.Controllers.at(Controller::Keypad).Background.empty());
    EXPECT_TRUE(keypad_action(only_folder(only_folder(page1)), 1, 1).States.at(0).Image.empty());
    EXPECT_EQ(read_file(page1.Icon), "PNG icon.png"); // inside: copied as usual

    bool warned = false;
    for (const auto &e : logs.take())
        warned |= e.level == 1 && e.module == "core"
                  && e.message.starts_with("File relocation while cloning failed for " + secret.string() + " -> ");
    EXPECT_TRUE(warned);
}

TEST_F(ProfileStoreClone, ImageCopyFailuresAreLoggedAndTheCloneStillSucceeds)
{
    fs::remove(page(f2).folder / "Images" / "a2.png");
    const auto copy = clone::clone_umbrella(umbrella(u1), config("D9", "31VLS4401", 3, dir / "copies"));
    ASSERT_TRUE(copy);
    const auto &folder2 = only_folder(only_folder(copy->Pages.profiles.at(copy->Pages.Pages.at(0))));
    const auto planned = keypad_action(folder2, 1, 1).States.at(0).Image;
    EXPECT_FALSE(fs::exists(planned));
    EXPECT_TRUE(warned_core("File relocation while cloning failed for " + (page(f2).folder / "Images" / "a2.png").string()
                            + " -> " + planned));
    EXPECT_EQ(read_file(copy->Pages.profiles.at(copy->Pages.Pages.at(0)).Icon), "PNG icon.png");
}

} // namespace
