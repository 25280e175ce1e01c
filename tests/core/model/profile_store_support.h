#pragma once
// Shared by the profile store tests: a sink that keeps log messages, and a small store whose
// profiles are also written to disk.
//
//   device D1 (model "31VLS4401": Keypad and Encoder)
//     profile U1: pages P1, P2 and default page PD
//       P1 Keypad 0,0: multi-action M with children [C0, C1 [C10]]; C1's state image
//       P1 Keypad 1,0: folder action opening F1;   P1 icon, Keypad background
//         F1 Keypad 0,1: folder action opening F2
//           F2 Keypad 1,1: action A2 with a state image
//       P2 Encoder 0,0: dial action with an icon
//   device D2 (model "31VKM4401")
//     profile U2: page Q1, Keypad 2,2: action Q

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/model/dom/action_tree.h"
#include "core/model/dom/export_options.h"
#include "core/model/dom/profile_folder.h"
#include "core/base/logging/sinks.h"
#include "core/model/profiles/storage.h"
#include "core/base/util/uuid.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace storetest {

namespace fs = std::filesystem;
using nlohmann::json;

// The messages logged since the last take(), with their spdlog level.
class Logs {
public:
    struct entry {
        int level; // 0 error, 1 warning, 2 info
        std::string module;
        std::string message;
    };

    Logs() { take(); }

    // Records of info level and above, as the store's tests have always counted them.
    std::vector<entry> take()
    {
        std::vector<entry> entries;
        for (const auto &[level, record] : testsupport::take_logged_records()) {
            if (level < spdlog::level::info || !record.is_object())
                continue;
            const int kind = level == spdlog::level::err ? 0 : level == spdlog::level::warn ? 1 : 2;
            entries.push_back({kind, record.value("module", ""), record.value("message", "")});
        }
        return entries;
    }

    // True when a message of the module and level equals the text.
    bool has(int level, const std::string &module, const std::string &text)
    {
        for (const auto &e : take_all())
            if (e.level == level && e.module == module && e.message == text)
                return true;
        return false;
    }

private:
    std::vector<entry> take_all()
    {
        for (auto &e : take())
            m_kept.push_back(std::move(e));
        return m_kept;
    }

    std::vector<entry> m_kept;
};

// Writes every manifest of the profile, indented (the store itself writes them compact).
inline void write_readable(const tcv::dom::Umbrella &u)
{
    tcv::options_t readable;
    readable.set(tcv::readable_output_bit);
    for (const auto &[id, p] : u.Pages.profiles)
        tcv::profiles::visit_profile_tree(p, [&](const tcv::dom::Profile &each) {
            fs::create_directories(each.folder);
            ASSERT_TRUE(tcv::export_profile(each, readable));
        });
    ASSERT_TRUE(tcv::export_umbrella(u, readable));
}

inline constexpr const char folder_type[] = "com.orvane.tactiva.profile.openchild";
inline constexpr const char back_type[] = "com.orvane.tactiva.profile.backtoparent";

// Knows the two navigation actions; everything else is unknown.
inline tcv::profiles::Storage::action_factory_t test_factory()
{
    return [](const std::string &type) -> std::optional<tcv::dom::Action> {
        if (type == folder_type || type == back_type) {
            tcv::dom::Action action(type);
            action.Name = type == folder_type ? "Folder" : "Back";
            return action;
        }
        return std::nullopt;
    };
}

inline tcv::dom::Action make_action(const std::string &type, const std::string &image = {})
{
    tcv::dom::Action action(type);
    action.ActionID = uuids::random_uuid();
    if (!image.empty())
        action.States.at(0).Image = image;
    return action;
}

inline tcv::dom::Action folder_action(const uuids::uuid &page)
{
    auto action = make_action(folder_type);
    tcv::set_folder_profile_uuid(action, page);
    return action;
}

inline tcv::Address address(const std::string &device, const uuids::uuid &page, tcv::Controller kind,
                            int column, int row, std::vector<std::size_t> path = {})
{
    tcv::Address a;
    a.device_id = device;
    a.page = page;
    a.controller = kind;
    a.coordinates = {column, row};
    a.path = std::move(path);
    return a;
}

class StoreFixture : public testing::Test {
protected:
    testsupport::TempDir dir;
    tcv::profiles::Storage store{test_factory(), {}};
    Logs logs;

    uuids::uuid u1 = uuids::random_uuid(), u2 = uuids::random_uuid();
    uuids::uuid p1 = uuids::random_uuid(), p2 = uuids::random_uuid(), pd = uuids::random_uuid();
    uuids::uuid f1 = uuids::random_uuid(), f2 = uuids::random_uuid(), q1 = uuids::random_uuid();

    fs::path source_image = dir / "source" / "picture.png";

