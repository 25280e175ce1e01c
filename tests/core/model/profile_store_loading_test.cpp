#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/model/dom/action_tree.h"
#include "core/model/dom/profile_folder.h"
#include "core/model/profiles/hw_device.h"
#include "core/model/profiles/integrity.h"
#include "core/model/profiles/model_info.h"
#include "core/model/profiles/profile_folders.h"
#include "core/model/profiles/storage.h"
#include "core/base/util/path_checks.h"
#include "core/base/util/temp_paths.h"
#include "import_support.h"
#include "profile_store_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tcv::profiles::Storage;

// Plug-in "com.example" provides every "com.example." type; nothing else has an origin.
Storage::origin_resolver_t test_resolver()
{
    return [](const std::string &type) -> std::optional<tcv::dom::ActionOrigin> {
        if (type.starts_with("com.example."))
            return tcv::dom::ActionOrigin{"com.example", "Example", "1.2"};
        return std::nullopt;
    };
}

tcv::dom::Action action_with_id(const std::string &type, const uuids::uuid &id)
{
    auto action = storetest::make_action(type);
    action.ActionID = id;
    return action;
}

tcv::dom::Controller &keypad(tcv::dom::Profile &page)
{
    return page.Controllers.at(tcv::Controller::Keypad);
}

const tcv::dom::Controller &keypad(const tcv::dom::Profile &page)
{
    return page.Controllers.at(tcv::Controller::Keypad);
}

// Manifests the test writes are indented; the store writes them compact.
bool rewritten(const fs::path &manifest)
{
    const auto text = testsupport::read_file(manifest);
    return !text.empty() && text.find('\n') == std::string::npos;
}

class ProfileLoading : public testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path root = dir / "root";
    Storage store{storetest::test_factory(), test_resolver()};
    storetest::Logs logs;

    void SetUp() override
    {
        fs::create_directories(root);
        tcv::temp_folder_override = dir / "tmp";
    }
    void TearDown() override { tcv::temp_folder_override.clear(); }

    // A profile with its pages (and a default page unless told otherwise), nothing written yet.
    tcv::dom::Umbrella make_profile(const std::string &model, const std::string &device_id, int pages = 1,
                                    bool default_page = true)
    {
        tcv::dom::Umbrella u;
        u.UUID = uuids::random_uuid();
        u.Name = "Profile of " + device_id;
        u.Device = {model, device_id};
        u.folder = root / (uuids::to_upper_string(u.UUID) + ".taProfile");
        for (int i = 0; i < pages + (default_page ? 1 : 0); ++i) {
            auto page = tcv::profiles::make_empty_page(model);
            page.folder = page_folder(u, page.UUID);
            if (i < pages)
                u.Pages.Pages.push_back(page.UUID);
            else
                u.Pages.Default = page.UUID;
            u.Pages.profiles.emplace(page.UUID, std::move(page));
        }
        u.Pages.Current = u.Pages.Pages.front();
        return u;
    }

    static fs::path page_folder(const tcv::dom::Umbrella &u, const uuids::uuid &page)
    {
        return u.folder / "Profiles" / uuids::to_upper_string(page);
    }

    static tcv::dom::Profile &page(tcv::dom::Umbrella &u, std::size_t index = 0)
    {
        return u.Pages.profiles.at(u.Pages.Pages.at(index));
    }

    // A folder page below the page, opened by a folder action at Keypad 4,2.
    static tcv::dom::Profile &add_folder(tcv::dom::Umbrella &u, tcv::dom::Profile &parent)
    {
        auto folder = tcv::profiles::make_empty_page(u.Device.Model);
        folder.parent = parent.UUID;
        folder.folder = page_folder(u, folder.UUID);
        keypad(parent).Actions[{4, 2}] = storetest::folder_action(folder.UUID);
        const auto id = folder.UUID;
        return parent.children.emplace(id, std::move(folder)).first->second;
    }

    // Writes every manifest, indented.
    static void write(const tcv::dom::Umbrella &u) { storetest::write_readable(u); }

    bool loaded_with_root()
    {
        return store.set_profiles_folder(root) && store.load_all();
    }

    using problem = std::pair<int, std::string>;

    // The store's errors (level 0) and warnings (level 1) since the last take.
    std::vector<problem> problems()
    {
        std::vector<problem> out;
        for (const auto &e : logs.take())
            if (e.level <= 1 && e.module == "Profiles")
                out.emplace_back(e.level, e.message);
        return out;
    }

    // The messages of the store's errors since the last take.
    std::vector<std::string> errors()
    {
        std::vector<std::string> out;
        for (const auto &[level, message] : problems())
            if (level == 0)
                out.push_back(message);
        return out;
    }
};

// ---- hardware device ids ------------------------------------------------------------------------

