#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/dom/folder_link.h"
#include "core/model/profiles/images.h"
#include "core/base/util/temp_paths.h"
#include "profile_store_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using storetest::address;
using testsupport::read_file;
using tcv::Controller;
using tcv::dom::Action;
using tcv::dom::Profile;
using stash_ptr = std::shared_ptr<tcv::profiles::Stash>;

const tcv::options_t keep_uuids{0};
const tcv::options_t fresh_uuids{2};

std::vector<fs::path> images_of(Action action)
{
    std::vector<fs::path> images;
    tcv::profiles::details::visit_action_images(action, [&](fs::path &image) { images.push_back(image); });
    return images;
}

// Every image of the page tree, folder pages included.
std::vector<fs::path> images_of(Profile page)
{
    std::vector<fs::path> images;
    tcv::profiles::details::visit_profile_images(page, [&](fs::path &image) { images.push_back(image); });
    for (auto &[uuid, child] : page.children)
        for (auto &image : images_of(child))
            images.push_back(image);
    return images;
}

std::size_t entries_in(const fs::path &folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return 0;
    std::size_t count = 0;
    for (auto it = fs::directory_iterator(folder, ec); it != fs::directory_iterator(); ++it)
        ++count;
    return count;
}

class ProfileStoreStash : public storetest::StoreFixture {
protected:
    fs::path temp = dir / "tmp";
    fs::path saved_temp;

    void SetUp() override
    {
        StoreFixture::SetUp();
        saved_temp = std::exchange(tcv::temp_folder_override, temp);
    }
    void TearDown() override { tcv::temp_folder_override = saved_temp; }

    tcv::Address multi_at() const { return address("D1", p1, Controller::Keypad, 0, 0); }
    tcv::Address folder_at() const { return address("D1", p1, Controller::Keypad, 1, 0); }
    tcv::Address key(const uuids::uuid &p, int column, int row, std::vector<std::size_t> path = {})
    {
        return address(store.locate_page(p).device->id, p, Controller::Keypad, column, row, std::move(path));
    }

    tcv::dom::Controller &keypad(const uuids::uuid &p) { return page(p).Controllers.at(Controller::Keypad); }

    // The profile as read back from its folder.
    tcv::dom::Umbrella read_back(const uuids::uuid &u)
    {
        auto record = tcv::import_umbrella(umbrella(u).folder);
        EXPECT_TRUE(record);
        return record ? *record : tcv::dom::Umbrella();
    }

    bool warned(const std::string &text) { return logs.has(1, "Profiles", text); }
};

TEST_F(ProfileStoreStash, StashesHoldPrivateImageCopiesUntilTheLastOwnerLetsGo)
{
    auto folder = store.store_action(folder_at(), true);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->source_address, folder_at());
    ASSERT_TRUE(folder->profile);
    EXPECT_EQ(folder->profile->UUID, f1);
    ASSERT_TRUE(folder->profile->children.contains(f2));
    EXPECT_EQ(folder->images_folder.parent_path(), temp);

    const fs::path store_a2 = page(f2).Controllers.at(Controller::Keypad).Actions.at({1, 1}).States[0].Image;
    const auto stashed = images_of(*folder->profile);
    ASSERT_EQ(stashed.size(), 1u);
    EXPECT_EQ(stashed[0].parent_path(), folder->images_folder);
    EXPECT_NE(stashed[0].filename(), store_a2.filename());
    EXPECT_EQ(read_file(stashed[0]), "PNG a2.png");

    // A multi-action: the images of its children are copied too; each stash has its own folder.
    auto multi = store.store_action(multi_at(), true);
    auto again = store.store_action(multi_at(), true);
    ASSERT_TRUE(multi && again);
    EXPECT_NE(multi->images_folder, again->images_folder);
    const auto multi_images = images_of(*multi->action);
    ASSERT_EQ(multi_images.size(), 1u);
    EXPECT_EQ(multi_images[0].parent_path(), multi->images_folder);
    EXPECT_EQ(read_file(multi_images[0]), "PNG c1.png");
    EXPECT_FALSE(multi->profile);

    // The store's own files stay; a copy held by another owner keeps the folder alive.
    const fs::path folder_images = folder->images_folder;
    auto second_owner = folder;
    folder.reset();
    EXPECT_TRUE(fs::exists(stashed[0]));
    second_owner.reset();
    EXPECT_FALSE(fs::exists(folder_images));
    EXPECT_TRUE(fs::exists(store_a2));
    EXPECT_TRUE(fs::exists(images_of(*store.get_action(multi_at()))[0]));
}

