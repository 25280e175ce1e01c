#include <string>
#include <vector>

#include <gtest/gtest.h>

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

const std::string failed_move = "Failed to move action. Expect TA to have problems.";

std::vector<fs::path> images_of(Action action)
{
    std::vector<fs::path> images;
    tcv::profiles::details::visit_action_images(action, [&](fs::path &image) { images.push_back(image); });
    return images;
}

// The record without its image references, which a move between pages rewrites.
json without_images(Action action)
{
    tcv::profiles::details::visit_action_images(action, [](fs::path &image) { image.clear(); });
    return json(action);
}

// An action as it stood before a move, with the bytes of its images.
struct Snapshot {
    Action record;
    std::vector<std::string> image_bytes;

    explicit Snapshot(const Action &action) : record(action)
    {
        for (const auto &image : images_of(action))
            image_bytes.push_back(read_file(image));
    }
};

class ProfileStoreMoving : public storetest::StoreFixture {
protected:
    tcv::dom::Controller &controller(const uuids::uuid &p, Controller kind) { return page(p).Controllers.at(kind); }

    tcv::Address place(const uuids::uuid &p, Controller kind, int column, int row)
    {
        return address(store.locate_page(p).umbrella->Device.UUID, p, kind, column, row);
    }

    Snapshot snapshot(const tcv::Address &where) { return Snapshot(*store.get_action(where)); }

    // The action as the folder of its profile reads back from disk.
    std::optional<Action> on_disk(const tcv::Address &where)
    {
        const auto *u = store.locate_page(where.page).umbrella;
        auto read_back = tcv::import_umbrella(u->folder);
        if (!read_back)
            return std::nullopt;
        for (auto &[uuid, top] : read_back->Pages.profiles) {
            auto *p = uuid == where.page ? &top : tcv::profiles::Storage::find_profile(top, where.page);
            if (!p)
                continue;
            const auto &actions = p->Controllers.at(where.controller).Actions;
            const auto it = actions.find(where.coordinates);
            return it == actions.end() ? std::nullopt : std::optional<Action>(it->second);
        }
        return std::nullopt;
    }

    // The original now stands at the place, in memory and on disk, with copies of its images in
    // that page's own folder; its old image files are gone when it came from another page.
    void expect_arrived(const Snapshot &original, const tcv::Address &where)
    {
        SCOPED_TRACE(tcv::to_string(where));
        const Action *current = store.get_action(where);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(without_images(*current), without_images(original.record));
        const auto images = images_of(*current);
        ASSERT_EQ(images.size(), original.image_bytes.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(images[i].parent_path(), page(where.page).folder / "Images");
            EXPECT_EQ(read_file(images[i]), original.image_bytes[i]);
        }
        for (const auto &old : images_of(original.record)) {
            if (std::find(images.begin(), images.end(), old) == images.end()) {
                EXPECT_FALSE(fs::exists(old)) << old;
            }
        }

        const auto stored = on_disk(where);
        ASSERT_TRUE(stored);
        EXPECT_EQ(json(*stored), json(*current));
    }

    bool warned_failed_move() { return logs.has(1, "Profiles", failed_move); }
};

