// The readers of formats 2.0 and 3.0: repairs of the page list and folder actions, page folder
// names, image paths, and image references of content from outside.
#include <functional>

#include <gtest/gtest.h>

#include "core/model/dom/profile_folder.h"
#include "core/model/dom/profile_import.h"
#include "core/model/dom/resource_paths.h"
#include "import_support.h"

using namespace importtest;
namespace v20 = tcv::dom::profile::v20;
namespace v30 = tcv::dom::profile::v30;

namespace {

const uuids::uuid A = id("aaaaaaaa-0000-4000-8000-000000000001");
const uuids::uuid B = id("bbbbbbbb-0000-4000-8000-000000000002");
const uuids::uuid C = id("cccccccc-0000-4000-8000-000000000003");
const uuids::uuid D = id("dddddddd-0000-4000-8000-000000000004");
const uuids::uuid F = id("ffffffff-0000-4000-8000-000000000005");
const uuids::uuid X = id("eeeeeeee-0000-4000-8000-000000000006");
const std::string nil_text = "00000000-0000-0000-0000-000000000000";

std::string text(const uuids::uuid &u)
{
    return uuids::to_string(u);
}

// A format-3.0 profile folder written page by page.
struct V30Profile {
    explicit V30Profile(const fs::path &root) : folder(root / (upper(Sample::profile) + ".taProfile")) {}

    void manifest(const json &pages, const json &extra = json::object())
    {
        json m{{"Version", "3.0"}, {"Name", "P"}, {"Pages", pages}};
        m.update(extra);
        write_json(folder / "manifest.json", m);
    }

    fs::path page(const uuids::uuid &u, const json &actions, const json &extra = json::object())
    {
        const fs::path dir = folder / "Profiles" / upper(u);
        json m{{"Name", ""}, {"Controllers", json::array({{{"Type", "Keypad"}, {"Actions", actions}}})}};
        m.update(extra);
        write_json(dir / "manifest.json", m);
        return dir;
    }

    fs::path folder;
};

json pages_member(const std::vector<uuids::uuid> &list, const uuids::uuid &current, const uuids::uuid &fallback)
{
    json ids = json::array();
    for (const auto &u : list)
        ids.push_back(text(u));
    return {{"Current", text(current)}, {"Default", text(fallback)}, {"Pages", ids}};
}

json folder_action_with_id(const uuids::uuid &target, const uuids::uuid &action_id)
{
    json action = folder_action(target);
    action["ActionID"] = text(action_id);
    return action;
}

} // namespace

TEST(ImportFormats, PageListCurrentAndDefaultPageAreRepaired)
{
    const std::string profile = text(Sample::profile);
    {
        SCOPED_TRACE("repeats, a missing page and a missing current page");
        testsupport::TempDir root;
        V30Profile p(root.path());
        for (const auto &u : {A, B, D})
            p.page(u, json::object());
        p.manifest(pages_member({A, B, A, C}, C, D));
        Records records;

        const auto umbrella = tcv::import_umbrella(p.folder);

        ASSERT_TRUE(umbrella);
        EXPECT_EQ(umbrella->Pages.Pages, (std::vector{A, B}));
        EXPECT_EQ(umbrella->Pages.Current, A);
        EXPECT_TRUE(records.has("warning", "Failed to find last selected page '" + text(C) + "' for umbrella '" + profile + "'"));
        // The default page belongs to the page map without being in the ordered list.
        EXPECT_EQ(umbrella->Pages.Default, D);
        EXPECT_EQ(umbrella->Pages.profiles.size(), 3u);
        EXPECT_TRUE(fs::exists(p.folder / "Profiles" / upper(D)));
    }
    {
        SCOPED_TRACE("nil current page and a default page that is also listed");
        testsupport::TempDir root;
        V30Profile p(root.path());
        for (const auto &u : {A, B})
            p.page(u, json::object());
        p.manifest(pages_member({A, B}, uuids::uuid(), B));
        Records records;

        const auto umbrella = tcv::import_umbrella(p.folder);

        ASSERT_TRUE(umbrella);
        EXPECT_EQ(umbrella->Pages.Current, A);
        EXPECT_TRUE(umbrella->Pages.Default.is_nil());
        EXPECT_EQ(umbrella->Pages.profiles.size(), 2u);
        EXPECT_TRUE(records.has("warning", "Failed to find last selected page '" + nil_text + "' for umbrella '" + profile + "'"));
        EXPECT_TRUE(records.has("warning", "Failed to map default page '" + text(B) + "' for umbrella '" + profile + "' (duplicate)"));
    }
    {
        SCOPED_TRACE("a default page that does not exist");
        testsupport::TempDir root;
        V30Profile p(root.path());
        p.page(A, json::object());
        p.manifest(pages_member({A}, A, X));
        Records records;

        const auto umbrella = tcv::import_umbrella(p.folder);

        ASSERT_TRUE(umbrella);
        EXPECT_TRUE(umbrella->Pages.Default.is_nil());
        EXPECT_TRUE(records.has("warning", "Failed to find default page '" + text(X) + "' for umbrella '" + profile + "'"));
        EXPECT_TRUE(records.messages("warning", "Failed to find last selected").empty());
    }
}