TEST(HardwareDeviceRecord, IdentityText)
{
    tcv::hw::device empty;
    EXPECT_EQ(empty.id, "@(0)[]");
    EXPECT_EQ(empty, tcv::hw::device());

    struct Case {
        std::uint32_t kind;
        std::optional<std::string> serial;
        std::optional<tcv::hw::usb_id_t> usb;
        std::string expected;
    };
    const Case cases[] = {
        {1, "A1B2C3", tcv::hw::usb_id_t{23100, 96, 1, 2, 0}, "@(1)[23100/96/A1B2C3]"},
        {1, std::nullopt, tcv::hw::usb_id_t{23100, 96}, "@(1)[23100/96/]"},
        {128, "S", std::nullopt, "@(128)[0/0/S]"},
        {256, "X", tcv::hw::usb_id_t{1, 2}, "@(256)[1/2/X]"},
        {64, std::nullopt, tcv::hw::usb_id_t{3, 4}, "@(64)[3/4/]"},
        {2, "ABC123", std::nullopt, "@(2)[ABC123]"},
        {8, "client", std::nullopt, "@(8)[client]"},
        {32, "vd", tcv::hw::usb_id_t{1, 2}, "@(32)[vd]"},
        {16, "ignored", std::nullopt, "@(16)[]"},
    };
    for (const auto &c : cases) {
        tcv::hw::device d;
        d.kind = c.kind;
        d.model = "model";
        if (c.serial)
            d.identifiers[tcv::hw::ID_SERIAL] = *c.serial;
        if (c.usb)
            d.identifiers[tcv::hw::ID_USB] = *c.usb;
        d.describe();
        EXPECT_EQ(d.id, c.expected);
    }

    // A serial of another alternative reads as empty; records with equal ids are equal.
    tcv::hw::device a, b;
    a.kind = b.kind = 2;
    a.identifiers[tcv::hw::ID_SERIAL] = std::int64_t{5};
    b.model = "other";
    a.describe();
    b.describe();
    EXPECT_EQ(a.id, "@(2)[]");
    EXPECT_EQ(a, b);
}

// ---- repairs --------------------------------------------------------------------------------

TEST(ProfileIntegrity, PeripheralDeviceIdsTakeTheLightingForm)
{
    struct Case {
        std::string model;
        std::string id;
        std::string expected;
    };
    const Case cases[] = {
        {"Dravill R6 Keyboard", "@(1)[ABC123]", "@(2)[ABC123]"},
        {"Dravill R6 Keyboard", "@(2)[ABC123]", "@(2)[ABC123]"},
        {"Dravill R6 Keyboard", "@(2)XYZ", "@(2)XYZ"},
        {"Dravill R6 Keyboard", "some/ABC123]", "@(2)[ABC123]"},
        {"Dravill R6 Keyboard", "@(1)[a/b]", "@(2)[b]"},
        {"Dravill R6 Keyboard", "@(1)[]", "@(1)[]"},
        {"Dravill R6 Keyboard", "ABC123", "ABC123"},
        {"Dravill R4 Keyboard", "@(256)[1/2/S]", "@(2)[S]"},
        {"Dravill Morvik", "x[S]tail]", "@(2)[S]tail]"},
        {"31VLS4401", "@(1)[ABC123]", "@(1)[ABC123]"},
        {"DRAVILL_FENNICK_KBD", "@(1)[ABC123]", "@(1)[ABC123]"},
    };
    for (const auto &c : cases) {
        tcv::dom::Umbrella u;
        u.Device = {c.model, c.id};
        const auto result = tcv::profiles::restore_profile_integrity(u);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(u.Device.UUID, c.expected) << c.model << " " << c.id;
        EXPECT_EQ(result.changed, c.expected != c.id) << c.model << " " << c.id;
    }
}

TEST(ProfileIntegrity, FillsIdentityAndCompletesPagesWithoutCountingIt)
{
    tcv::dom::Umbrella u;
    auto page = tcv::profiles::make_empty_page("31VKM4401"); // Keypad only
    auto folder = tcv::profiles::make_empty_page("31VKM4401");
    folder.Controllers.clear();
    folder.parent = page.UUID;
    page.children.emplace(folder.UUID, folder);
    keypad(page).Actions[{0, 0}] = action_with_id("", {}); // no type: keeps its nil id
    u.Pages.Pages = {page.UUID};
    u.Pages.profiles.emplace(page.UUID, page);

    auto result = tcv::profiles::restore_profile_integrity(u);
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.changed);
    EXPECT_TRUE(result.error.empty());
    EXPECT_EQ(u.Device.UUID, "@(0)[]");
    EXPECT_EQ(u.Device.Model, "31VKM4401");
    const auto &stored = u.Pages.profiles.at(page.UUID);
    EXPECT_TRUE(keypad(u.Pages.profiles.at(page.UUID)).Actions.at({0, 0}).ActionID.is_nil());
    ASSERT_EQ(stored.children.at(folder.UUID).Controllers.size(), 1u);
    EXPECT_EQ(stored.children.at(folder.UUID).Controllers.begin()->second.Type, tcv::Controller::Keypad);

    // An empty background entry is dropped, and that counts.
    u.Backgrounds[tcv::Controller::Keypad] = "";
    u.Backgrounds[tcv::Controller::Encoder] = "/images/bg.png";
    result = tcv::profiles::restore_profile_integrity(u);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(u.Backgrounds.size(), 1u);
    EXPECT_TRUE(u.Backgrounds.contains(tcv::Controller::Encoder));
}

