// Profiles read by the readers of every format, written by the current writers and read again come
// back with the same content; the written text follows the serialization rules, checked against
// Python's own JSON writer.
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "core/model/dom/image_path.h"
#include "core/model/dom/profile_folder.h"
#include "import_support.h"

using namespace importtest;
namespace dom = tcv::dom;

namespace {

const tcv::options_t readable{8};

// ---- every member the documents carry, independent of the writers -------------------------------

json optional_value(const auto &value)
{
    return value ? json(*value) : json("<unset>");
}

json describe(const dom::Action &action)
{
    json children = json::array();
    for (const auto &child : action.Actions)
        children.push_back(describe(child));
    // An action without identifier (a routine) only groups children: nothing else of it is stored.
    if (action.UUID.empty())
        return {{"children", children}};

    json states = json::array();
    for (const auto &state : action.States) {
        json style = "<unset>";
        if (state.Style) {
            const auto &s = *state.Style;
            style = {static_cast<int>(s.alignment), s.color, s.font_family, s.font_style,
                     s.font_size, s.underline, s.outline_thickness, s.show_title};
        }
        states.push_back({{"image", state.Image}, {"title", optional_value(state.Title)}, {"style", style}});
    }
    std::map<std::string, std::string> resources;
    for (const auto &[name, resource] : action.Resources)
        resources[name] = uuids::to_string(resource);
    json origin = "<unset>";
    if (action.Plugin)
        origin = {action.Plugin->UUID, action.Plugin->Name, action.Plugin->Version};
    json encoder = "<unset>";
    if (action.Encoder)
        encoder = {action.Encoder->Icon, action.Encoder->background, optional_value(action.Encoder->IconVisible)};
    json auto_exit = "<unset>";
    if (action.AutoExit)
        auto_exit = {action.AutoExit->Enabled, action.AutoExit->Delay};
    json delays = "<unset>";
    if (action.MultiActionDelays)
        delays = {action.MultiActionDelays->Delay1, action.MultiActionDelays->Delay2};
    return {{"type", action.UUID},
            {"name", action.Name},
            {"id", uuids::to_string(action.ActionID)},
            {"origin", origin},
            {"states", states},
            {"linked", action.LinkedTitle},
            {"state", action.State},
            {"permanent", uuids::to_string(action.permanentUUID)},
            {"settings", action.Settings},
            {"children", children},
            {"resources", resources},
            {"auto exit", auto_exit},
            {"override", optional_value(action.OverrideState)},
            {"delays", delays},
            {"encoder", encoder},
            {"input", optional_value(action.UserInput)},
            {"generation", optional_value(action.GenerationID)}};
}

json describe(const dom::Profile &page)
{
    std::map<int, json> controllers;
    for (const auto &[kind, controller] : page.Controllers) {
        std::map<std::string, std::string> routers;
        for (const auto &[from, to] : controller.Routers)
            routers[from.to_string()] = to.to_string();
        std::map<std::pair<int, int>, json> actions;
        for (const auto &[position, action] : controller.Actions)
            actions[{position.column, position.row}] = describe(action);
        json action_list = json::array();
        for (const auto &[position, action] : actions)
            action_list.push_back({position.first, position.second, action});
        controllers[kind.value] = {{"type", controller.Type.value},
                                   {"background", controller.Background},
                                   {"routers", routers},
                                   {"actions", action_list}};
    }
    std::map<std::string, json> folders;
    for (const auto &[id, folder] : page.children)
        folders[uuids::to_string(id)] = describe(folder);
    return {{"uuid", uuids::to_string(page.UUID)}, {"parent", uuids::to_string(page.parent)},
            {"folder", page.folder.string()},     {"name", page.Name},
            {"icon", page.Icon},                  {"controllers", controllers},
            {"folders", folders}};
}

json describe(const dom::Umbrella &umbrella)
{
    std::map<int, std::string> backgrounds;
    for (const auto &[kind, path] : umbrella.Backgrounds)
        backgrounds[kind.value] = path;
    std::map<std::string, json> pages;
    for (const auto &[id, page] : umbrella.Pages.profiles)
        pages[uuids::to_string(id)] = describe(page);
    json order = json::array();
    for (const auto &page : umbrella.Pages.Pages)
        order.push_back(uuids::to_string(page));
    return {{"uuid", uuids::to_string(umbrella.UUID)},
            {"folder", umbrella.folder.string()},
            {"name", umbrella.Name},
            {"device", {umbrella.Device.Model, umbrella.Device.UUID}},
            {"current", uuids::to_string(umbrella.Pages.Current)},
            {"default", uuids::to_string(umbrella.Pages.Default)},
            {"order", order},
            {"app", optional_value(umbrella.AppIdentifier)},
            {"read-only", optional_value(umbrella.ReadOnly)},
            {"installed by", optional_value(umbrella.InstalledByPluginUUID)},
            {"preconfigured", optional_value(umbrella.PreconfiguredName)},
            {"backgrounds", backgrounds},
            {"pages", pages}};
}

// ---- writing a read profile into the current layout ---------------------------------------------

// Gives the page and its folders folders of the current format below `profiles`, copying their
// images along as the profile store would.
void rehome(dom::Profile &page, const fs::path &profiles)
{
    page.folder = profiles / upper(page.UUID);
    fs::create_directories(page.folder);
    const auto relocate = [&](std::string &image) {
        if (image.empty())
            return;
        const fs::path target = page.folder / dom::relative_image_path(image);
        fs::create_directories(target.parent_path());
        if (!fs::exists(target))
            fs::copy_file(image, target);
        image = target.string();
    };
    std::function<void(dom::Action &)> visit = [&](dom::Action &action) {
        for (auto &state : action.States)
            relocate(state.Image);
        if (action.Encoder) {
            relocate(action.Encoder->Icon);
            relocate(action.Encoder->background);
        }
        for (auto &child : action.Actions)
            visit(child);
    };
    relocate(page.Icon);
    for (auto &[kind, controller] : page.Controllers) {
        relocate(controller.Background);
        for (auto &[position, action] : controller.Actions)
            visit(action);
    }
    for (auto &[id, folder] : page.children)
        rehome(folder, profiles);
}

// Writes the profile manifest and every page manifest; returns the files written.
std::vector<fs::path> export_all(const dom::Umbrella &umbrella, tcv::options_t options)
{
    std::vector<fs::path> files{umbrella.folder / "manifest.json"};
    EXPECT_TRUE(tcv::export_umbrella(umbrella, options));
    std::function<void(const dom::Profile &)> write = [&](const dom::Profile &page) {
        EXPECT_TRUE(tcv::export_profile(page, options)) << page.folder;
        files.push_back(page.folder / "manifest.json");
        for (const auto &[id, folder] : page.children)
            write(folder);
    };
    for (const auto &[id, page] : umbrella.Pages.profiles)
        write(page);
    return files;
}

// The files whose text differs from what Python's JSON writer makes of their content with sorted
// keys, compact or indented by two spaces, non-ASCII text unescaped.
std::string files_off_the_rules(const std::vector<fs::path> &files, bool indented)
{
    std::vector<std::string> args{indented ? "indented" : "compact"};
    for (const auto &file : files)
        args.push_back(file.string());
    const auto result = testsupport::run_python(R"(
import json, sys
indented = sys.argv[1] == "indented"
for path in sys.argv[2:]:
    with open(path, encoding="utf-8") as f:
        text = f.read()
    value = json.loads(text)
    if indented:
        expected = json.dumps(value, sort_keys=True, ensure_ascii=False, indent=2)
    else:
        expected = json.dumps(value, sort_keys=True, ensure_ascii=False, separators=(",", ":"))
    if text != expected:
        print(path)
)",
                                                args);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
}

