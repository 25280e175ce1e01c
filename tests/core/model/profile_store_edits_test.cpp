#include <gtest/gtest.h>

#include "core/model/dom/manifest_files.h"
#include "profile_store_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using storetest::address;
using tcv::Controller;
using testsupport::read_file;
using testsupport::write_file;

class ProfileStoreEdits : public storetest::StoreFixture {
protected:
    fs::path umbrella_manifest(const uuids::uuid &u) const { return umbrella_folder(u) / "manifest.json"; }
    fs::path page_manifest(const uuids::uuid &p) const { return page_folder(u1, p) / "manifest.json"; }

    json read(const fs::path &file) { return json::parse(read_file(file)); }

    bool warned(const std::string &text) { return logs.has(1, "Profiles", text); }

    // Makes the next write of the manifest fail in the way the case names.
    static void block(const fs::path &manifest, const char *suffix)
    {
        const fs::path blocker = manifest.string() + suffix;
        fs::create_directories(blocker / "inside");
    }

    // The folder as the store would load it again.
    tcv::dom::Umbrella reload(const uuids::uuid &u)
    {
        auto read_back = tcv::import_umbrella(umbrella_folder(u));
        EXPECT_TRUE(read_back);
        return read_back.value_or(tcv::dom::Umbrella());
    }
};

TEST_F(ProfileStoreEdits, UmbrellaTransactionWritesOnlyWhenTheCallbackSaysSo)
{
    const auto before = read_file(umbrella_manifest(u1));
    EXPECT_FALSE(store.update_umbrella_value(u1, [](tcv::dom::Umbrella &u) {
        u.Name = "in memory only";
        return false;
    }));
    EXPECT_EQ(umbrella(u1).Name, "in memory only");
    EXPECT_EQ(read_file(umbrella_manifest(u1)), before);

    EXPECT_TRUE(store.set_umbrella_name(u1, "Renamed"));
    EXPECT_EQ(read(umbrella_manifest(u1))["Name"], "Renamed");
    EXPECT_EQ(reload(u1).Name, "Renamed");
    EXPECT_FALSE(fs::exists(umbrella_manifest(u1).string() + ".tmp"));
    EXPECT_FALSE(fs::exists(umbrella_manifest(u1).string() + ".bak"));

    const auto missing = uuids::random_uuid();
    EXPECT_FALSE(store.set_umbrella_name(missing, "x"));
    EXPECT_TRUE(warned("Failed to find umbrella '" + uuids::to_string(missing) + "'"));
}

TEST_F(ProfileStoreEdits, PageTransactionWritesTheFoundPageOnly)
{
    const auto parent_before = read_file(page_manifest(f1));
    EXPECT_TRUE(store.set_profile_name(f2, "Deep folder"));
    EXPECT_EQ(read(page_manifest(f2))["Name"], "Deep folder");
    EXPECT_EQ(read_file(page_manifest(f1)), parent_before);
    EXPECT_TRUE(store.set_profile_name(pd, "Default page"));
    EXPECT_EQ(read(page_manifest(pd))["Name"], "Default page");

    const auto missing = uuids::random_uuid();
    EXPECT_FALSE(store.set_profile_name(missing, "x"));
    EXPECT_TRUE(warned("Failed to find profile '" + uuids::to_string(missing) + "'"));
}

TEST_F(ProfileStoreEdits, ControllerAndActionTransactions)
{
    int calls = 0;
    EXPECT_FALSE(store.update_controller_value(p1, Controller::Bessa, [&](tcv::dom::Controller &) { return ++calls, true; }));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(warned("Failed to find controller '{Invalid}' in profile '" + uuids::to_string(p1) + "'"));

    // The path is ignored: the action at the coordinates is edited.
    const auto at = address("D1", p1, Controller::Keypad, 0, 0, {1, 0});
    EXPECT_TRUE(store.update_action_value(at, [](tcv::dom::Action &a) {
        EXPECT_EQ(a.UUID, "com.example.multi");
        a.Settings = {{"edited", true}};
        return true;
    }));
    const auto manifest = read(page_manifest(p1));
    bool written = false;
    for (const auto &controller : manifest["Controllers"])
        if (controller["Type"] == "Keypad")
            written = controller["Actions"]["0,0"]["Settings"] == json({{"edited", true}});
    EXPECT_TRUE(written);

    const auto empty = address("D1", p1, Controller::Keypad, 4, 1);
    EXPECT_FALSE(store.update_action_value(empty, [](tcv::dom::Action &) { return true; }));
    EXPECT_TRUE(warned("Failed to find action at '" + tcv::to_string(empty) + "'"));
}

