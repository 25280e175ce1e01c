#pragma once
// Shared by the profile reading tests: the log records, hand-made profile folders of
// formats 1.0, 2.0 and 3.0 holding the same profile, and a summary of a read profile that does not
// depend on UUIDs or folders, so profiles of different formats compare equal.

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "core/model/dom/folder_link.h"
#include "core/model/dom/umbrella.h"
#include "core/base/util/base32.h"
#include "core/base/util/uuid.h"
#include "support/log_capture.h"
#include "tests/support/test_support.h"

namespace importtest {

namespace fs = std::filesystem;
using nlohmann::json;

// Records logged since the last take(), as parsed JSON lines ("level", "module", "func", "message").
class Records {
public:
    Records() { testsupport::take_logged_records(); }

    const std::vector<json> &take()
    {
        for (auto &record : testsupport::take_logged_json(spdlog::level::info))
            m_records.push_back(std::move(record));
        return m_records;
    }

    // The messages of the given level ("error", "warning", "info") that start with the prefix.
    std::vector<std::string> messages(const std::string &level, const std::string &prefix = {})
    {
        std::vector<std::string> out;
        for (const auto &record : take())
            if (record.value("level", "") == level && record.value("message", "").starts_with(prefix))
                out.push_back(record.value("message", ""));
        return out;
    }

    bool has(const std::string &level, const std::string &message)
    {
        const auto list = messages(level, message);
        return std::find(list.begin(), list.end(), message) != list.end();
    }

private:
    std::vector<json> m_records;
};

inline void write_json(const fs::path &file, const json &value)
{
    testsupport::write_file(file, value.dump(2));
}

inline uuids::uuid id(const char *text)
{
    return *uuids::uuid::from_string(text);
}

inline std::string upper(const uuids::uuid &u)
{
    return uuids::to_upper_string(u);
}

inline std::string base32_name(const uuids::uuid &u)
{
    std::string out;
    tcv::base32_encode(u.as_bytes(), out, true);
    return out;
}

// Every file below the folder with its content, to show that a read changed nothing on disk.
inline std::map<std::string, std::string> snapshot(const fs::path &root)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        files[fs::relative(entry.path(), root).string()] =
            entry.is_regular_file() ? testsupport::read_file(entry.path()) : std::string("<dir>");
    return files;
}

// ---- the sample profile ---------------------------------------------------------------------
//
// Page 1: a folder action at 0,0 opening folder F; an action with a custom image and a title at
// 1,0; a next-page action to page 2 at 2,0.
// Page 2: a multi-action at 0,0 whose first routine holds a legacy OBS scene action and a folder
// action opening folder G (reached only from inside the container).
// Folder F: an action with a custom image at 0,0. Folder G: one action at 1,1.
// Orphan O: a page that nothing reaches.

struct Sample {
    static inline const uuids::uuid profile = id("5a3c2b8e-1d4f-4e6a-9b7c-0f1e2d3c4b5a");
    static inline const uuids::uuid page1 = id("11111111-2222-4333-8444-555555555501");
    static inline const uuids::uuid page2 = id("11111111-2222-4333-8444-555555555502");
    static inline const uuids::uuid folder_f = id("11111111-2222-4333-8444-5555555555f0");
    static inline const uuids::uuid folder_g = id("11111111-2222-4333-8444-5555555555a0");
    static inline const uuids::uuid orphan = id("11111111-2222-4333-8444-5555555555e0");
    static inline const uuids::uuid action_id = id("99999999-8888-4777-8666-555555555555");
};

enum class Format { v10, v20, v30 };

inline json folder_action(const uuids::uuid &target)
{
    return {{"UUID", "com.orvane.tactiva.profile.openchild"},
            {"ActionID", uuids::to_string(Sample::action_id)},
            {"Settings", {{"ProfileUUID", uuids::to_string(target)}}},
            {"States", json::array({json::object()})}};
}

inline json plain_action(const std::string &type, const std::string &image = {}, const std::string &title = {})
{
    json state = json::object();
    if (!image.empty())
        state["Image"] = image;
    if (!title.empty())
        state["Title"] = title;
    return {{"UUID", type}, {"Settings", json::object()}, {"States", json::array({state})}};
}