// ---- a profile of format 3.0 with every member --------------------------------------------------

const uuids::uuid rich_profile = id("7d5e4c3b-2a19-4807-b6f5-e4d3c2b1a090");
const uuids::uuid rich_page = id("22222222-3333-4444-8555-666666666601");
const uuids::uuid rich_default = id("22222222-3333-4444-8555-6666666666d0");
const uuids::uuid rich_folder = id("22222222-3333-4444-8555-6666666666f0");
const uuids::uuid rich_inner = id("22222222-3333-4444-8555-6666666666f1");

json open_folder(const uuids::uuid &target, const char *action_id)
{
    return {{"ActionID", action_id},    {"LinkedTitle", false},
            {"Name", "Folder"},         {"Resources", nullptr},
            {"Settings", {{"ProfileUUID", uuids::to_string(target)}}},
            {"State", 0},               {"States", json::array({json::object()})},
            {"UUID", "com.orvane.tactiva.profile.openchild"}};
}

json rich_action()
{
    return json::parse(R"({
      "ActionID": "a1a1a1a1-0000-4000-8000-000000000001",
      "Actions": [
        {"Actions": [{"ActionID": "a1a1a1a1-0000-4000-8000-000000000002", "LinkedTitle": false, "Name": "",
                      "Resources": null, "Settings": {"n": [1, 2, {"deep": null}]}, "State": 0, "States": [{}],
                      "UUID": "com.example.leaf"}]},
        {"Actions": []}
      ],
      "AutoExit": {"Delay": 2500, "Enabled": true},
      "Encoder": {"Icon": "Images/dial.png", "IconVisible": true, "background": "Images/strip.png"},
      "GenerationID": "gen-7",
      "LinkedTitle": true,
      "MultiActionDelays": {"Delay1": 100, "Delay2": 250},
      "Name": "Scene ✓",
      "OverrideState": 1,
      "Plugin": {"Name": "Example", "UUID": "com.example.plugin", "Version": "1.2"},
      "Resources": {"icon": "bbbbbbbb-0000-4000-8000-000000000002", "sound": "bbbbbbbb-0000-4000-8000-000000000001"},
      "Settings": {"mode": 2, "text": "a\"b\\c\n"},
      "State": 1,
      "States": [
        {"FontFamily": "Inter", "FontSize": 14, "FontStyle": "Bold", "FontUnderline": true, "Image": "Images/on.png",
         "OutlineThickness": 1, "ShowTitle": true, "Title": "On", "TitleAlignment": "middle", "TitleColor": "#ff0000"},
        {"Image": "Images/off.png", "Title": "Off"},
        {}
      ],
      "UUID": "com.orvane.tactiva.multiactions.routine",
      "UserInput": "typed",
      "permanentUUID": "cccccccc-0000-4000-8000-000000000001"
    })");
}