    void SetUp() override
    {
        testsupport::write_file(source_image, "PNG source");
        store.root_folder = dir / "root";

        add_umbrella("D1", "31VLS4401", u1, {p1, p2}, pd);
        add_umbrella("D2", "31VKM4401", u2, {q1}, {});

        auto &umbrella = store.device_map.at("D1").umbrellas.at(u1);
        auto &page1 = umbrella.Pages.profiles.at(p1);
        page1.Icon = owned_image(page1.folder, "icon.png");
        auto &keypad = page1.Controllers.at(tcv::Controller::Keypad);
        keypad.Background = owned_image(page1.folder, "background.png");

        auto multi = make_action("com.example.multi");
        multi.Actions = {make_action("com.example.c0"), make_action("com.example.c1")};
        multi.Actions[1].States[0].Image = owned_image(page1.folder, "c1.png");
        multi.Actions[1].Actions = {make_action("com.example.c10")};
        keypad.Actions[{0, 0}] = multi;
        keypad.Actions[{1, 0}] = folder_action(f1);

        auto folder1 = new_page(u1, f1, p1);
        folder1.Controllers.at(tcv::Controller::Keypad).Actions[{0, 1}] = folder_action(f2);
        auto folder2 = new_page(u1, f2, f1);
        folder2.Controllers.at(tcv::Controller::Keypad).Actions[{1, 1}] =
            make_action("com.example.a2", owned_image(folder2.folder, "a2.png"));
        folder1.children.emplace(f2, std::move(folder2));
        page1.children.emplace(f1, std::move(folder1));

        auto &page2 = umbrella.Pages.profiles.at(p2);
        auto dial = make_action("com.example.dial");
        dial.Encoder.emplace();
        dial.Encoder->Icon = owned_image(page2.folder, "dial.png");
        page2.Controllers.at(tcv::Controller::Encoder).Actions[{0, 0}] = dial;

        store.device_map.at("D2").umbrellas.at(u2).Pages.profiles.at(q1)
            .Controllers.at(tcv::Controller::Keypad).Actions[{2, 2}] = make_action("com.example.q");

        write_all();
        logs.take();
    }

    fs::path umbrella_folder(const uuids::uuid &u) const
    {
        return store.root_folder / (uuids::to_upper_string(u) + ".taProfile");
    }

    fs::path page_folder(const uuids::uuid &u, const uuids::uuid &page) const
    {
        return umbrella_folder(u) / tcv::profiles::pages_folder_name() / uuids::to_upper_string(page);
    }

    tcv::dom::Umbrella &umbrella(const uuids::uuid &u) { return *store.find_umbrella_record(u); }
    tcv::dom::Profile &page(const uuids::uuid &p) { return *store.locate_page(p).page; }

    // Writes every manifest of the store.
    void write_all()
    {
        for (auto *device : store.mutable_devices(""))
            for (auto &[uuid, u] : device->umbrellas) {
                ASSERT_TRUE(tcv::export_umbrella(u, {}));
                for (auto &[page_uuid, p] : u.Pages.profiles)
                    tcv::profiles::visit_profile_tree(
                        p, [](const tcv::dom::Profile &each) { ASSERT_TRUE(tcv::export_profile(each, {})); });
            }
    }

private:
    tcv::dom::Profile new_page(const uuids::uuid &u, const uuids::uuid &uuid, const uuids::uuid &parent)
    {
        auto record = tcv::profiles::make_empty_page(store.find_umbrella_record(u)->Device.Model);
        record.UUID = uuid;
        record.parent = parent;
        record.folder = page_folder(u, uuid);
        fs::create_directories(record.folder);
        return record;
    }

    std::string owned_image(const fs::path &folder, const std::string &name)
    {
        const fs::path file = folder / "Images" / name;
        testsupport::write_file(file, "PNG " + name);
        return file.string();
    }

    void add_umbrella(const std::string &device_id, const std::string &model, const uuids::uuid &u,
                      const std::vector<uuids::uuid> &pages, const uuids::uuid &default_page)
    {
        auto &device = store.device_map[device_id];
        if (device.id.empty()) {
            device = store.make_device_record(model);
            device.id = device_id;
        }
        tcv::dom::Umbrella record;
        record.UUID = u;
        record.Name = "Profile " + device_id;
        record.Device = {model, device_id};
        record.folder = umbrella_folder(u);
        record.Pages.Pages = pages;
        record.Pages.Current = pages.front();
        record.Pages.Default = default_page;
        device.umbrellas.emplace(u, record);
        auto all = pages;
        if (!default_page.is_nil())
            all.push_back(default_page);
        for (const auto &p : all)
            device.umbrellas.at(u).Pages.profiles.emplace(p, new_page(u, p, {}));
    }
};

} // namespace storetest
