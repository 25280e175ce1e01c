// The reader of format 1.0: page order from next-page actions, folders, profile keys and the
// conversion of each page's actions.
#include <gtest/gtest.h>

#include "core/model/dom/page_import_v1.h"
#include "core/model/dom/profile_folder.h"
#include "import_support.h"

using namespace importtest;
namespace pvt = tcv::dom::profile::v10::pvt;

namespace {

const uuids::uuid A = id("aaaaaaaa-0000-4000-8000-000000000001");
const uuids::uuid B = id("bbbbbbbb-0000-4000-8000-000000000002");
const uuids::uuid F = id("ffffffff-0000-4000-8000-000000000005");
const uuids::uuid G = id("99999999-0000-4000-8000-000000000007");

struct V10Profile {
    explicit V10Profile(const fs::path &root) : folder(root / (upper(Sample::profile) + ".taProfile")) {}

    void first(const json &actions, const json &keys = json::object())
    {
        json m{{"Version", "1.0"}, {"Actions", actions}};
        m.update(keys);
        write_json(folder / "manifest.json", m);
    }

    fs::path page(const uuids::uuid &u, const json &actions)
    {
        const fs::path dir = folder / "Profiles" / (upper(u) + ".taProfile");
        write_json(dir / "manifest.json", {{"Actions", actions}});
        return dir;
    }

    fs::path folder;
};

json next_page(const json &target)
{
    return {{"UUID", "com.orvane.tactiva.page.next"}, {"Settings", {{"ProfileUUID", target}}}};
}

json next_page(const uuids::uuid &target)
{
    return next_page(json(uuids::to_string(target)));
}

const tcv::dom::Controller &keypad(const tcv::dom::Profile &page)
{
    return page.Controllers.at(tcv::Controller::Keypad);
}

} // namespace