inline const char *multi_action_id = "com.orvane.tactiva.multiactions.routine";
inline const char *legacy_scene_id = "com.orvane.tactiva.obs.scene";

// The actions of each page by position; images are file names. The folder that holds an image
// depends on the format.
struct PageContent {
    uuids::uuid uuid;
    std::map<std::string, json> actions;        // position -> action without images
    std::map<std::string, std::string> images;  // position -> image file name
};

inline std::vector<PageContent> sample_pages()
{
    PageContent p1{Sample::page1, {}, {}};
    p1.actions["0,0"] = folder_action(Sample::folder_f);
    p1.actions["1,0"] = plain_action("com.example.key", "", "Hello");
    p1.images["1,0"] = "key.png";
    p1.actions["2,0"] = {{"UUID", "com.orvane.tactiva.page.next"},
                         {"Settings", {{"ProfileUUID", uuids::to_string(Sample::page2)}}}};

    PageContent p2{Sample::page2, {}, {}};
    p2.actions["0,0"] = {{"UUID", multi_action_id}, {"Settings", json::object()}};

    PageContent f{Sample::folder_f, {}, {}};
    f.actions["0,0"] = plain_action("com.example.infolder");
    f.images["0,0"] = "f.png";

    PageContent g{Sample::folder_g, {}, {}};
    g.actions["1,1"] = plain_action("com.example.ing");

    PageContent o{Sample::orphan, {}, {}};
    o.actions["0,0"] = plain_action("com.example.orphan");
    return {p1, p2, f, g, o};
}

inline json routine_members()
{
    return json::array({plain_action(legacy_scene_id), folder_action(Sample::folder_g)});
}

// Writes the sample profile in the format into root; returns the profile folder.
inline fs::path write_sample(const fs::path &root, Format format)
{
    const fs::path profile = root / (upper(Sample::profile) + ".taProfile");
    const auto pages = sample_pages();

    if (format == Format::v10) {
        for (const auto &page : pages) {
            const bool first = page.uuid == Sample::page1;
            const fs::path folder = first ? profile : profile / "Profiles" / (upper(page.uuid) + ".taProfile");
            json actions = json::object();
            for (auto [position, action] : page.actions) {
                if (action["UUID"] == multi_action_id)
                    action["Settings"] = {{"Routine", routine_members()}, {"Other", 1}};
                if (page.images.contains(position)) {
                    action["States"][0]["Image"] = page.images.at(position);
                    testsupport::write_file(folder / position / "CustomImages" / page.images.at(position), "png");
                }
                actions[position] = action;
            }
            json manifest = json::object();
            if (first)
                manifest = {{"Version", "1.0"}, {"Name", "Studio"}, {"DeviceModel", "20GAA9901"}, {"DeviceUUID", "DEV1"}};
            manifest["Actions"] = actions;
            write_json(folder / "manifest.json", manifest);
        }
        return profile;
    }

    write_json(profile / "manifest.json",
               {{"Version", format == Format::v20 ? "2.0" : "3.0"},
                {"Name", "Studio"},
                {"Device", {{"Model", "20GAA9901"}, {"UUID", "DEV1"}}},
                {"Pages",
                 {{"Current", uuids::to_string(Sample::page1)},
                  {"Default", uuids::to_string(uuids::uuid())},
                  {"Pages", {uuids::to_string(Sample::page1), uuids::to_string(Sample::page2)}}}}});
    for (const auto &page : pages) {
        const std::string name = format == Format::v20 ? base32_name(page.uuid) : upper(page.uuid);
        const fs::path folder = profile / "Profiles" / name;
        json actions = json::object();
        for (auto [position, action] : page.actions) {
            if (action["UUID"] == multi_action_id)
                action["Actions"] = json::array({{{"Actions", routine_members()}}, {{"Actions", json::array()}}});
            if (page.images.contains(position)) {
                action["States"][0]["Image"] = "Images/" + page.images.at(position);
                testsupport::write_file(folder / "Images" / page.images.at(position), "png");
            }
            actions[position] = action;
        }
        write_json(folder / "manifest.json",
                   {{"Name", ""}, {"Icon", ""}, {"Controllers", json::array({{{"Type", "Keypad"}, {"Actions", actions}}})}});
    }
    return profile;
}