TEST(ProfileIntegrity, DuplicateRepairKeepsTheFirstHolderOfAnId)
{
    const auto shared = uuids::random_uuid(), stored = uuids::random_uuid();
    tcv::dom::Umbrella u;
    auto page = tcv::profiles::make_empty_page("31VKM4401");
    auto &actions = keypad(page).Actions;
    actions[{0, 0}] = action_with_id("com.example.a", shared);
    actions[{1, 0}] = action_with_id("com.example.b", shared);
    actions[{2, 0}] = action_with_id("com.example.c", stored);
    actions[{3, 0}] = action_with_id("", {});
    actions[{4, 0}] = action_with_id("", {});
    u.Pages.profiles.emplace(page.UUID, page);

    std::unordered_set<uuids::uuid> taken{stored};
    const auto result = tcv::profiles::patch_duplicate_action_unique_ids(u, taken);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.changed);

    const auto &after = keypad(u.Pages.profiles.at(page.UUID)).Actions;
    std::vector<uuids::uuid> ids;
    for (const auto &[position, action] : after)
        ids.push_back(action.ActionID);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), shared), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), stored), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), uuids::uuid()), 1); // one untyped action keeps nil
    EXPECT_EQ(std::set<uuids::uuid>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_TRUE(taken.contains(shared));
    EXPECT_TRUE(taken.contains(uuids::uuid()));
}

// ---- root folder ------------------------------------------------------------------------------

TEST_F(ProfileLoading, RootFolderIsCreatedReplacedOrReused)
{
    const fs::path fresh = dir / "fresh" / "Profiles";
    EXPECT_TRUE(store.set_profiles_folder(fresh));
    EXPECT_TRUE(fs::is_directory(fresh));
    EXPECT_EQ(store.root_folder, fresh);
    EXPECT_TRUE(logs.has(2, "Profiles", "Created new profiles directory: '" + fresh.string() + "'"));

    testsupport::write_file(dir / "plain", "a file where the folder goes");
    EXPECT_TRUE(store.set_profiles_folder(dir / "plain"));
    EXPECT_TRUE(fs::is_directory(dir / "plain"));

    EXPECT_TRUE(store.set_profiles_folder(root));
    EXPECT_TRUE(logs.has(2, "Profiles", "Using existing profiles directory: '" + root.string() + "'"));

    // A path that cannot become a folder keeps the previous root.
    testsupport::write_file(dir / "file", "x");
    logs.take();
    EXPECT_FALSE(store.set_profiles_folder(dir / "file" / "below"));
    EXPECT_EQ(store.root_folder, root);
    const auto entries = logs.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, 0);
    EXPECT_TRUE(entries[0].message.starts_with("Filesystem error at path '" + (dir / "file" / "below").string() +
                                               "': "))
        << entries[0].message;
}

TEST_F(ProfileLoading, ReplacingTheRootOfALoadedStoreEmptiesIt)
{
    write(make_profile("31VKM4401", "D1"));
    ASSERT_TRUE(loaded_with_root());
    ASSERT_EQ(store.device_map.size(), 1u);

    EXPECT_TRUE(store.set_profiles_folder(root)); // the same folder: kept
    EXPECT_EQ(store.device_map.size(), 1u);

    logs.take();
    EXPECT_TRUE(store.set_profiles_folder(dir / "other"));
    EXPECT_TRUE(store.device_map.empty());
    EXPECT_TRUE(logs.has(1, "Profiles", "Storage still contains data. Force unload to retain internal integrity"));
    EXPECT_EQ(tcv::profiles::list_profile_folders(root).size(), 1u); // nothing on disk changed
}

TEST_F(ProfileLoading, ProfileFoldersAreDirectoriesWithTheExtension)
{
    fs::create_directories(root / "a.taProfile");
    fs::create_directories(root / "B.TAPROFILE");
    fs::create_directories(root / "c.taPlugin");
    fs::create_directories(root / "d");
    testsupport::write_file(root / "e.taProfile", "file");
    fs::create_directory_symlink(root / "a.taProfile", root / "link.taProfile");

    struct Case {
        const char *name;
        bool expected;
    };
    for (const auto &c : {Case{"a.taProfile", true}, Case{"B.TAPROFILE", true}, Case{"link.taProfile", true},
                          Case{"c.taPlugin", false}, Case{"d", false}, Case{"e.taProfile", false},
                          Case{"missing.taProfile", false}})
        EXPECT_EQ(tcv::profiles::is_profile_folder(root / c.name), c.expected) << c.name;

    auto listed = tcv::profiles::list_profile_folders(root);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<fs::path>{root / "B.TAPROFILE", root / "a.taProfile", root / "link.taProfile"}));
    EXPECT_TRUE(tcv::profiles::list_profile_folders(dir / "missing").empty());
}