TEST_F(ProfileStoreMoving, OnOnePageRecordsChangePlacesAsTheyAre)
{
    const auto multi = place(p1, Controller::Keypad, 0, 0);
    const auto folder = place(p1, Controller::Keypad, 1, 0);
    const Action multi_record = *store.get_action(multi);
    const Action folder_record = *store.get_action(folder);

    ASSERT_TRUE(store.move_action(multi, folder));
    EXPECT_EQ(json(*store.get_action(folder)), json(multi_record)); // images, ids, settings as they were
    EXPECT_EQ(json(*store.get_action(multi)), json(folder_record));
    EXPECT_TRUE(page(p1).children.contains(f1));
    EXPECT_EQ(json(*on_disk(folder)), json(multi_record));
    EXPECT_EQ(json(*on_disk(multi)), json(folder_record));
    for (const auto &image : images_of(multi_record))
        EXPECT_TRUE(fs::exists(image));

    // To a free position, and from a free position to an occupied one.
    const auto free = place(p1, Controller::Keypad, 3, 1);
    ASSERT_TRUE(store.move_action(folder, free));
    EXPECT_EQ(store.get_action(folder), nullptr);
    EXPECT_EQ(json(*on_disk(free)), json(multi_record));
    EXPECT_FALSE(on_disk(folder));
    ASSERT_TRUE(store.move_action(folder, free));
    EXPECT_EQ(store.get_action(free), nullptr);
    EXPECT_EQ(json(*on_disk(folder)), json(multi_record));

    // A path into a container does not make a child move on its own.
    ASSERT_TRUE(store.move_action(address("D1", p1, Controller::Keypad, 0, 0, {1}), free));
    EXPECT_EQ(store.get_action(free)->UUID, storetest::folder_type);

    EXPECT_FALSE(store.move_action(place(p1, Controller::Keypad, 2, 0), place(p1, Controller::Keypad, 2, 1)));
}

TEST_F(ProfileStoreMoving, RefusedMovesChangeNothing)
{
    const fs::path manifest = page(p1).folder / "manifest.json";
    const auto before = read_file(manifest);
    const auto multi = place(p1, Controller::Keypad, 0, 0);
    const struct {
        tcv::Address from, to;
    } cases[] = {
        {multi, place(p2, Controller::Encoder, 0, 0)},  // key grid to dial
        {multi, place(p1, Controller::Encoder, 1, 0)},  // same page, other kind
        {multi, place(p1, Controller::Keypad, -1, -1)}, // no position
        {place(p1, Controller::Keypad, 3, 0), place(p2, Controller::Keypad, 3, 0)}, // nothing at either
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(store.move_action(c.from, c.to)) << tcv::to_string(c.to);
        EXPECT_EQ(store.get_action(multi)->UUID, "com.example.multi");
    }
    EXPECT_EQ(read_file(manifest), before);
    EXPECT_FALSE(warned_failed_move());
}