TEST(ImportV1, PageOrderFollowsNextPageActions)
{
    const struct {
        const char *name;
        json a_next;
        json b_next;
        std::vector<uuids::uuid> expected; // after the first page
    } cases[] = {
        {"ends at a link back to the profile's own UUID", next_page(B), next_page(Sample::profile), {A, B}},
        {"stops at a repeat", next_page(B), next_page(A), {A, B}},
        {"a link without a page ends the chain", {{"UUID", "com.orvane.tactiva.page.next"}}, json::object(), {A}},
        {"a link that is not text ends the chain", next_page(json(5)), json::object(), {A}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir root;
        V10Profile p(root.path());
        p.first({{"0,0", next_page(A)}});
        p.page(A, {{"0,0", c.a_next}});
        p.page(B, {{"0,0", c.b_next}});

        const auto umbrella = tcv::import_umbrella(p.folder);

        ASSERT_TRUE(umbrella);
        const auto &pages = umbrella->Pages.Pages;
        ASSERT_EQ(pages.size(), c.expected.size() + 1);
        EXPECT_EQ(std::vector(pages.begin() + 1, pages.end()), c.expected);
        EXPECT_EQ(umbrella->Pages.Current, pages[0]);
        EXPECT_TRUE(umbrella->Pages.Default.is_nil());
        EXPECT_EQ(umbrella->Pages.profiles.size(), pages.size());
        EXPECT_EQ(umbrella->Pages.profiles.at(pages[0]).folder, p.folder);
        // A page that the chain does not reach is an orphan.
        EXPECT_EQ(fs::exists(p.folder / "Profiles" / (upper(B) + ".taProfile")), c.expected.size() == 2);
    }
}

TEST(ImportV1, FirstPageGetsAFreshUuidAtEveryRead)
{
    testsupport::TempDir root;
    V10Profile p(root.path());
    p.first(json::object());

    const auto one = tcv::import_umbrella(p.folder);
    const auto two = tcv::import_umbrella(p.folder);

    ASSERT_TRUE(one && two);
    ASSERT_EQ(one->Pages.Pages.size(), 1u);
    EXPECT_NE(one->Pages.Pages[0], Sample::profile);
    EXPECT_NE(one->Pages.Pages[0], two->Pages.Pages[0]);
    EXPECT_FALSE(one->Pages.Pages[0].is_nil());
    EXPECT_TRUE(one->needs_conversion);
    EXPECT_TRUE(keypad(one->Pages.profiles.at(one->Pages.Pages[0])).Actions.empty());
}

TEST(ImportV1, ProfileKeysAreReadLeniently)
{
    testsupport::TempDir root;
    V10Profile p(root.path());
    p.first(json::object(), {{"Name", "Old"},
                             {"DeviceModel", "20GAA9901"},
                             {"DeviceUUID", 7},
                             {"AppIdentifier", ""},
                             {"ReadOnly", "true"},
                             {"InstalledByPluginUUID", "com.example.plugin"}});

    auto umbrella = tcv::import_umbrella(p.folder);

    ASSERT_TRUE(umbrella);
    EXPECT_EQ(umbrella->Name, "Old");
    EXPECT_EQ(umbrella->Device.Model, "20GAA9901");
    EXPECT_EQ(umbrella->Device.UUID, "");
    EXPECT_FALSE(umbrella->AppIdentifier.has_value());
    EXPECT_FALSE(umbrella->ReadOnly.has_value());
    EXPECT_EQ(umbrella->InstalledByPluginUUID, "com.example.plugin");
    EXPECT_FALSE(umbrella->PreconfiguredName.has_value());
    EXPECT_TRUE(umbrella->Backgrounds.empty());

    p.first(json::object(), {{"ReadOnly", true}});
    umbrella = tcv::import_umbrella(p.folder);
    ASSERT_TRUE(umbrella);
    EXPECT_EQ(umbrella->ReadOnly, true);
}

TEST(ImportV1, PageFoldersWithOtherNamesAreNeitherReadNorMoved)
{
    testsupport::TempDir root;
    V10Profile p(root.path());
    p.first({{"0,0", next_page(A)}});
    const fs::path lower = p.folder / "Profiles" / (uuids::to_string(A) + ".taProfile");
    const fs::path bare = p.folder / "Profiles" / upper(A);
    write_json(lower / "manifest.json", {{"Actions", json::object()}});
    write_json(bare / "manifest.json", {{"Actions", json::object()}});

    const auto umbrella = tcv::import_umbrella(p.folder);

    ASSERT_TRUE(umbrella);
    EXPECT_EQ(umbrella->Pages.Pages.size(), 1u);
    EXPECT_TRUE(fs::exists(lower / "manifest.json"));
    EXPECT_TRUE(fs::exists(bare / "manifest.json"));
}

TEST(ImportV1, FoldersNestUnderTheFirstPageThatOpensThem)
{
    testsupport::TempDir root;
    V10Profile p(root.path());
    json open_f = folder_action(F);
    json open_f_again = folder_action(F);
    open_f_again["ActionID"] = "00000000-0000-4000-8000-0000000000b2";
    p.first({{"0,0", open_f}, {"1,0", open_f_again}, {"2,0", next_page(A)}});
    p.page(A, {{"0,0", folder_action(F)}, {"1,0", folder_action(A)}});
    p.page(F, {{"0,0", folder_action(G)}});
    p.page(G, {{"0,0", folder_action(F)}});
    Records records;

    const auto umbrella = tcv::import_umbrella(p.folder);

    ASSERT_TRUE(umbrella);
    ASSERT_EQ(umbrella->Pages.Pages.size(), 2u);
    const auto &first = umbrella->Pages.profiles.at(umbrella->Pages.Pages[0]);
    const auto &a = umbrella->Pages.profiles.at(A);
    ASSERT_EQ(first.children.size(), 1u);
    const auto &f = first.children.at(F);
    EXPECT_EQ(f.parent, first.UUID);
    ASSERT_EQ(f.children.size(), 1u);
    const auto &g = f.children.at(G);
    EXPECT_EQ(g.parent, F);
    EXPECT_TRUE(keypad(g).Actions.empty());
    EXPECT_TRUE(a.children.empty());
    EXPECT_TRUE(keypad(a).Actions.empty());
    EXPECT_EQ(keypad(first).Actions.size(), 2u);

    const auto warning = [](const char *kind, const uuids::uuid &page, const uuids::uuid &target) {
        return fmt::format("Clean up {} folder action '{}' in profile '{}' referencing '{}'", kind,
                           kind[0] == 'd' ? "00000000-0000-4000-8000-0000000000b2" : uuids::to_string(Sample::action_id),
                           page, target);
    };
    EXPECT_TRUE(records.has("warning", warning("duplicate", first.UUID, F)));
    EXPECT_TRUE(records.has("warning", warning("orphan", A, F)));
    EXPECT_TRUE(records.has("warning", warning("orphan", A, A)));
    EXPECT_TRUE(records.has("warning", warning("orphan", G, F)));
}

TEST(ImportV1, ImagesOfOutsideContentMustStayInTheirPageFolder)
{
    testsupport::TempDir root;
    V10Profile p(root.path());
    p.first({{"0,0", plain_action("com.example.a", "/etc/hostname")},
             {"1,0", plain_action("com.example.b", "../../../../secret.png")},
             {"2,0", plain_action("com.example.c", "ok.png")}});
    testsupport::write_file(p.folder / "2,0" / "CustomImages" / "ok.png", "png");

    const auto outside = tcv::import_umbrella(p.folder, tcv::dom::ContentOrigin::outside);
    const auto own = tcv::import_umbrella(p.folder);

    ASSERT_TRUE(outside && own);
    const auto image = [](const tcv::dom::Umbrella &u, int column) {
        return keypad(u.Pages.profiles.at(u.Pages.Pages[0])).Actions.at({column, 0}).States.at(0).Image;
    };
    EXPECT_EQ(image(*outside, 0), "");
    EXPECT_EQ(image(*outside, 1), "");
    EXPECT_EQ(image(*outside, 2), (p.folder / "2,0/CustomImages/ok.png").string());
    EXPECT_EQ(image(*own, 0), "/etc/hostname");
}

// ---- one page --------------------------------------------------------------------------------

TEST(ImportV1Page, PositionsComeFromMemberNames)
{
    testsupport::TempDir root;
    const json actions{
        {"2,1", plain_action("com.example.a")}, {"-1,0", plain_action("com.example.neg")},
        {"a,1", plain_action("com.example.x")}, {"3", plain_action("com.example.x")},
        {" 1,2", plain_action("com.example.x")}, {"+1,2", plain_action("com.example.x")},
        {"01,2", plain_action("com.example.first")}, {"1,2", plain_action("com.example.second")},
        {"3x,4", plain_action("com.example.b")}, {"5,6,7", plain_action("com.example.c")},
        {"0,0", "not an object"},
    };
    Records records;

    const auto controller = pvt::import_controller(actions, root.path());

    EXPECT_EQ(controller.Type, tcv::Controller::Keypad);
    std::map<std::string, std::string> found;
    for (const auto &[position, action] : controller.Actions)
        found[position.to_string()] = action.UUID;
    EXPECT_EQ(found, (std::map<std::string, std::string>{{"2,1", "com.example.a"},
                                                         {"1,2", "com.example.first"},
                                                         {"3,4", "com.example.b"},
                                                         {"5,6", "com.example.c"},
                                                         {"0,0", ""}}));
    EXPECT_TRUE(controller.Actions.at({0, 0}).States.empty());
    EXPECT_TRUE(records.messages("warning").empty());
    EXPECT_TRUE(pvt::import_controller(json::array({plain_action("com.example.a")}), root.path()).Actions.empty());
}

TEST(ImportV1Page, MultiActionsGetTwoRoutineRecords)
{
    testsupport::TempDir root;
    json legacy = plain_action(legacy_scene_id);
    legacy["Plugin"] = {{"UUID", "com.orvane.obs"}};
    const json routine = json::array({plain_action("com.example.a"), legacy});
    const fs::path folder = root / (upper(A) + ".taProfile");
    write_json(folder / "manifest.json",
               {{"Actions",
                 {{"0,0", {{"UUID", "com.orvane.tactiva.multiactions.routine"}, {"Settings", {{"Routine", routine}, {"Other", 1}}}}},
                  {"1,0", {{"UUID", "com.orvane.tactiva.multiactions.routine2"},
                           {"Settings", {{"RoutineAlt", json::array({plain_action("com.example.c")})}}}}},
                  {"2,0", {{"UUID", "com.orvane.tactiva.multiactions.random"}, {"Settings", {{"Routine", "text"}}}}},
                  {"0,3", {{"UUID", "com.orvane.tactiva.multiactions.random"}, {"Settings", nullptr}}}}}});
    Records records;

    const auto page = pvt::import_profile(folder);

    ASSERT_TRUE(page);
    const auto &actions = keypad(*page).Actions;
    ASSERT_EQ(actions.size(), 3u);

    const auto &routine_action = actions.at({0, 0});
    EXPECT_EQ(routine_action.Settings, json({{"Other", 1}}));
    ASSERT_EQ(routine_action.Actions.size(), 2u);
    const auto &first = routine_action.Actions[0];
    EXPECT_EQ(first.UUID, "");
    EXPECT_EQ(first.States.size(), 1u);
    ASSERT_EQ(first.Actions.size(), 2u);
    EXPECT_EQ(first.Actions[0].UUID, "com.example.a");
    EXPECT_EQ(first.Actions[1].UUID, "com.orvane.obsstudio.scene");
    EXPECT_FALSE(first.Actions[1].Plugin.has_value());
    EXPECT_TRUE(routine_action.Actions[1].Actions.empty());

    const auto &second = actions.at({1, 0});
    ASSERT_EQ(second.Actions.size(), 2u);
    EXPECT_TRUE(second.Actions[0].Actions.empty());
    ASSERT_EQ(second.Actions[1].Actions.size(), 1u);
    EXPECT_EQ(second.Actions[1].Actions[0].UUID, "com.example.c");
    EXPECT_EQ(second.Settings, json::object());

    EXPECT_EQ(actions.at({2, 0}).Actions.size(), 2u);
    EXPECT_TRUE(actions.at({2, 0}).Actions[0].Actions.empty());

    const auto warnings = records.messages("warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with(folder.filename().string() + ": Action reading failed at 0,3: ")) << warnings[0];
}

TEST(ImportV1Page, StateImagesLieInThePositionsCustomImagesFolder)
{
    testsupport::TempDir root;
    json titled = plain_action("com.example.a", "key.png", "T");
    titled["States"][0]["TitleColor"] = "#ff0000";
    titled["States"].push_back({{"Image", ""}});
    json plugin_states = plain_action("com.example.b", "b.png");
    plugin_states["States"] = {{"0", {{"Image", "b.png"}}}};
    json no_states = plain_action("com.example.c");
    no_states.erase("States");

    const auto controller = pvt::import_controller(
        {{"2,0", titled}, {"3,0", plugin_states}, {"4,0", no_states}, {"5,0", plain_action("com.example.d", "/abs/d.png")}},
        root.path());

    const auto &states = controller.Actions.at({2, 0}).States;
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].Image, (root.path() / "2,0" / "CustomImages" / "key.png").string());
    EXPECT_EQ(states[0].Title, "T");
    ASSERT_TRUE(states[0].Style.has_value());
    EXPECT_EQ(states[0].Style->color, "#ff0000");
    EXPECT_EQ(states[1].Image, "");
    EXPECT_FALSE(states[1].Name.has_value());
    EXPECT_TRUE(controller.Actions.at({3, 0}).States.empty());
    EXPECT_TRUE(controller.Actions.at({4, 0}).States.empty());
    EXPECT_EQ(controller.Actions.at({5, 0}).States.at(0).Image, "/abs/d.png");
}