// ---- loading --------------------------------------------------------------------------------

TEST_F(ProfileLoading, LoadAllRefusesWithoutRootAndWhenLoaded)
{
    EXPECT_FALSE(store.load_all());
    EXPECT_TRUE(logs.take().empty());

    write(make_profile("31VKM4401", "D1"));
    ASSERT_TRUE(loaded_with_root());
    logs.take();
    EXPECT_FALSE(store.load_all());
    EXPECT_TRUE(logs.has(1, "Profiles", "Storage already loaded. Partial reload is not supported."));

    const auto before = importtest::snapshot(root);
    store.unload_all();
    EXPECT_TRUE(store.device_map.empty());
    EXPECT_EQ(importtest::snapshot(root), before);
    EXPECT_TRUE(store.load_all());
    EXPECT_EQ(store.device_map.size(), 1u);
}

TEST_F(ProfileLoading, BrokenFoldersAreSkippedAndKept)
{
    const auto a = make_profile("31VKM4401", "D1");
    const auto b = make_profile("31VLS4401", "D2");
    write(a);
    write(b);
    testsupport::write_file(root / (uuids::to_upper_string(uuids::random_uuid()) + ".taProfile") / "manifest.json",
                            "{ not json");
    const fs::path unnamed = root / "Studio.taProfile";
    testsupport::write_file(unnamed / "manifest.json", R"({"Version": "3.0"})");
    const fs::path unknown_version = root / (uuids::to_upper_string(uuids::random_uuid()) + ".taProfile");
    testsupport::write_file(unknown_version / "manifest.json", R"({"Version": "9.0"})");
    fs::create_directories(root / (uuids::to_upper_string(uuids::random_uuid()) + ".taProfile"));
    testsupport::write_file(root / "notes.taProfile", "a plain file");
    const auto before = importtest::snapshot(root);

    ASSERT_TRUE(store.set_profiles_folder(root));
    const auto loaded = store.load_all();
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(loaded.complete());
    auto failed = loaded.failed;
    std::sort(failed.begin(), failed.end());
    auto broken = tcv::profiles::list_profile_folders(root);
    std::erase_if(broken, [&](const fs::path &p) { return p == a.folder || p == b.folder; });
    std::sort(broken.begin(), broken.end());
    EXPECT_EQ(failed, broken);
    EXPECT_TRUE(loaded.incomplete.empty());
    EXPECT_NE(store.find_umbrella_record(a.UUID), nullptr);
    EXPECT_NE(store.find_umbrella_record(b.UUID), nullptr);
    EXPECT_EQ(store.device_map.size(), 2u);

    const auto messages = errors();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string &m) {
                                return m.starts_with("Error loading profile '") &&
                                       m.ends_with("': 'failed to read profile from disk'");
                            }),
              4)
        << testing::PrintToString(messages);
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Error loading profile '" + unnamed.string() + "': 'failed to read profile from disk'"),
              messages.end());

    // Nothing was repaired, so nothing on disk changed: the broken folders are all still there.
    EXPECT_EQ(importtest::snapshot(root), before);
}

TEST_F(ProfileLoading, SoundProfileIsAttachedWithoutWriting)
{
    // A Keypad-only page of a model that also has an Encoder: completed in memory, not on disk.
    auto u = make_profile("31VLS4401", "D1", 2);
    page(u).Controllers.erase(tcv::Controller::Encoder);
    keypad(page(u)).Actions[{0, 0}] = storetest::make_action("com.other.plain");
    auto origin_known = storetest::make_action("com.example.known");
    origin_known.Plugin = tcv::dom::ActionOrigin{"com.example", "Example", "1.0"};
    keypad(page(u, 1)).Actions[{1, 1}] = origin_known;
    add_folder(u, page(u, 1));
    write(u);
    const auto before = importtest::snapshot(root);

    EXPECT_EQ(store.set_profiles_folder(root) ? store.load_and_attach(u.folder) : uuids::uuid(), u.UUID);
    EXPECT_EQ(importtest::snapshot(root), before);

    const auto &device = store.device_map.at("D1");
    EXPECT_EQ(device.id, "D1");
    EXPECT_EQ(device.model, "31VLS4401");
    ASSERT_TRUE(device.folder_template && device.page_template);
    const auto &stored = device.umbrellas.at(u.UUID);
    for (const auto &[id, p] : stored.Pages.profiles)
        tcv::profiles::visit_profile_tree(p, [](const tcv::dom::Profile &each) {
            EXPECT_TRUE(each.Controllers.contains(tcv::Controller::Keypad));
            EXPECT_TRUE(each.Controllers.contains(tcv::Controller::Encoder));
        });
    // The stored origin stays as it was.
    EXPECT_EQ(keypad(stored.Pages.profiles.at(u.Pages.Pages[1])).Actions.at({1, 1}).Plugin->Version, "1.0");
}