// Writes the profile in canonical compact text; returns the profile folder.
fs::path write_rich_profile(const fs::path &root)
{
    const fs::path profile = root / (upper(rich_profile) + ".taProfile");
    const auto write = [](const fs::path &file, const json &value) { testsupport::write_file(file, value.dump()); };
    write(profile / "manifest.json",
          {{"AppIdentifier", "com.example.app"},
           {"Backgrounds", {{"Encoder", "Images/dial-bg.png"}, {"Keypad", "Images/key-bg.png"}, {"Quil", "Images/q.png"}}},
           {"Device", {{"Model", "20GBD9901"}, {"UUID", "@(1)[4057,128,A00]"}}},
           {"InstalledByPluginUUID", "com.example.plugin"},
           {"Name", "Rich ü"},
           {"Pages",
            {{"Current", uuids::to_string(rich_page)},
             {"Default", uuids::to_string(rich_default)},
             {"Pages", {uuids::to_string(rich_page)}}}},
           {"PreconfiguredName", "Preset"},
           {"ReadOnly", false},
           {"Version", "3.0"}});

    const fs::path pages = profile / "Profiles";
    json keypad{{"Actions",
                 {{"0,0", open_folder(rich_folder, "a1a1a1a1-0000-4000-8000-0000000000f0")},
                  {"1,0", rich_action()},
                  {"10,3", {{"ActionID", "00000000-0000-0000-0000-000000000000"}, {"LinkedTitle", false}, {"Name", ""},
                            {"Resources", nullptr}, {"Settings", nullptr}, {"State", 7}, {"States", json::array()},
                            {"UUID", "com.example.bare"}}}}},
                {"Background", "Images/grid.png"},
                {"Routers", {{"0,0", "1,0"}, {"invalid", "invalid"}}},
                {"Type", "Keypad"}};
    json encoder{{"Actions",
                  {{"0,0", {{"ActionID", "a1a1a1a1-0000-4000-8000-000000000003"}, {"Encoder", json::object()},
                            {"LinkedTitle", false}, {"Name", ""}, {"Resources", nullptr}, {"Settings", json::object()},
                            {"State", 0}, {"States", json::array({{{"Title", "Dial"}}})}, {"UUID", "com.example.dial"}}}}},
                 {"Type", "Encoder"}};
    json quil{{"Actions", nullptr}, {"Background", "Images/panel.png"}, {"Type", "Quil"}};
    json unnamed{{"Actions", nullptr}, {"Type", "{Invalid}"}}; // reads as kind 0, so it is written first
    write(pages / upper(rich_page) / "manifest.json",
          {{"Controllers", {unnamed, keypad, encoder, quil}}, {"Icon", "Images/icon.png"}, {"Name", "Main"}});
    write(pages / upper(rich_default) / "manifest.json",
          {{"Controllers", json::array()}, {"Icon", ""}, {"Name", "Default"}});
    json folder_keys{{"Actions", {{"0,0", open_folder(rich_inner, "a1a1a1a1-0000-4000-8000-0000000000f1")}}},
                     {"Type", "Keypad"}};
    write(pages / upper(rich_folder) / "manifest.json",
          {{"Controllers", {folder_keys}}, {"Icon", "Images/folder.png"}, {"Name", "Folder"}});
    write(pages / upper(rich_inner) / "manifest.json", {{"Controllers", json::array()}, {"Icon", ""}, {"Name", "Inner"}});
    return profile;
}

} // namespace