TEST_F(ProfileStoreStash, StoringReadsTheStoreAsItIs)
{
    // Without images: the store's paths, no folder of its own.
    const auto plain = store.store_action(multi_at(), false);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->images_folder.empty());
    EXPECT_EQ(images_of(*plain->action), images_of(*store.get_action(multi_at())));
    EXPECT_EQ(entries_in(temp), 0u);

    // A path into a container stashes that child with its own children.
    const auto child = store.store_action(key(p1, 0, 0, {1}), false);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->action->UUID, "com.example.c1");
    ASSERT_EQ(child->action->Actions.size(), 1u);
    EXPECT_EQ(child->source_address.path, std::vector<std::size_t>{1});

    // A folder page makes a folder action that opens it.
    const auto folder_page = store.store_profile(key(f1, -1, -1), true);
    ASSERT_TRUE(folder_page);
    EXPECT_EQ(folder_page->profile->UUID, f1);
    EXPECT_TRUE(folder_page->profile->children.contains(f2));
    EXPECT_EQ(folder_page->action->UUID, storetest::folder_type);
    EXPECT_EQ(tcv::folder_profile_uuid(*folder_page->action), f1);
    EXPECT_EQ(images_of(*folder_page->profile)[0].parent_path(), folder_page->images_folder);

    // Nothing there.
    EXPECT_FALSE(store.store_profile(address("D1", uuids::random_uuid(), Controller::Keypad, -1, -1), true));
    EXPECT_FALSE(store.store_profile(address("D2", p1, Controller::Keypad, -1, -1), true)); // other device
    const auto nowhere = key(p1, 4, 2);
    EXPECT_FALSE(store.store_action(nowhere, true));
    EXPECT_TRUE(warned("Action not found at " + tcv::to_string(nowhere)));
}

TEST_F(ProfileStoreStash, ExtractedActionsAreCopiesForTheirPlace)
{
    const auto multi = store.store_action(multi_at(), true);
    const Action &stashed = *multi->action;

    const auto same = store.extract_action(key(q1, 0, 0), multi, keep_uuids, {});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->ActionID, stashed.ActionID);
    const auto images = images_of(*same);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].parent_path(), page(q1).folder / "Images");
    EXPECT_EQ(read_file(images[0]), "PNG c1.png");

    const auto fresh = store.extract_action(key(f2, 0, 0), multi, fresh_uuids, {});
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->ActionID, stashed.ActionID);
    EXPECT_NE(fresh->Actions[1].ActionID, stashed.Actions[1].ActionID);
    EXPECT_EQ(store.get_action(key(q1, 0, 0)), nullptr); // the store is not changed

    // A page stash gives its folder action and no page.
    const auto page_stash = store.store_profile(key(p2, -1, -1), false);
    const auto before = entries_in(umbrella_folder(u2) / tcv::profiles::pages_folder_name());
    const auto folder = store.extract_action(key(q1, 1, 1), page_stash, fresh_uuids, {});
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->UUID, storetest::folder_type);
    EXPECT_EQ(entries_in(umbrella_folder(u2) / tcv::profiles::pages_folder_name()), before);
    EXPECT_TRUE(page(q1).children.empty());

    const auto unknown = uuids::random_uuid();
    EXPECT_FALSE(store.extract_action(address("D1", unknown, Controller::Keypad, 0, 0), multi, keep_uuids, {}));
    EXPECT_TRUE(warned("Target profile not found '" + uuids::to_string(unknown) + "'"));
}