TEST(ImportFormats, FolderActionsThatLeadNowhereOrTwiceAreRemoved)
{
    testsupport::TempDir root;
    V30Profile p(root.path());
    const auto id1 = id("00000000-0000-4000-8000-0000000000a1");
    const auto id2 = id("00000000-0000-4000-8000-0000000000a2");
    const auto id3 = id("00000000-0000-4000-8000-0000000000a3");
    const auto id4 = id("00000000-0000-4000-8000-0000000000a4");
    const auto id5 = id("00000000-0000-4000-8000-0000000000a5");
    json no_target = folder_action_with_id(F, id4);
    no_target["Settings"] = json::object();
    p.page(A, {{"0,0", folder_action_with_id(F, id1)},
               {"1,0", folder_action_with_id(F, id2)},
               {"2,0", folder_action_with_id(X, id3)},
               {"3,0", no_target}});
    p.page(B, {{"0,0", folder_action_with_id(F, id5)}});
    // The folder opens a top-level page: an orphan action as well.
    p.page(F, {{"0,0", folder_action_with_id(A, id5)}});
    p.manifest(pages_member({A, B}, A, uuids::uuid()));
    Records records;

    const auto umbrella = tcv::import_umbrella(p.folder);

    ASSERT_TRUE(umbrella);
    const auto &a = umbrella->Pages.profiles.at(A);
    const auto &b = umbrella->Pages.profiles.at(B);
    ASSERT_EQ(a.children.size(), 1u);
    EXPECT_EQ(a.children.at(F).parent, A);
    EXPECT_TRUE(a.children.at(F).Controllers.at(tcv::Controller::Keypad).Actions.empty());
    const auto &kept = a.Controllers.at(tcv::Controller::Keypad).Actions;
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.begin()->second.ActionID, id1);
    EXPECT_TRUE(b.children.empty());
    EXPECT_TRUE(b.Controllers.at(tcv::Controller::Keypad).Actions.empty());

    const auto message = [](const char *kind, const uuids::uuid &action, const uuids::uuid &page, const std::string &target) {
        return fmt::format("Clean up {} folder action '{}' in profile '{}' referencing '{}'", kind, action, page, target);
    };
    EXPECT_TRUE(records.has("warning", message("duplicate", id2, A, text(F))));
    EXPECT_TRUE(records.has("warning", message("orphan", id3, A, text(X))));
    EXPECT_TRUE(records.has("warning", message("orphan", id4, A, nil_text)));
    EXPECT_TRUE(records.has("warning", message("orphan", id5, B, text(F))));
    EXPECT_TRUE(records.has("warning", message("orphan", id5, F, text(A))));
    EXPECT_EQ(records.messages("warning", "Clean up").size(), 5u);
}

TEST(ImportFormats, OnlyCanonicallyNamedPageFoldersArePartOfTheProfile)
{
    testsupport::TempDir root;
    V30Profile p(root.path());
    p.page(A, json::object());
    p.manifest(pages_member({A, B}, A, uuids::uuid()));
    // B in lower case, and with an extension: neither read nor moved away.
    const fs::path lower = p.folder / "Profiles" / text(B);
    const fs::path extended = p.folder / "Profiles" / (upper(B) + ".taProfile");
    write_json(lower / "manifest.json", json::object());
    write_json(extended / "manifest.json", json::object());

    const auto umbrella = tcv::import_umbrella(p.folder);

    ASSERT_TRUE(umbrella);
    EXPECT_EQ(umbrella->Pages.Pages, std::vector{A});
    EXPECT_TRUE(fs::exists(lower / "manifest.json"));
    EXPECT_TRUE(fs::exists(extended / "manifest.json"));
    EXPECT_FALSE(fs::exists(root / "Orphans"));
}