TEST(DomRoundTrip, SampleProfilesOfEveryFormatReadBackEqual)
{
    for (const auto format : {Format::v10, Format::v20, Format::v30}) {
        SCOPED_TRACE(static_cast<int>(format));
        testsupport::TempDir old_root, new_root;
        auto umbrella = tcv::import_umbrella(write_sample(old_root.path(), format));
        ASSERT_TRUE(umbrella);

        umbrella->folder = new_root / (upper(Sample::profile) + ".taProfile");
        for (auto &[page_id, page] : umbrella->Pages.profiles)
            rehome(page, umbrella->folder / "Profiles");
        const auto files = export_all(*umbrella, {});
        EXPECT_EQ(files_off_the_rules(files, false), "");

        const auto again = tcv::import_umbrella(umbrella->folder);
        ASSERT_TRUE(again);
        EXPECT_EQ(describe(*again), describe(*umbrella));
        EXPECT_FALSE(again->needs_conversion);

        // The multi-action keeps its two routines; their states (the oldest format's empty default
        // state) are not stored.
        const auto &multi = again->Pages.profiles.at(umbrella->Pages.Pages.at(1))
                                .Controllers.at(tcv::Controller::Keypad)
                                .Actions.at({0, 0});
        ASSERT_EQ(multi.Actions.size(), 2u);
        for (const auto &routine : multi.Actions)
            EXPECT_TRUE(routine.States.empty());
    }
}

TEST(DomRoundTrip, ProfileWithEveryMemberIsWrittenBackByteForByte)
{
    testsupport::TempDir root;
    const fs::path folder = write_rich_profile(root.path());
    const auto before = snapshot(folder);

    const auto umbrella = tcv::import_umbrella(folder);
    ASSERT_TRUE(umbrella);
    ASSERT_EQ(umbrella->Pages.profiles.size(), 2u); // the page and the default page
    EXPECT_EQ(umbrella->Pages.profiles.at(rich_page).children.size(), 1u);
    const auto files = export_all(*umbrella, {});
    EXPECT_EQ(files.size(), 5u);
    EXPECT_EQ(snapshot(folder), before);

    const auto again = tcv::import_umbrella(folder);
    ASSERT_TRUE(again);
    EXPECT_EQ(describe(*again), describe(*umbrella));

    // The readable form holds the same documents, each page with its uuid.
    const auto readable_files = export_all(*umbrella, readable);
    EXPECT_EQ(files_off_the_rules(readable_files, true), "");
    const auto from_readable = tcv::import_umbrella(folder);
    ASSERT_TRUE(from_readable);
    EXPECT_EQ(describe(*from_readable), describe(*umbrella));
    EXPECT_EQ(json::parse(testsupport::read_file(folder / "Profiles" / upper(rich_inner) / "manifest.json"))["$uuid"],
              uuids::to_string(rich_inner));
}