TEST_F(ProfileStoreStash, ARestoredFolderBringsItsPageAndImages)
{
    auto folder = store.store_action(folder_at(), true);
    const fs::path target_manifest = page(p2).folder / "manifest.json";

    uuids::uuid restored;
    ASSERT_TRUE(store.restore_action(key(p2, 2, 1), folder, restored, fresh_uuids, {}));
    ASSERT_FALSE(restored.is_nil());
    EXPECT_NE(restored, f1);
    const Action &placed = keypad(p2).Actions.at({2, 1});
    EXPECT_EQ(tcv::folder_profile_uuid(placed), restored);
    EXPECT_NE(placed.ActionID, folder->action->ActionID);

    ASSERT_TRUE(page(p2).children.contains(restored));
    const Profile &child = page(restored);
    EXPECT_EQ(child.parent, p2);
    EXPECT_EQ(child.folder, page_folder(u1, restored));
    EXPECT_TRUE(fs::exists(child.folder / "manifest.json"));
    ASSERT_EQ(child.children.size(), 1u);
    const Profile &grandchild = child.children.begin()->second;
    EXPECT_NE(grandchild.UUID, f2);
    EXPECT_EQ(grandchild.parent, restored);
    const auto images = images_of(grandchild);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].parent_path(), grandchild.folder / "Images");

    // The page was written with the folder action; the stash's folder may go, the copies stay.
    const auto written = json::parse(read_file(target_manifest));
    EXPECT_TRUE(written.dump().find(uuids::to_string(restored)) != std::string::npos);
    folder.reset();
    EXPECT_EQ(read_file(images[0]), "PNG a2.png");
    EXPECT_TRUE(fs::exists(images_of(*store.get_action(key(f2, 1, 1)))[0])); // the original's
}

TEST_F(ProfileStoreStash, AFailedPageWriteReportsNoRestoredPage)
{
    const auto folder = store.store_action(folder_at(), true);
    // A folder at the manifest's backup name makes the page's write fail.
    testsupport::write_file(page(p2).folder / "manifest.json.bak" / "blocker", "x");

    uuids::uuid restored;
    EXPECT_FALSE(store.restore_action(key(p2, 2, 1), folder, restored, fresh_uuids, {}));
    EXPECT_TRUE(restored.is_nil());
    // The records stay in memory and reach the disk with the page's next write.
    ASSERT_NE(store.get_action(key(p2, 2, 1)), nullptr);
    EXPECT_EQ(page(p2).children.size(), 1u);
}

TEST_F(ProfileStoreStash, OneStashRestoredTwiceGivesIndependentCopies)
{
    const auto multi = store.store_action(multi_at(), true);
    const auto folder = store.store_action(folder_at(), true);
    const json multi_before = *multi->action, folder_before = *folder->action;

    uuids::uuid none, first_page, second_page;
    ASSERT_TRUE(store.restore_action(key(q1, 0, 0), multi, none, fresh_uuids, {}));
    ASSERT_TRUE(store.restore_action(key(q1, 1, 0), multi, none, fresh_uuids, {}));
    EXPECT_TRUE(none.is_nil());
    ASSERT_TRUE(store.restore_action(key(q1, 0, 1), folder, first_page, fresh_uuids, {}));
    ASSERT_TRUE(store.restore_action(key(q1, 1, 1), folder, second_page, fresh_uuids, {}));

    const Action &a = keypad(q1).Actions.at({0, 0});
    const Action &b = keypad(q1).Actions.at({1, 0});
    const Action *records[] = {&a, &b, &*multi->action};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i + 1; j < 3; ++j) {
            EXPECT_NE(records[i]->ActionID, records[j]->ActionID);
            EXPECT_NE(records[i]->Actions[0].ActionID, records[j]->Actions[0].ActionID);
            EXPECT_NE(records[i]->Actions[1].Actions[0].ActionID, records[j]->Actions[1].Actions[0].ActionID);
        }
    const auto image_a = images_of(a)[0], image_b = images_of(b)[0];
    EXPECT_NE(image_a, image_b);
    fs::remove(image_a);
    EXPECT_EQ(read_file(image_b), "PNG c1.png");

    EXPECT_NE(first_page, second_page);
    EXPECT_EQ(tcv::folder_profile_uuid(keypad(q1).Actions.at({0, 1})), first_page);
    EXPECT_EQ(tcv::folder_profile_uuid(keypad(q1).Actions.at({1, 1})), second_page);
    EXPECT_NE(page(first_page).folder, page(second_page).folder);
    EXPECT_EQ(page(q1).children.size(), 2u);

    // The stashes did not change, and the copies are in the profile as read back.
    EXPECT_EQ(json(*multi->action), multi_before);
    EXPECT_EQ(json(*folder->action), folder_before);
    const auto u2_back = read_back(u2);
    EXPECT_TRUE(tcv::profiles::Storage::find_profile(u2_back.Pages.profiles.at(q1), second_page));
}