TEST_F(ProfileLoading, RepairsAreWrittenBack)
{
    auto u = make_profile("31VKM4401", "D1");
    auto missing_id = storetest::make_action("com.other.noid");
    missing_id.ActionID = {};
    keypad(page(u)).Actions[{0, 0}] = missing_id;
    keypad(page(u)).Actions[{1, 0}] = storetest::make_action("com.example.needs_origin");
    u.Backgrounds[tcv::Controller::Keypad] = "";
    write(u);
    const fs::path page_manifest = page_folder(u, page(u).UUID) / "manifest.json";
    const fs::path default_manifest = page_folder(u, u.Pages.Default) / "manifest.json";

    ASSERT_TRUE(store.set_profiles_folder(root));
    ASSERT_EQ(store.load_and_attach(u.folder), u.UUID);

    auto &stored = *store.find_umbrella_record(u.UUID);
    const auto &actions = keypad(stored.Pages.profiles.at(page(u).UUID)).Actions;
    const auto new_id = actions.at({0, 0}).ActionID;
    EXPECT_FALSE(new_id.is_nil());
    ASSERT_TRUE(actions.at({1, 0}).Plugin);
    EXPECT_EQ(actions.at({1, 0}).Plugin->UUID, "com.example");
    EXPECT_FALSE(actions.at({0, 0}).Plugin);
    EXPECT_TRUE(stored.Backgrounds.empty());

    // Every page and the profile are written again; the store reads back what it holds.
    EXPECT_TRUE(rewritten(page_manifest));
    EXPECT_TRUE(rewritten(default_manifest));
    EXPECT_TRUE(rewritten(u.folder / "manifest.json"));
    const auto reread = tcv::import_umbrella(u.folder);
    ASSERT_TRUE(reread);
    const auto &reread_actions = keypad(reread->Pages.profiles.at(page(u).UUID)).Actions;
    EXPECT_EQ(reread_actions.at({0, 0}).ActionID, new_id);
    EXPECT_EQ(reread_actions.at({1, 0}).Plugin->Name, "Example");
    EXPECT_TRUE(reread->Backgrounds.empty());
}

TEST_F(ProfileLoading, ActionIdsBecomeUniqueOverTheStore)
{
    const auto stored_id = uuids::random_uuid(), shared = uuids::random_uuid();
    auto first = make_profile("31VKM4401", "D1");
    keypad(page(first)).Actions[{0, 0}] = action_with_id("com.other.a", stored_id);
    write(first);

    // The second profile repeats the stored id and holds one id twice; its folder page repeats
    // the stored id and has an action without id: folder pages are left as they are.
    auto second = make_profile("31VKM4401", "D2");
    auto &actions = keypad(page(second)).Actions;
    actions[{0, 0}] = action_with_id("com.other.b", stored_id);
    actions[{1, 0}] = action_with_id("com.other.c", shared);
    actions[{2, 0}] = action_with_id("com.other.d", shared);
    auto &folder = add_folder(second, page(second));
    keypad(folder).Actions[{0, 0}] = action_with_id("com.example.e", stored_id);
    keypad(folder).Actions[{1, 0}] = action_with_id("com.example.f", {});
    const auto folder_uuid = folder.UUID;
    write(second);

    ASSERT_TRUE(store.set_profiles_folder(root));
    ASSERT_EQ(store.load_and_attach(first.folder), first.UUID);
    ASSERT_EQ(store.load_and_attach(second.folder), second.UUID);

    EXPECT_EQ(keypad(*store.locate_page(page(first).UUID).page).Actions.at({0, 0}).ActionID, stored_id);
    const auto &after = keypad(*store.locate_page(page(second).UUID).page).Actions;
    EXPECT_NE(after.at({0, 0}).ActionID, stored_id);
    EXPECT_EQ((after.at({1, 0}).ActionID == shared) + (after.at({2, 0}).ActionID == shared), 1);
    EXPECT_NE(after.at({1, 0}).ActionID, after.at({2, 0}).ActionID);

    const auto &in_folder = keypad(*store.locate_page(folder_uuid).page).Actions;
    EXPECT_EQ(in_folder.at({0, 0}).ActionID, stored_id);
    EXPECT_TRUE(in_folder.at({1, 0}).ActionID.is_nil());
    EXPECT_FALSE(in_folder.at({1, 0}).Plugin);

    const auto ids = store.collect_all_action_unique_ids();
    EXPECT_TRUE(ids.contains(stored_id));
    EXPECT_TRUE(ids.contains(shared));
    EXPECT_TRUE(ids.contains(after.at({0, 0}).ActionID));
}