TEST(DomRoundTrip, LenientlyReadContentReadsBackAsItWasRead)
{
    testsupport::TempDir root;
    const fs::path profile = root / (upper(rich_profile) + ".taProfile");
    const fs::path page_folder = profile / "Profiles" / upper(rich_page);
    write_json(profile / "manifest.json",
               {{"Version", "3.0"},
                {"Name", "Odd"},
                {"Device", {{"Model", 7}}},
                {"ReadOnly", "yes"},
                {"AppIdentifier", ""},
                {"Pages", {{"Current", "{" + upper(rich_page) + "}"}, {"Pages", {upper(rich_page), upper(rich_page)}}}},
                {"Backgrounds", {{"Keypad", "Images/k.png"}}}});
    const json actions = json::parse(R"({
      "01,2": {"UUID": "com.example.earlier"},
      "1,2": {"UUID": "COM.Example.Later", "State": "2", "OverrideState": "3", "Settings": null,
              "Plugin": null, "AutoExit": null, "Encoder": null, "MultiActionDelays": {"Delay1": "5"},
              "Resources": {"a": "not a uuid", "b": "BBBBBBBB-0000-4000-8000-000000000001"},
              "States": [{"Image": "Images\\s.png", "Title": "", "FontSize": 30},
                         {"TitleAlignment": "Middle", "Title": 5}, 7],
              "Actions": [{"UUID": "com.orvane.tactiva.obs.scene"}, {"Actions": [], "States": [{"Title": "kept"}]}]},
      "-1,2": {"UUID": "com.example.off.grid"},
      "3,3": {"UUID": "com.example.float", "Settings": {"volume": 0.25, "big": 12345678901234}}
    })");
    write_json(page_folder / "manifest.json",
               {{"Name", 5},
                {"Icon", "Images\\icon.png"},
                {"Controllers",
                 {{{"Type", "Keypad"}, {"Actions", actions}, {"Routers", {{"-1,2", "3,1"}, {"0,0", "x"}}}},
                  {{"Type", "Keypad"}, {"Actions", {{"0,0", {{"UUID", "com.example.second.keypad"}}}}}},
                  {{"Type", "Wall"}, {"Background", "Images\\wall.png"}}}}});

    const auto first = tcv::import_umbrella(profile);
    ASSERT_TRUE(first);
    export_all(*first, {});
    const auto second = tcv::import_umbrella(profile);
    ASSERT_TRUE(second);
    EXPECT_EQ(describe(*second), describe(*first));

    // A few of the readings the round trip kept.
    const auto &keys = second->Pages.profiles.at(rich_page).Controllers.at(tcv::Controller::Keypad);
    ASSERT_EQ(keys.Actions.size(), 2u);
    const auto &later = keys.Actions.at({1, 2});
    EXPECT_EQ(later.UUID, "com.example.later");
    EXPECT_TRUE(later.Settings.is_null());
    // A routine stored with states in an older form is written back as its actions alone.
    EXPECT_TRUE(later.Actions.at(1).States.empty());
    const json written = json::parse(testsupport::read_file(page_folder / "manifest.json"));
    json routine;
    for (const auto &controller : written["Controllers"])
        if (controller["Actions"].is_object() && controller["Actions"].contains("1,2"))
            routine = controller["Actions"]["1,2"]["Actions"][1];
    EXPECT_EQ(routine, json::parse(R"({"Actions":[]})"));
    EXPECT_EQ(keys.Actions.at({3, 3}).Settings, json::parse(R"({"volume": 0.25, "big": 12345678901234})"));
    EXPECT_TRUE(second->Pages.profiles.at(rich_page).Controllers.contains(tcv::Controller(0)));
}