TEST_F(ProfileStoreStash, RestoringAnActionNeverReplacesAnything)
{
    const auto folder = store.store_action(folder_at(), true);
    const fs::path manifest = page(p1).folder / "manifest.json";
    const auto before = read_file(manifest);
    const auto pages_before = entries_in(umbrella_folder(u1) / tcv::profiles::pages_folder_name());

    auto broken = tcv::profiles::make_owning_stash(); // a folder action without its page
    broken->action = storetest::folder_action(uuids::random_uuid());
    auto plain_with_page = tcv::profiles::make_owning_stash(); // a page with an action that opens nothing
    plain_with_page->action = storetest::make_action("com.example.plain");
    plain_with_page->profile = page(p2);

    const struct {
        const char *name;
        tcv::Address where;
        stash_ptr stash;
        tcv::options_t options;
    } cases[] = {
        {"occupied position", key(p1, 0, 0), folder, fresh_uuids},
        {"unknown page", address("D1", uuids::random_uuid(), Controller::Keypad, 3, 0), folder, fresh_uuids},
        {"no such controller", address("D2", q1, Controller::Quil, 0, 0), folder, fresh_uuids},
        {"no such container", key(p1, 3, 0, {0}), folder, fresh_uuids},
        {"folder without page", key(p1, 3, 0), broken, fresh_uuids},
        {"page without folder", key(p1, 3, 0), plain_with_page, fresh_uuids},
        {"kept uuids of a page the store has", key(p1, 3, 0), folder, keep_uuids},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        uuids::uuid restored;
        EXPECT_FALSE(store.restore_action(c.where, c.stash, restored, c.options, {}));
        EXPECT_TRUE(restored.is_nil());
    }
    EXPECT_EQ(read_file(manifest), before);
    EXPECT_EQ(store.get_action(key(p1, 3, 0)), nullptr);
    EXPECT_EQ(page(p1).children.size(), 1u);
    EXPECT_EQ(entries_in(umbrella_folder(u1) / tcv::profiles::pages_folder_name()), pages_before);
    EXPECT_TRUE(warned("Page " + uuids::to_string(f1) + " already exists in the store"));
}

TEST_F(ProfileStoreStash, IntoAContainerOnlyTheActionGoes)
{
    const auto folder = store.store_action(folder_at(), true);
    const auto q = store.store_action(key(q1, 2, 2), false);
    const auto children_before = page(p1).children.size();

    uuids::uuid restored;
    ASSERT_TRUE(store.restore_action(key(p1, 0, 0, {99}), folder, restored, fresh_uuids, {}));
    ASSERT_TRUE(store.restore_action(key(p1, 0, 0, {0}), q, restored, fresh_uuids, {}));
    EXPECT_TRUE(restored.is_nil());
    EXPECT_EQ(page(p1).children.size(), children_before);

    const auto &children = store.get_action(multi_at())->Actions;
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0].UUID, "com.example.q");
    EXPECT_EQ(children[1].UUID, "com.example.c0");
    EXPECT_EQ(children[3].UUID, storetest::folder_type); // appended past the end

    const auto stored = tcv::import_umbrella(umbrella(u1).folder);
    ASSERT_TRUE(stored);
    const auto &multi_back = stored->Pages.profiles.at(p1).Controllers.at(Controller::Keypad).Actions.at({0, 0});
    EXPECT_EQ(multi_back.Actions.size(), 4u);
}

