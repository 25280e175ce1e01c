#pragma once
// Shared by the backup restore and single-action import tests: profile folders written by hand,
// a snapshot of a folder tree, and the application's temporary folder pointed into the test's own.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/dom/action.h"
#include "core/model/dom/profile_folder.h"
#include "core/model/dom/umbrella.h"
#include "core/model/profiles/storage.h"
#include "core/base/util/temp_paths.h"
#include "core/base/util/uuid.h"
#include "tests/support/test_support.h"

namespace restoretest {

namespace fs = std::filesystem;

// Points the application's temporary folder at a folder of the test while it lives.
class TempFolderOverride {
public:
    explicit TempFolderOverride(fs::path folder) : m_previous(tcv::temp_folder_override)
    {
        fs::create_directories(folder);
        tcv::temp_folder_override = std::move(folder);
    }
    ~TempFolderOverride() { tcv::temp_folder_override = m_previous; }
    TempFolderOverride(const TempFolderOverride &) = delete;
    TempFolderOverride &operator=(const TempFolderOverride &) = delete;

private:
    fs::path m_previous;
};

// An action of the type; its first state shows the image file when one is given.
inline tcv::dom::Action make_action(const std::string &type, const fs::path &image = {})
{
    tcv::dom::Action action(type);
    action.ActionID = uuids::random_uuid();
    if (!image.empty())
        action.States.at(0).Image = image.string();
    return action;
}

// A profile of one page written into the root folder. The actions go along row 0 of the Keypad;
// images is called with the page folder first, so actions can name image files that it writes
// into the page's "Images" folder.
struct written_profile {
    tcv::dom::Umbrella umbrella;
    uuids::uuid page;
};

template <typename MakeActions>
written_profile write_profile(const fs::path &root, const std::string &device_id, const std::string &model,
                              const std::string &name, MakeActions make_actions)
{
    tcv::dom::Umbrella umbrella;
    umbrella.UUID = uuids::random_uuid();
    umbrella.Name = name;
    umbrella.Device = {model, device_id};
    umbrella.folder = root / (uuids::to_upper_string(umbrella.UUID) + ".taProfile");

    auto page = tcv::profiles::make_empty_page(model);
    page.UUID = uuids::random_uuid();
    page.folder = umbrella.folder / tcv::profiles::pages_folder_name() / uuids::to_upper_string(page.UUID);
    fs::create_directories(page.folder);
    const std::vector<tcv::dom::Action> actions = make_actions(page.folder);
    auto &keypad = page.Controllers.at(tcv::Controller::Keypad);
    int column = 0;
    for (const auto &action : actions)
        keypad.Actions[{column++, 0}] = action;

    umbrella.Pages.Pages = {page.UUID};
    umbrella.Pages.Current = page.UUID;
    umbrella.Pages.profiles.emplace(page.UUID, page);
    EXPECT_TRUE(tcv::export_profile(page, {}));
    EXPECT_TRUE(tcv::export_umbrella(umbrella, {}));
    return {umbrella, page.UUID};
}

// Writes an image file into the page folder's "Images" folder; its path.
inline fs::path write_image(const fs::path &page_folder, const std::string &name, const std::string &content)
{
    const fs::path file = page_folder / "Images" / name;
    testsupport::write_file(file, content);
    return file;
}

// Every file and folder below the root (links not followed): files with their content, folders
// as "<dir>". Empty when the root does not exist.
inline std::map<std::string, std::string> tree(const fs::path &root)
{
    std::map<std::string, std::string> items;
    if (!fs::exists(root))
        return items;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        items[entry.path().lexically_relative(root).generic_string()] =
            entry.is_directory() ? std::string("<dir>") : testsupport::read_file(entry.path());
    return items;
}

// The names directly inside the folder.
inline std::vector<std::string> names_in(const fs::path &folder)
{
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto &entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace restoretest