// The folder of a page of the sample in the format.
inline fs::path sample_page_folder(const fs::path &profile, Format format, const uuids::uuid &page)
{
    switch (format) {
    case Format::v10:
        return page == Sample::page1 ? profile : profile / "Profiles" / (upper(page) + ".taProfile");
    case Format::v20:
        return profile / "Profiles" / base32_name(page);
    case Format::v30:
        break;
    }
    return profile / "Profiles" / upper(page);
}

// ---- summary of a read profile ----------------------------------------------------------------

inline json shape(const tcv::dom::Profile &page);

// Type, image file names, titles, children; a folder action also shows the folder it opens among
// the folders of the page that holds it. Images must exist on disk.
inline json shape(const tcv::dom::Action &action, const tcv::dom::Profile &page)
{
    json images = json::array(), titles = json::array(), children = json::array();
    for (const auto &state : action.States) {
        if (!state.Image.empty()) {
            EXPECT_TRUE(fs::exists(state.Image)) << state.Image;
            images.push_back(fs::path(state.Image).filename().string());
        }
        if (state.Title)
            titles.push_back(*state.Title);
    }
    for (const auto &child : action.Actions)
        children.push_back(shape(child, page));
    json out{{"id", action.UUID}, {"images", images}, {"titles", titles}, {"children", children}};
    if (action.UUID == "com.orvane.tactiva.profile.openchild") {
        const auto target = tcv::folder_profile_uuid(action);
        const auto it = page.children.find(target);
        out["opens"] = it == page.children.end() ? json("missing") : shape(it->second);
        if (it != page.children.end()) {
            EXPECT_EQ(it->second.parent, page.UUID);
        }
    }
    return out;
}

inline json shape(const tcv::dom::Profile &page)
{
    json actions = json::object();
    for (const auto &[kind, controller] : page.Controllers)
        for (const auto &[position, action] : controller.Actions)
            actions[std::to_string(kind.value) + ":" + position.to_string()] = shape(action, page);
    return {{"actions", actions}, {"folders", page.children.size()}};
}

inline json shape(const tcv::dom::Umbrella &umbrella)
{
    json pages = json::array();
    for (const auto &id : umbrella.Pages.Pages)
        pages.push_back(shape(umbrella.Pages.profiles.at(id)));
    const auto current = std::find(umbrella.Pages.Pages.begin(), umbrella.Pages.Pages.end(), umbrella.Pages.Current);
    return {{"name", umbrella.Name},
            {"device", {umbrella.Device.Model, umbrella.Device.UUID}},
            {"pages", pages},
            {"current", current - umbrella.Pages.Pages.begin()},
            {"page records", umbrella.Pages.profiles.size()}};
}

// What the sample profile reads as, in every format.
inline json expected_sample_shape()
{
    return json::parse(R"({
      "name": "Studio", "device": ["20GAA9901", "DEV1"], "current": 0, "page records": 2,
      "pages": [
        {"folders": 1, "actions": {
          "1:0,0": {"id": "com.orvane.tactiva.profile.openchild", "images": [], "titles": [], "children": [],
                    "opens": {"folders": 0, "actions": {
                      "1:0,0": {"id": "com.example.infolder", "images": ["f.png"], "titles": [], "children": []}}}},
          "1:1,0": {"id": "com.example.key", "images": ["key.png"], "titles": ["Hello"], "children": []},
          "1:2,0": {"id": "com.orvane.tactiva.page.next", "images": [], "titles": [], "children": []}}},
        {"folders": 1, "actions": {
          "1:0,0": {"id": "com.orvane.tactiva.multiactions.routine", "images": [], "titles": [], "children": [
            {"id": "", "images": [], "titles": [], "children": [
              {"id": "com.orvane.obsstudio.scene", "images": [], "titles": [], "children": []},
              {"id": "com.orvane.tactiva.profile.openchild", "images": [], "titles": [], "children": [],
               "opens": {"folders": 0, "actions": {
                 "1:1,1": {"id": "com.example.ing", "images": [], "titles": [], "children": []}}}}]},
            {"id": "", "images": [], "titles": [], "children": []}]}}}]
    })");
}

} // namespace importtest