TEST_F(ProfileStoreStash, PagesAreRestoredAtTheirPosition)
{
    const auto stash = store.store_profile(key(p2, -1, -1), true);
    const std::size_t end = std::numeric_limits<std::size_t>::max();

    uuids::uuid middle, last;
    ASSERT_TRUE(store.restore_page(stash, u1, 1, middle, fresh_uuids, {}));
    ASSERT_TRUE(store.restore_page(stash, u1, end, last, fresh_uuids, {}));
    EXPECT_EQ(umbrella(u1).Pages.Pages, (std::vector<uuids::uuid>{p1, middle, p2, last}));
    EXPECT_EQ(umbrella(u1).Pages.Current, p1);
    EXPECT_EQ(read_back(u1).Pages.Pages, umbrella(u1).Pages.Pages);

    const Profile &copy = page(last);
    EXPECT_TRUE(copy.parent.is_nil());
    EXPECT_EQ(copy.folder, page_folder(u1, last));
    const auto images = images_of(copy);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].parent_path(), copy.folder / "Images");
    EXPECT_EQ(read_file(images[0]), "PNG dial.png");

    // Into a profile without a current page, the new page becomes current.
    umbrella(u2).Pages.Current = {};
    uuids::uuid current;
    ASSERT_TRUE(store.restore_page(stash, u2, 0, current, fresh_uuids, {}));
    EXPECT_EQ(umbrella(u2).Pages.Current, current);
    EXPECT_EQ(umbrella(u2).Pages.Pages.front(), current);
}

TEST_F(ProfileStoreStash, APageRestoreAsksTheFilterAboutTheWholePage)
{
    const auto stash = store.store_profile(key(p2, -1, -1), false);
    std::vector<tcv::profiles::Filter> asked;
    const tcv::profiles::filter_cb_t refuse = [&](tcv::profiles::Filter::command command,
                                                  const tcv::profiles::Filter &record) {
        if (command == tcv::profiles::Filter::accept_page)
            asked.push_back(record);
        return command != tcv::profiles::Filter::accept_page;
    };
    uuids::uuid out;
    EXPECT_FALSE(store.restore_page(stash, u2, std::numeric_limits<std::size_t>::max(), out, fresh_uuids, refuse));
    EXPECT_TRUE(out.is_nil());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].address.device_id, "D2");
    EXPECT_TRUE(asked[0].address.page.is_nil());
    EXPECT_EQ(asked[0].page_index, std::numeric_limits<std::uint64_t>::max()); // -1 as 32 bits, widened
    EXPECT_EQ(std::get<const Profile *>(asked[0].target), &*stash->profile);
    EXPECT_EQ(umbrella(u2).Pages.Pages.size(), 1u);
}

TEST_F(ProfileStoreStash, RefusedPageRestoresSayWhy)
{
    const auto action_stash = store.store_action(multi_at(), false);
    const auto page_stash = store.store_profile(key(f1, -1, -1), false);
    const auto unknown = uuids::random_uuid();
    uuids::uuid out;

    EXPECT_FALSE(store.restore_page(action_stash, u1, 0, out, fresh_uuids, {}));
    EXPECT_TRUE(warned("Action cannot be restored as page " + uuids::to_string(u1)));
    EXPECT_FALSE(store.restore_page(page_stash, unknown, 0, out, fresh_uuids, {}));
    EXPECT_TRUE(warned("Target umbrella does not exist " + uuids::to_string(unknown)));
    EXPECT_FALSE(store.restore_page(page_stash, u2, 0, out, keep_uuids, {})); // f1 is in the store
    EXPECT_TRUE(out.is_nil());
    EXPECT_EQ(umbrella(u2).Pages.Pages.size(), 1u);
}