TEST_F(ProfileLoading, LoadAllKeepsActionIdsUniqueAcrossProfiles)
{
    // One id on a container child of one profile and on a plain action of another, and one on
    // plain actions of both: whichever profile loads second gets fresh ids for them.
    const auto in_container = uuids::random_uuid(), plain = uuids::random_uuid();
    auto a = make_profile("31VKM4401", "D1");
    auto multi = storetest::make_action("com.other.multi");
    multi.Actions = {action_with_id("com.other.child", in_container)};
    keypad(page(a)).Actions[{0, 0}] = multi;
    keypad(page(a)).Actions[{1, 0}] = action_with_id("com.other.a", plain);
    write(a);
    auto b = make_profile("31VKM4401", "D2");
    keypad(page(b)).Actions[{0, 0}] = action_with_id("com.other.b", in_container);
    keypad(page(b)).Actions[{1, 0}] = action_with_id("com.other.b", plain);
    write(b);

    ASSERT_TRUE(loaded_with_root());
    std::vector<uuids::uuid> ids;
    store.visit_actions({std::nullopt, std::nullopt, std::nullopt, true, true},
                        [&](const tcv::Address &, const tcv::dom::Action &action) { ids.push_back(action.ActionID); });
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(std::set<uuids::uuid>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), in_container), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), plain), 1);
}

TEST_F(ProfileLoading, PeripheralProfileMovesToItsLightingDeviceId)
{
    auto u = make_profile("Dravill R6 Keyboard", "@(1)[ABC123]", 1, false);
    write(u);
    ASSERT_TRUE(loaded_with_root());
    ASSERT_TRUE(store.device_map.contains("@(2)[ABC123]"));
    EXPECT_FALSE(store.device_map.contains("@(1)[ABC123]"));
    EXPECT_TRUE(rewritten(u.folder / "manifest.json"));
    EXPECT_EQ(tcv::import_umbrella(u.folder)->Device.UUID, "@(2)[ABC123]");
}

TEST_F(ProfileLoading, ProfileWithoutDeviceGetsTheEmptyDeviceIdWithoutWriting)
{
    auto u = make_profile("", "");
    write(u);
    const auto before = importtest::snapshot(root);
    ASSERT_TRUE(loaded_with_root());
    ASSERT_TRUE(store.device_map.contains("@(0)[]"));
    EXPECT_EQ(store.device_map.at("@(0)[]").model, "31VKM4401");
    EXPECT_EQ(importtest::snapshot(root), before);
}

TEST_F(ProfileLoading, DeviceRecordComesWithItsFirstProfile)
{
    const auto first = make_profile("31VLS4401", "D1", 1, false);
    write(first);
    auto second = make_profile("Dravill R4 Keyboard", "D1", 1, false); // same device, other model
    write(second);

    ASSERT_TRUE(store.set_profiles_folder(root));
    ASSERT_EQ(store.load_and_attach(first.folder), first.UUID);
    ASSERT_EQ(store.load_and_attach(second.folder), second.UUID);
    ASSERT_EQ(store.device_map.size(), 1u);
    const auto &device = store.device_map.at("D1");
    EXPECT_EQ(device.model, "31VLS4401");
    EXPECT_EQ(device.umbrellas.size(), 2u);
}

TEST_F(ProfileLoading, DefaultPageIsAddedWhereTheModelHasPages)
{
    struct Case {
        const char *model;
        bool gets_default;
    };
    for (const auto &c : {Case{"31VLS4401", true}, Case{"Dravill R4 Keyboard", false}, Case{"Fake/Storage", false}}) {
        SCOPED_TRACE(c.model);
        const auto u = make_profile(c.model, std::string("dev-") + c.model, 1, false);
        write(u);
        ASSERT_TRUE(store.set_profiles_folder(root));
        ASSERT_EQ(store.load_and_attach(u.folder), u.UUID);

        const auto &stored = *store.find_umbrella_record(u.UUID);
        EXPECT_EQ(stored.Pages.Default.is_nil(), !c.gets_default);
        EXPECT_EQ(stored.Pages.Pages, u.Pages.Pages);
        if (!c.gets_default) {
            EXPECT_EQ(stored.Pages.profiles.size(), 1u);
            continue;
        }
        ASSERT_EQ(stored.Pages.profiles.size(), 2u);
        const auto &added = stored.Pages.profiles.at(stored.Pages.Default);
        EXPECT_EQ(added.folder, page_folder(u, added.UUID));
        EXPECT_TRUE(added.Controllers.contains(tcv::Controller::Encoder));

        // A fresh read finds the same default page.
        const auto reread = tcv::import_umbrella(u.folder);
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->Pages.Default, stored.Pages.Default);
        EXPECT_TRUE(reread->Pages.profiles.contains(stored.Pages.Default));
    }
}

TEST_F(ProfileLoading, ProfileStaysAttachedWhenItsDefaultPageCannotBeMade)
{
    // A device record without a page template cannot give a default page.
    ASSERT_TRUE(store.set_profiles_folder(root));
    auto &device = store.device_map["D1"];
    device = store.make_device_record("31VKM4401");
    device.id = "D1";
    device.page_template.reset();
    const auto u = make_profile("31VKM4401", "D1", 1, false);
    write(u);
    logs.take();

    EXPECT_TRUE(store.load_and_attach(u.folder).is_nil());
    EXPECT_EQ(problems(), (std::vector<problem>{{1, "Failed to create default page"},
                                                {0, "Error loading profile '" + u.folder.string() +
                                                        "': 'failed to create missing default page'"}}));
    ASSERT_NE(store.find_umbrella_record(u.UUID), nullptr);
    EXPECT_TRUE(store.find_umbrella_record(u.UUID)->Pages.Default.is_nil());
}