TEST_F(ProfileStoreEdits, UmbrellaSetters)
{
    EXPECT_TRUE(store.set_umbrella_smart_profile_process(u1, "com.example.app"));
    EXPECT_EQ(read(umbrella_manifest(u1))["AppIdentifier"], "com.example.app");
    EXPECT_TRUE(store.set_umbrella_smart_profile_process(u1, ""));
    EXPECT_FALSE(read(umbrella_manifest(u1)).contains("AppIdentifier"));

    EXPECT_TRUE(store.set_umbrella_plugin_information(u1, "", "", true));
    EXPECT_EQ(umbrella(u1).InstalledByPluginUUID, "");
    EXPECT_EQ(umbrella(u1).PreconfiguredName, "");
    EXPECT_EQ(umbrella(u1).ReadOnly, true);
    const auto m = read(umbrella_manifest(u1));
    EXPECT_EQ(m["InstalledByPluginUUID"], "");
    EXPECT_EQ(m["PreconfiguredName"], "");

    EXPECT_TRUE(store.set_current_page(u1, p2));
    EXPECT_EQ(umbrella(u1).Pages.Current, p2);
    EXPECT_EQ(reload(u1).Pages.Current, p2);
    for (const auto &refused : {pd, q1}) { // the default page and a page of another profile
        EXPECT_FALSE(store.set_current_page(u1, refused));
        EXPECT_TRUE(warned("Page uuid '" + uuids::to_string(refused) + "' invalid for this umbrella '"
                           + uuids::to_string(u1) + "'"));
    }
    EXPECT_EQ(umbrella(u1).Pages.Current, p2);
}

TEST_F(ProfileStoreEdits, MovePageReordersWithinRange)
{
    const auto a = uuids::random_uuid(), b = uuids::random_uuid(), c = uuids::random_uuid(), d = uuids::random_uuid();
    struct Case {
        unsigned long from, to;
        bool moved;
        std::vector<uuids::uuid> result;
    };
    const Case cases[] = {
        {0, 2, true, {b, c, a, d}},
        {3, 0, true, {d, a, b, c}},
        {1, 1, true, {a, b, c, d}},
        {1, 4, false, {a, b, c, d}},
        {4, 0, false, {a, b, c, d}},
    };
    for (const auto &t : cases) {
        umbrella(u1).Pages.Pages = {a, b, c, d};
        EXPECT_EQ(store.move_page(u1, t.from, t.to), t.moved) << t.from << "->" << t.to;
        EXPECT_EQ(umbrella(u1).Pages.Pages, t.result) << t.from << "->" << t.to;
    }
}

// A manifest that cannot be written fails the edit; the old manifest stays readable on disk.
TEST_F(ProfileStoreEdits, FailedWritesAreReportedAndKeepTheStoredProfile)
{
    for (const char *suffix : {".bak"}) {
        SCOPED_TRACE(suffix);
        const auto before_umbrella = read_file(umbrella_manifest(u1));
        const auto before_page = read_file(page_manifest(p2));
        block(umbrella_manifest(u1), suffix);
        block(page_manifest(p2), suffix);

        EXPECT_FALSE(store.set_umbrella_name(u1, std::string("Lost ") + suffix));
        EXPECT_TRUE(logs.has(0, "Profiles", "Failed to export umbrella '" + uuids::to_string(u1) + "'"));
        EXPECT_EQ(umbrella(u1).Name, std::string("Lost ") + suffix); // memory keeps the change
        EXPECT_FALSE(store.set_profile_name(p2, "Lost page"));
        EXPECT_TRUE(logs.has(0, "Profiles", "Failed to export profile '" + uuids::to_string(p2) + "'"));

        EXPECT_EQ(read_file(umbrella_manifest(u1)), before_umbrella);
        EXPECT_EQ(read_file(page_manifest(p2)), before_page);
        const auto stored = reload(u1);
        EXPECT_EQ(stored.Name, "Profile D1");
        EXPECT_EQ(stored.Pages.Pages, (std::vector{p1, p2}));
        EXPECT_TRUE(stored.Pages.profiles.contains(p2));

        fs::remove_all(umbrella_manifest(u1).string() + suffix);
        fs::remove_all(page_manifest(p2).string() + suffix);
        umbrella(u1).Name = "Profile D1";
    }
}