TEST_F(ProfileStoreMoving, BetweenPagesBothActionsKeepIdentitiesImagesAndSettings)
{
    // A dial with both images on the default page, to swap with the dial of P2.
    auto dial = storetest::make_action("com.example.dial2");
    dial.Settings = {{"volume", 7}};
    dial.Encoder.emplace();
    dial.Encoder->Icon = (page(pd).folder / "Images" / "icon2.png").string();
    dial.Encoder->background = (page(pd).folder / "Images" / "strip.png").string();
    testsupport::write_file(dial.Encoder->Icon, "PNG icon2");
    testsupport::write_file(dial.Encoder->background, "PNG strip");
    controller(pd, Controller::Encoder).Actions[{1, 0}] = dial;
    write_all();

    const struct {
        const char *name;
        tcv::Address from, to;
    } cases[] = {
        {"to a free place on another page", place(p1, Controller::Keypad, 0, 0), place(p2, Controller::Keypad, 2, 1)},
        {"swap between dials", place(p2, Controller::Encoder, 0, 0), place(pd, Controller::Encoder, 1, 0)},
        {"swap into a folder page", place(p2, Controller::Keypad, 2, 1), place(f2, Controller::Keypad, 1, 1)},
        {"swap with another device", place(f2, Controller::Keypad, 1, 1), place(q1, Controller::Keypad, 2, 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto *b = store.get_action(c.to);
        const Snapshot a_before = snapshot(c.from);
        const std::optional<Snapshot> b_before = b ? std::optional<Snapshot>(Snapshot(*b)) : std::nullopt;

        ASSERT_TRUE(store.move_action(c.from, c.to));
        expect_arrived(a_before, c.to);
        if (b_before)
            expect_arrived(*b_before, c.from);
        else
            EXPECT_FALSE(on_disk(c.from));
        for (const auto &p : {c.from.page, c.to.page})
            EXPECT_FALSE(fs::exists(page(p).folder / "manifest.json.tmp"));
    }
    EXPECT_FALSE(warned_failed_move());
}

TEST_F(ProfileStoreMoving, AFolderActionTakesItsFolderPagesAlong)
{
    const auto folder = place(p1, Controller::Keypad, 1, 0);
    const auto q = place(q1, Controller::Keypad, 2, 2);
    const Snapshot folder_before = snapshot(folder);
    const Snapshot q_before = snapshot(q);
    const Snapshot a2_before = snapshot(place(f2, Controller::Keypad, 1, 1));
    const fs::path old_f1 = page(f1).folder;

    ASSERT_TRUE(store.move_action(folder, q));
    expect_arrived(folder_before, q);
    expect_arrived(q_before, folder);

    // The folder pages keep their uuids and now live in the other profile's folder.
    EXPECT_FALSE(page(p1).children.contains(f1));
    ASSERT_TRUE(page(q1).children.contains(f1));
    EXPECT_EQ(page(f1).parent, q1);
    EXPECT_EQ(page(f1).folder, page_folder(u2, f1));
    EXPECT_EQ(store.locate_page(f2).umbrella->UUID, u2);
    EXPECT_FALSE(fs::exists(old_f1));
    expect_arrived(a2_before, place(f2, Controller::Keypad, 1, 1));
}

TEST_F(ProfileStoreMoving, AFailedMoveGivesBothPlacesTheirOwnActionsBack)
{
    const auto folder = place(p1, Controller::Keypad, 1, 0);
    const auto a2 = place(f2, Controller::Keypad, 1, 1);
    const Snapshot folder_before = snapshot(folder);
    const Snapshot a2_before = snapshot(a2);

    // Into its own folder page: that page is gone once the folder action is removed.
    EXPECT_FALSE(store.move_action(folder, place(f2, Controller::Keypad, 2, 0)));
    EXPECT_TRUE(warned_failed_move());
    expect_arrived(folder_before, folder);
    expect_arrived(a2_before, a2);
    ASSERT_TRUE(store.locate_page(f1));
    EXPECT_EQ(page(f1).parent, p1);

    // The other profile cannot take the folder page: a file stands where its folder would go.
    const auto q = place(q1, Controller::Keypad, 2, 2);
    const Snapshot q_before = snapshot(q);
    testsupport::write_file(page_folder(u2, f1), "in the way");
    logs.take();
    EXPECT_FALSE(store.move_action(folder, q));
    EXPECT_TRUE(warned_failed_move());
    expect_arrived(folder_before, folder);
    expect_arrived(q_before, q);
    expect_arrived(a2_before, a2);
    EXPECT_TRUE(page(p1).children.contains(f1));
    EXPECT_TRUE(page(q1).children.empty());
}

TEST_F(ProfileStoreMoving, NothingIsRemovedWhenTheStashCannotHoldTheImages)
{
    const auto multi = place(p1, Controller::Keypad, 0, 0);
    const auto images = images_of(*store.get_action(multi));
    ASSERT_FALSE(images.empty());
    const auto before = read_file(page(p1).folder / "manifest.json");

    struct Override {
        explicit Override(fs::path p) : saved(std::exchange(tcv::temp_folder_override, std::move(p))) {}
        ~Override() { tcv::temp_folder_override = saved; }
        fs::path saved;
    };
    const fs::path not_a_folder = dir / "temp-is-a-file";
    testsupport::write_file(not_a_folder, "x");
    {
        Override temp(not_a_folder);
        EXPECT_FALSE(store.move_action(multi, place(p2, Controller::Keypad, 2, 1)));
    }
    EXPECT_TRUE(warned_failed_move());
    ASSERT_NE(store.get_action(multi), nullptr);
    EXPECT_EQ(store.get_action(multi)->UUID, "com.example.multi");
    EXPECT_EQ(read_file(page(p1).folder / "manifest.json"), before);
    for (const auto &image : images)
        EXPECT_TRUE(fs::exists(image)) << image;
}

} // namespace