TEST_F(ProfileLoading, SecondFolderOfAProfileIsRefused)
{
    const auto u = make_profile("31VKM4401", "D1");
    write(u);
    const fs::path twin = root / (uuids::to_string(u.UUID) + ".taProfile");
    fs::copy(u.folder, twin, fs::copy_options::recursive);
    const auto before = importtest::snapshot(root);

    ASSERT_TRUE(loaded_with_root());
    EXPECT_EQ(store.device_map.at("D1").umbrellas.size(), 1u);
    const auto messages = errors();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].ends_with("': 'integrity protection (uuid already exists in tree)'")) << messages[0];
    EXPECT_EQ(importtest::snapshot(root), before);
}

TEST_F(ProfileLoading, PageThatFailsToReadKeepsItsFolder)
{
    auto u = make_profile("31VKM4401", "D1", 2);
    auto missing_id = storetest::make_action("com.other.noid");
    missing_id.ActionID = {};
    keypad(page(u)).Actions[{0, 0}] = missing_id; // forces a write-back
    auto &folder = add_folder(u, page(u, 1));
    const fs::path folder_dir = folder.folder;
    write(u);
    const fs::path broken = page_folder(u, page(u, 1).UUID);
    testsupport::write_file(broken / "manifest.json", "{ broken");
    fs::remove(broken / "manifest.json.bak");
    const auto broken_before = importtest::snapshot(broken);
    const auto folder_before = importtest::snapshot(folder_dir);

    ASSERT_TRUE(store.set_profiles_folder(root));
    const auto loaded = store.load_all();
    EXPECT_TRUE(loaded.failed.empty());
    EXPECT_EQ(loaded.incomplete, std::vector<fs::path>{u.folder});
    EXPECT_FALSE(loaded.complete());
    ASSERT_NE(store.find_umbrella_record(u.UUID), nullptr);
    EXPECT_EQ(importtest::snapshot(broken), broken_before);
    EXPECT_EQ(importtest::snapshot(folder_dir), folder_before);
}

TEST_F(ProfileLoading, ProfileWhoseOrphanedPageIsSetAsideIsIncompleteOnce)
{
    auto u = make_profile("31VKM4401", "D1", 2);
    const fs::path orphan = page_folder(u, u.Pages.Pages.back());
    u.Pages.Pages.pop_back(); // written, but no longer listed
    write(u);

    ASSERT_TRUE(store.set_profiles_folder(root));
    const auto loaded = store.load_all();
    EXPECT_TRUE(loaded.failed.empty());
    EXPECT_EQ(loaded.incomplete, std::vector<fs::path>{u.folder});
    EXPECT_FALSE(fs::exists(orphan));

    // Set aside, it is no longer the profile's: the next load is complete.
    Storage again{storetest::test_factory(), test_resolver()};
    ASSERT_TRUE(again.set_profiles_folder(root));
    EXPECT_TRUE(again.load_all().complete());
}

// ---- older formats ----------------------------------------------------------------------------

class LegacyProfileLoading : public ProfileLoading, public testing::WithParamInterface<importtest::Format> {
protected:
    // The sample written in the format, under its uuid in lower case, without its orphan page
    // (which reading sets aside) and, unless asked for, without the folder that only an action
    // inside a container opens.
    fs::path write_legacy_sample(bool with_container_folder = false)
    {
        const fs::path written = importtest::write_sample(root, GetParam());
        const fs::path folder = root / (uuids::to_string(importtest::Sample::profile) + ".taProfile");
        fs::rename(written, folder);
        fs::remove_all(importtest::sample_page_folder(folder, GetParam(), importtest::Sample::orphan));
        if (!with_container_folder)
            fs::remove_all(importtest::sample_page_folder(folder, GetParam(), importtest::Sample::folder_g));
        return folder;
    }

    // Converted images get fresh names: only their extensions are compared.
    static json shape(const tcv::dom::Umbrella &u) { return without_image_names(importtest::shape(u)); }

    static json expected_shape(bool with_container_folder = false)
    {
        auto shape = importtest::expected_sample_shape();
        shape["page records"] = 3; // the catalogue's fallback model has pages: a default page is added
        if (!with_container_folder) {
            auto &page2 = shape["pages"][1];
            page2["folders"] = 0;
            page2["actions"]["1:0,0"]["children"][0]["children"][1]["opens"] = "missing";
        }
        return without_image_names(shape);
    }