TEST_F(ProfileStoreStash, DefaultPages)
{
    const auto stash = store.store_profile(key(f1, -1, -1), true);
    const fs::path pages = umbrella_folder(u2) / tcv::profiles::pages_folder_name();

    uuids::uuid out;
    ASSERT_TRUE(store.restore_default_page(stash, u2, out, fresh_uuids, {}));
    ASSERT_FALSE(out.is_nil());
    EXPECT_EQ(umbrella(u2).Pages.Default, out);
    EXPECT_EQ(umbrella(u2).Pages.Pages, std::vector<uuids::uuid>{q1});
    EXPECT_TRUE(page(out).parent.is_nil());
    EXPECT_EQ(page(out).children.size(), 1u); // F2's copy
    const auto back = read_back(u2);
    EXPECT_EQ(back.Pages.Default, out);
    EXPECT_TRUE(back.Pages.profiles.contains(out));

    // A second default page is refused before anything is cloned.
    const auto folders = entries_in(pages);
    uuids::uuid second;
    EXPECT_FALSE(store.restore_default_page(stash, u2, second, fresh_uuids, {}));
    EXPECT_TRUE(second.is_nil());
    EXPECT_TRUE(warned("Target umbrella already has a default page " + uuids::to_string(u2)));
    EXPECT_EQ(entries_in(pages), folders);

    const auto unknown = uuids::random_uuid();
    EXPECT_FALSE(store.restore_default_page(stash, unknown, second, fresh_uuids, {}));
    EXPECT_TRUE(warned("Target umbrella does not exist " + uuids::to_string(unknown)));
    EXPECT_FALSE(store.restore_default_page(store.store_action(multi_at(), false), u2, second, fresh_uuids, {}));
}

// A store of content from outside: stashes of it take only the images inside its folder, and
// restores take only the stash's own images.
TEST_F(ProfileStoreStash, ImportedContentKeepsOnlyItsOwnImages)
{
    const fs::path outside = source_image; // a file of the user's, not of the store
    store.get_action(multi_at())->States[0].Image = outside.string();
    page(f2).Icon = outside.string();
    store.confine_images_to_root = true;

    for (const bool with_images : {false, true}) {
        SCOPED_TRACE(with_images);
        const auto multi = store.store_action(multi_at(), with_images);
        ASSERT_TRUE(multi);
        EXPECT_TRUE(multi->action->States[0].Image.empty());
        const auto kept = images_of(*multi->action);
        ASSERT_EQ(kept.size(), 1u); // C1's image, inside the store
        EXPECT_EQ(read_file(kept[0]), "PNG c1.png");

        const auto folder = store.store_action(folder_at(), with_images);
        EXPECT_TRUE(folder->profile->children.at(f2).Icon.empty());
        const auto page_stash = store.store_profile(key(f1, -1, -1), with_images);
        EXPECT_TRUE(page_stash->profile->children.at(f2).Icon.empty());
    }
    EXPECT_TRUE(warned("file: '" + outside.string() + "' target: '" + store.root_folder.string() +
                       "' error: 'outside the folder of the stored content'"));

    // A stash with a folder of its own whose record names another file: the restore leaves it out.
    store.confine_images_to_root = false;
    auto stash = store.store_action(multi_at(), true);
    stash->action->States[0].Image = outside.string();
    uuids::uuid none;
    ASSERT_TRUE(store.restore_action(key(q1, 0, 0), stash, none, fresh_uuids, {}));
    const Action &placed = keypad(q1).Actions.at({0, 0});
    EXPECT_TRUE(placed.States[0].Image.empty());
    EXPECT_EQ(images_of(placed).size(), 1u);
    EXPECT_EQ(entries_in(page(q1).folder / "Images"), 1u);
}

} // namespace