TEST(ImportFormats, PagesThatCannotBeReadAreLoggedAndSkipped)
{
    testsupport::TempDir root;
    write_json(root / "not-a-uuid" / "manifest.json", json::object());
    fs::create_directories(root / upper(A));
    struct Case {
        std::function<std::optional<tcv::dom::Profile>(const fs::path &)> read;
        fs::path folder;
        std::string message;
    };
    const std::vector<Case> cases{
        {v30::pvt::import_profile, root / "not-a-uuid", "RT ERROR: profile has malformed uuid: not-a-uuid"},
        {v20::pvt::import_profile, root / "not-a-uuid", "RT ERROR: profile has malformed uuid: not-a-uuid"},
        {v30::pvt::import_profile, root / upper(A), "ERROR I/O: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        Records records;
        EXPECT_FALSE(c.read(c.folder).has_value());
        const auto errors = records.messages("error", c.message);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(records.take().back()["func"].get<std::string>().find("pvt::import_profile"), std::string::npos);
    }
}

TEST(ImportFormats, Format20ReadsBase32FolderNamesAndRenamesNestedLegacyActions)
{
    testsupport::TempDir root;
    const fs::path profile = root / (upper(Sample::profile) + ".taProfile");
    json legacy = plain_action(legacy_scene_id);
    legacy["Plugin"] = {{"UUID", "com.orvane.obs"}, {"Name", "OBS"}, {"Version", "1"}};
    json multi{{"UUID", multi_action_id}, {"Actions", json::array({{{"Actions", json::array({legacy})}}})}};
    write_json(profile / "Profiles" / base32_name(A) / "manifest.json",
               {{"Controllers", json::array({{{"Type", "Keypad"}, {"Actions", {{"0,0", multi}}}}})}});
    write_json(profile / "manifest.json", {{"Version", "2.0"}, {"Pages", pages_member({A}, A, uuids::uuid())}});

    const auto umbrella = tcv::import_umbrella(profile);

    ASSERT_TRUE(umbrella);
    EXPECT_TRUE(umbrella->needs_conversion);
    const auto &page = umbrella->Pages.profiles.at(A);
    EXPECT_EQ(page.folder, profile / "Profiles" / base32_name(A));
    const auto &inner = page.Controllers.at(tcv::Controller::Keypad).Actions.at({0, 0}).Actions.at(0).Actions.at(0);
    EXPECT_EQ(inner.UUID, "com.orvane.obsstudio.scene");
    EXPECT_FALSE(inner.Plugin.has_value());
}

TEST(ImportFormats, ImagePathsAreJoinedToTheirFolders)
{
    testsupport::TempDir root;
    V30Profile p(root.path());
    json action = plain_action("com.example.dial");
    action["States"][0]["Image"] = "Images\\state.png";
    action["Encoder"] = {{"Icon", "Images/dial.png"}, {"background", "/opt/bg.png"}};
    json folder_opener = folder_action(F);
    json child = plain_action("com.example.child");
    child["States"][0]["Image"] = "Images/child.png";
    const fs::path page = p.page(A, {{"0,0", action}, {"1,0", folder_opener}}, {{"Icon", "Images/icon.png"}});
    p.page(B, json::object(), {{"Icon", ""}});
    const fs::path folder = p.page(F, {{"0,0", child}}, {{"Icon", "/abs/icon.png"}});
    p.manifest(pages_member({A, B}, A, uuids::uuid()), {{"Backgrounds", {{"Keypad", "Images/bg.png"}}}});

    const auto umbrella = tcv::import_umbrella(p.folder);

    ASSERT_TRUE(umbrella);
    EXPECT_EQ(umbrella->Backgrounds.at(tcv::Controller::Keypad), (p.folder / "Images/bg.png").string());
    const auto &a = umbrella->Pages.profiles.at(A);
    EXPECT_EQ(a.Icon, (page / "Images/icon.png").string());
    const auto &read = a.Controllers.at(tcv::Controller::Keypad).Actions.at({0, 0});
    EXPECT_EQ(read.States.at(0).Image, (page / "Images/state.png").string());
    EXPECT_EQ(read.Encoder->Icon, (page / "Images/dial.png").string());
    EXPECT_EQ(read.Encoder->background, "/opt/bg.png"); // the user's own store keeps absolute paths
    EXPECT_EQ(umbrella->Pages.profiles.at(B).Icon, "");
    const auto &f = a.children.at(F);
    EXPECT_EQ(f.Icon, "/abs/icon.png");
    EXPECT_EQ(f.Controllers.at(tcv::Controller::Keypad).Actions.at({0, 0}).States.at(0).Image,
              (folder / "Images/child.png").string());
}

TEST(ImportFormats, ContentFromOutsideKeepsOnlyImagesInsideItsFolders)
{
    testsupport::TempDir root;
    testsupport::write_file(root / "secret.png", "secret");
    V30Profile p(root.path());
    const fs::path page_folder = p.folder / "Profiles" / upper(A);
    testsupport::write_file(page_folder / "Images" / "ok.png", "png");
    fs::create_directories(page_folder / "Linked");
    fs::create_symlink(root / "secret.png", page_folder / "Linked" / "link.png");

    const auto with_image = [](const std::string &image) {
        json action = plain_action("com.example.key");
        action["States"][0]["Image"] = image;
        return action;
    };
    json dial = plain_action("com.example.dial");
    dial["Encoder"] = {{"Icon", "Images/ok.png"}, {"background", "Images/../../../../secret.png"}};
    p.page(A,
           {{"0,0", with_image("Images/ok.png")},
            {"1,0", with_image((root / "secret.png").string())},
            {"2,0", with_image("../../../secret.png")},
            {"3,0", with_image("Linked/link.png")},
            {"4,0", dial}},
           {{"Icon", "../../../secret.png"}});
    p.manifest(pages_member({A}, A, uuids::uuid()), {{"Backgrounds", {{"Keypad", "../secret.png"}}}});

    Records records;
    auto outside = tcv::import_umbrella(p.folder, tcv::dom::ContentOrigin::outside);
    auto own = tcv::import_umbrella(p.folder);

    ASSERT_TRUE(outside && own);
    const auto image = [](const tcv::dom::Umbrella &u, int column) {
        return u.Pages.profiles.at(A).Controllers.at(tcv::Controller::Keypad).Actions.at({column, 0}).States.at(0).Image;
    };
    EXPECT_EQ(image(*outside, 0), (page_folder / "Images/ok.png").string());
    for (int column : {1, 2, 3})
        EXPECT_EQ(image(*outside, column), "") << column;
    const auto &encoder = *outside->Pages.profiles.at(A).Controllers.at(tcv::Controller::Keypad).Actions.at({4, 0}).Encoder;
    EXPECT_EQ(encoder.Icon, (page_folder / "Images/ok.png").string());
    EXPECT_EQ(encoder.background, "");
    EXPECT_EQ(outside->Pages.profiles.at(A).Icon, "");
    EXPECT_EQ(outside->Backgrounds.at(tcv::Controller::Keypad), "");
    EXPECT_EQ(records.messages("warning", "Ignore image").size(), 6u);

    EXPECT_EQ(image(*own, 1), (root / "secret.png").string());
    EXPECT_EQ(image(*own, 2), (page_folder / "../../../secret.png").string());
}

TEST(ImportFormats, ContainedResourceCheck)
{
    testsupport::TempDir root;
    testsupport::write_file(root / "outside.png", "x");
    const fs::path folder = root / "page";
    fs::create_directories(folder / "Images");
    fs::create_symlink(root.path(), folder / "up");
    const struct {
        fs::path reference;
        bool inside;
    } cases[] = {
        {"Images/a.png", true},     {"Images/../b.png", true}, {"missing/deeper/c.png", true},
        {"../outside.png", false},  {"Images/../../x", false}, {root / "outside.png", false},
        {folder / "Images/a.png", true}, {"up/outside.png", false}, {"", false}, {".", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tcv::dom::is_contained_resource(folder, c.reference), c.inside) << c.reference;
}