TEST(ImportV1Page, PagesThatCannotBeReadGiveNothingAndOneRecord)
{
    testsupport::TempDir root;
    write_json(root / "not-a-uuid.taProfile" / "manifest.json", {{"Actions", json::object()}});
    fs::create_directories(root / (upper(A) + ".taProfile"));
    write_json(root / (upper(B) + ".taProfile") / "manifest.json", {{"Name", "no actions"}});
    write_json(root / (upper(F) + ".taProfile") / "manifest.json", json::array());
    const struct {
        fs::path folder;
        std::string message;
    } cases[] = {
        {root / "not-a-uuid.taProfile", "RT ERROR: profile has malformed uuid: not-a-uuid"},
        {root / (upper(A) + ".taProfile"), "ERROR I/O: "},
        {root / (upper(B) + ".taProfile"), "ERROR JSON: "},
        {root / (upper(F) + ".taProfile"), "ERROR JSON: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        Records records;
        EXPECT_FALSE(pvt::import_profile(c.folder).has_value());
        EXPECT_EQ(records.messages("error").size(), 1u);
        EXPECT_EQ(records.messages("error", c.message).size(), 1u);
    }

    write_json(root / (upper(G) + ".taProfile") / "manifest.json", {{"Actions", json::object()}});
    const auto empty = pvt::import_profile(root / (upper(G) + ".taProfile"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->UUID, G);
    EXPECT_EQ(empty->Controllers.size(), 1u);
    EXPECT_TRUE(keypad(*empty).Actions.empty());
}