TEST_F(ProfileStoreEdits, IconIsCopiedFirstAndTheOldOneDeletedAfterwards)
{
    const fs::path old_icon = page(p1).Icon;
    ASSERT_TRUE(fs::exists(old_icon));

    EXPECT_TRUE(store.set_profile_icon(p1, source_image));
    const fs::path icon = page(p1).Icon;
    EXPECT_EQ(icon.parent_path(), page_folder(u1, p1) / "Images");
    EXPECT_EQ(icon.stem().string().size(), 27u);
    EXPECT_EQ(icon.extension(), ".png");
    EXPECT_EQ(read_file(icon), "PNG source");
    EXPECT_FALSE(fs::exists(old_icon));
    EXPECT_TRUE(fs::exists(source_image));
    EXPECT_EQ(read(page_manifest(p1))["Icon"], "Images/" + icon.filename().string());

    // An empty path clears the icon and deletes the file.
    EXPECT_TRUE(store.set_profile_icon(p1, {}));
    EXPECT_TRUE(page(p1).Icon.empty());
    EXPECT_FALSE(fs::exists(icon));
    EXPECT_EQ(read(page_manifest(p1))["Icon"], "");
}

TEST_F(ProfileStoreEdits, ImageSettersNeverLoseOrDeleteWhatTheyDoNotOwn)
{
    const std::string old_icon = page(p1).Icon;

    // A source that cannot be copied changes nothing.
    EXPECT_FALSE(store.set_profile_icon(p1, dir / "missing.png"));
    EXPECT_EQ(page(p1).Icon, old_icon);
    EXPECT_TRUE(fs::exists(old_icon));

    // When the manifest cannot be written, the file it still names stays.
    block(page_manifest(p1), ".bak");
    EXPECT_FALSE(store.set_profile_icon(p1, source_image));
    EXPECT_TRUE(fs::exists(old_icon));
    EXPECT_EQ(json::parse(read_file(page_manifest(p1)))["Icon"], "Images/icon.png");
    fs::remove_all(page_manifest(p1).string() + ".bak");

    // A reference outside the page's own image folder is replaced but never deleted.
    const fs::path precious = dir / "user" / "precious.png";
    write_file(precious, "mine");
    for (const std::string &outside : {precious.string(), (page_folder(u1, p1) / "Images" / ".." / ".." / ".." / ".." / ".." / "user" / "precious.png").string()}) {
        page(p1).Icon = outside;
        EXPECT_TRUE(store.set_profile_icon(p1, source_image));
        EXPECT_EQ(read_file(precious), "mine") << outside;
    }
    auto &keypad = page(p1).Controllers.at(Controller::Keypad);
    keypad.Background = precious.string();
    EXPECT_TRUE(store.set_controller_background_image(p1, Controller::Keypad, {}));
    EXPECT_TRUE(keypad.Background.empty());
    EXPECT_TRUE(fs::exists(precious));
}

TEST_F(ProfileStoreEdits, ControllerBackgroundOfAPage)
{
    auto &keypad = page(p1).Controllers.at(Controller::Keypad);
    const fs::path old_background = keypad.Background;
    EXPECT_TRUE(store.set_controller_background_image(p1, Controller::Keypad, source_image));
    EXPECT_EQ(fs::path(keypad.Background).parent_path(), page_folder(u1, p1) / "Images");
    EXPECT_FALSE(fs::exists(old_background));
    EXPECT_TRUE(fs::exists(keypad.Background));

    EXPECT_FALSE(store.set_controller_background_image(p1, Controller::Quil, source_image)); // no such controller
    EXPECT_TRUE(warned("Failed to find controller 'Quil' in profile '" + uuids::to_string(p1) + "'"));
}

TEST_F(ProfileStoreEdits, ProfileBackgroundsReplaceTheirOwnCopies)
{
    EXPECT_TRUE(store.set_controller_background_image0(u1, Controller::Encoder, source_image));
    const fs::path first = umbrella(u1).Backgrounds.at(Controller::Encoder);
    EXPECT_EQ(first.parent_path(), umbrella_folder(u1) / "Images");
    EXPECT_TRUE(fs::exists(first));

    EXPECT_TRUE(store.set_controller_background_image0(u1, Controller::Encoder, source_image));
    const fs::path second = umbrella(u1).Backgrounds.at(Controller::Encoder);
    EXPECT_NE(first, second);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(read_file(second), "PNG source");
    EXPECT_EQ(read(umbrella_manifest(u1))["Backgrounds"]["Encoder"], "Images/" + second.filename().string());

    EXPECT_TRUE(store.set_controller_background_image0(u1, Controller::Encoder, {}));
    EXPECT_FALSE(umbrella(u1).Backgrounds.contains(Controller::Encoder));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_FALSE(store.set_controller_background_image0(uuids::random_uuid(), Controller::Keypad, source_image));
}

} // namespace