    static json without_image_names(json value)
    {
        if (value.is_object()) {
            for (auto &[key, member] : value.items())
                if (key == "images")
                    for (auto &image : member)
                        image = fs::path(image.get<std::string>()).extension().string();
                else
                    member = without_image_names(member);
        } else if (value.is_array()) {
            for (auto &member : value)
                member = without_image_names(member);
        }
        return value;
    }

    static std::vector<fs::path> images_of(const tcv::dom::Umbrella &u)
    {
        std::vector<fs::path> images;
        for (const auto &[id, p] : u.Pages.profiles)
            tcv::profiles::visit_profile_tree(p, [&](const tcv::dom::Profile &each) {
                auto &page = const_cast<tcv::dom::Profile &>(each);
                tcv::visit_page_actions(page, [&](tcv::dom::Action &action) {
                    for (const auto &state : action.States)
                        if (!state.Image.empty())
                            images.emplace_back(state.Image);
                    return false;
                });
            });
        return images;
    }
};

TEST_P(LegacyProfileLoading, ConvertedIntoACurrentFolderNamedByItsUuid)
{
    const fs::path old_folder = write_legacy_sample();
    const auto original = importtest::snapshot(old_folder);
    const auto uuid = importtest::Sample::profile;
    const fs::path new_folder = root / (uuids::to_upper_string(uuid) + ".taProfile");

    ASSERT_TRUE(loaded_with_root());
    const auto *stored = store.find_umbrella_record(uuid);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(logs.has(2, "Profiles", "Convert profile to new version (" + uuids::to_string(uuid) + ")"));
    EXPECT_FALSE(stored->needs_conversion);
    EXPECT_EQ(stored->folder, new_folder);
    EXPECT_EQ(shape(*stored), expected_shape());
    for (const auto &image : images_of(*stored))
        EXPECT_TRUE(tcv::is_strictly_inside(image, new_folder)) << image;

    // The root holds only the converted folder; the previous one was moved whole into the
    // temporary folder.
    EXPECT_EQ(tcv::profiles::list_profile_folders(root), std::vector<fs::path>{new_folder});
    EXPECT_EQ(json::parse(testsupport::read_file(new_folder / "manifest.json")).value("Version", ""), "3.0");
    std::vector<fs::path> backups;
    for (const auto &entry : fs::recursive_directory_iterator(dir / "tmp"))
        if (entry.path().filename() == old_folder.filename())
            backups.push_back(entry.path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(importtest::snapshot(backups[0]), original);

    // The next start reads the converted folder as it is.
    Storage again{storetest::test_factory(), test_resolver()};
    logs.take();
    const auto converted = importtest::snapshot(root);
    ASSERT_TRUE(again.set_profiles_folder(root) && again.load_all());
    ASSERT_NE(again.find_umbrella_record(uuid), nullptr);
    EXPECT_EQ(shape(*again.find_umbrella_record(uuid)), expected_shape());
    EXPECT_TRUE(problems().empty());
    EXPECT_EQ(importtest::snapshot(root), converted);
}

TEST_P(LegacyProfileLoading, FolderOpenedFromAContainerSurvivesConversion)
{
    write_legacy_sample(true);
    ASSERT_TRUE(loaded_with_root());
    const auto *stored = store.find_umbrella_record(importtest::Sample::profile);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(shape(*stored), expected_shape(true));
    const auto g = store.locate_page(importtest::Sample::folder_g);
    ASSERT_TRUE(g);
    EXPECT_TRUE(fs::exists(g.page->folder / "manifest.json"));
}

TEST_P(LegacyProfileLoading, FailedConversionPutsThePreviousFolderBack)
{
    const fs::path old_folder = write_legacy_sample();
    const auto original = importtest::snapshot(old_folder);
    // A folder that fails to load on its own holds the converted folder's name.
    const fs::path blocker = root / (uuids::to_upper_string(importtest::Sample::profile) + ".taProfile");
    testsupport::write_file(blocker / "manifest.json", "{ broken");
    testsupport::write_file(blocker / "Profiles" / "keep.txt", "user data");
    const auto blocker_before = importtest::snapshot(blocker);

    ASSERT_TRUE(loaded_with_root());
    EXPECT_TRUE(store.device_map.empty());
    EXPECT_EQ(importtest::snapshot(old_folder), original);
    EXPECT_EQ(importtest::snapshot(blocker), blocker_before);
    const auto entries = logs.take();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto &e) {
        return e.module == "Profiles" && e.message == "Failed to move reexported umbrella into profiles folder";
    }));
    std::vector<std::string> messages;
    for (const auto &e : entries)
        messages.push_back(e.message);
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Error loading profile '" + old_folder.string() + "': 'failed to migrate legacy profile'"),
              messages.end())
        << testing::PrintToString(messages);
}

INSTANTIATE_TEST_SUITE_P(Formats, LegacyProfileLoading,
                         testing::Values(importtest::Format::v10, importtest::Format::v20),
                         [](const auto &info) { return info.param == importtest::Format::v10 ? "v10" : "v20"; });

} // namespace
