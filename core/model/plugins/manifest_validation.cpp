#include "core/model/plugins/manifest_validation.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tcv::plugins {
namespace {

namespace fs = std::filesystem;
using dom::Platform;

bool is_kept(Platform platform)
{
    return platform == Platform::any || platform == Platform::mac;
}

// Code file suffixes tried per platform, in order; the empty suffix keeps the path as it is.
struct SuffixRow {
    Platform platform;
    std::vector<std::string_view> suffixes;
};

const std::array<SuffixRow, 2> &code_suffixes()
{
    static const std::array<SuffixRow, 2> rows{{
        {Platform::mac, {"", ".html"}},
        {Platform::windows, {"", ".html", ".exe"}},
    }};
    return rows;
}

// Files of these types are read by an interpreter and must not be executable.
bool is_script(const fs::path &file)
{
    static const std::unordered_set<std::string> suffixes{".html", ".js", ".cjs", ".mjs"};
    return suffixes.contains(file.extension().string());
}

bool exists_quietly(const fs::path &path)
{
    std::error_code ec;
    return fs::exists(fs::status(path, ec));
}

// Throws for any file-system error other than a missing file.
bool exists_or_throw(const std::string &path)
{
    return fs::exists(fs::path(path));
}

// True when the file, with links followed, lies strictly inside the folder. Throws on
// file-system errors.
bool lies_inside(const fs::path &file, const fs::path &folder)
{
    const fs::path real_file = fs::weakly_canonical(file);
    const fs::path real_folder = fs::weakly_canonical(folder);
    auto f = real_file.begin();
    for (auto d = real_folder.begin(); d != real_folder.end(); ++d, ++f) {
        if (d->empty() && std::next(d) == real_folder.end())
            break; // a trailing separator names the same folder
        if (f == real_file.end() || *f != *d)
            return false;
    }
    return f != real_file.end();
}

void normalise(dom::Plugin &plugin)
{
    std::erase_if(plugin.platforms, [](const auto &entry) { return !is_kept(entry.first); });
    std::erase_if(plugin.ApplicationsToMonitor, [](const auto &entry) { return !is_kept(entry.first); });
    std::erase_if(plugin.Actions, [](const dom::Action &action) {
        return std::none_of(action.OS.begin(), action.OS.end(), is_kept);
    });

    if (const auto any = plugin.code_paths.find(Platform::any); any != plugin.code_paths.end()) {
        const std::string shared = any->second;
        for (Platform platform : {Platform::mac, Platform::windows}) {
            if (plugin.platforms.contains(platform))
                plugin.code_paths.try_emplace(platform, shared);
        }
    }

    for (const SuffixRow &row : code_suffixes()) {
        const auto code = plugin.code_paths.find(row.platform);
        // An empty path plus a suffix would name a file in the working folder.
        if (!plugin.platforms.contains(row.platform) || code == plugin.code_paths.end() || code->second.empty())
            continue;
        for (std::string_view suffix : row.suffixes) {
            std::string candidate = code->second + std::string(suffix);
            if (exists_quietly(candidate)) {
                code->second = std::move(candidate);
                break;
            }
        }
    }

    for (dom::Action &action : plugin.Actions) {
        if (action.PropertyInspectorPath.empty())
            action.PropertyInspectorPath = plugin.PropertyInspectorPath;
    }
}

// The files whose permissions the validation sets, in order.
std::vector<std::string> executable_files(const dom::Plugin &plugin)
{
    std::vector<std::string> files;
    for (Platform platform : {Platform::mac, Platform::windows}) {
        if (const auto code = plugin.code_paths.find(platform); code != plugin.code_paths.end())
            files.push_back(code->second);
    }
    if (!plugin.IconEditorPath.empty())
        files.push_back(plugin.IconEditorPath);
    return files;
}

bool has_platform_code(const dom::Plugin &plugin, Platform platform, const char *system, std::string &reason)
{
    if (!plugin.platforms.contains(platform))
        return true;
    const auto code = plugin.code_paths.find(platform);
    if (code == plugin.code_paths.end()) {
        reason = std::string(system) + " support defined, but no code provided";
        return false;
    }
    if (!exists_or_throw(code->second)) {
        reason = std::string(system) + " code file not found";
        return false;
    }
    return true;
}

// The checks that refuse the whole plug-in; an empty text when it passes.
std::string refusal_reason(const dom::Plugin &plugin)
{
    if (plugin.path.empty())
        return "internal error: plugin full path incorrect";
    if (!exists_or_throw(plugin.path))
        return "internal error: cannot find plugin on disk";
    if (plugin.UUID.empty())
        return "internal error: plugin has no uuid";
    if (plugin.Name.empty())
        return "missing name";

    if (plugin.user_installed && !plugin.PrivateAPI) {
        if (plugin.SDKVersion < 2)
            return "sdk version too small";
        if (plugin.Software.MinimumVersion.empty())
            return "minimum Tactiva version missing";
        if (plugin.Version.empty())
            return "missing version";
        if (plugin.Category) {
            if (plugin.Category->empty())
                return "empty category name defined";
            if (plugin.CategoryIcon.empty())
                return "category icon not defined";
        }
        if (plugin.platforms.empty())
            return "no OS supported";

        const bool has_code = !plugin.code_paths.empty();
        const bool has_icon_editor = !plugin.IconEditorPath.empty();
        if (has_code && has_icon_editor)
            return "defined both plugin code and icon editor code (can only be one)";
        if (!has_code && !has_icon_editor)
            return "missing code path";
        if (!has_code && !exists_or_throw(plugin.IconEditorPath))
            return "icon editor file not found";
        std::string reason;
        if (has_code && (!has_platform_code(plugin, Platform::mac, "macOS", reason)
                         || !has_platform_code(plugin, Platform::windows, "Windows", reason)))
            return reason;
    }

    // The permission repair below must never reach a file the plug-in does not own: a manifest
    // could otherwise make any of the user's files world-readable or executable.
    for (const std::string &file : executable_files(plugin)) {
        if (!file.empty() && !lies_inside(file, plugin.path))
            return "code file outside plug-in folder";
    }
    return {};
}

std::string action_drop_reason(const dom::Plugin &plugin, const dom::Action &action)
{
    if (action.UUID.empty())
        return "missing UUID";
    if (action.Name.empty())
        return "missing name";
    if (action.States.empty())
        return "missing at least one state";
    if (!plugin.PrivateAPI && action.ShouldShowRefreshButton)
        return "private api not allowed: ShouldShowRefreshButton";
    if (action.Controllers.empty())
        return "missing controller capabilities";
    if (action.Controllers.contains(tcv::Controller(tcv::Controller::none)))
        return "invalid controller type defined";
    return {};
}

void drop_unusable_items(dom::Plugin &plugin, std::vector<std::string> &notes)
{
    std::erase_if(plugin.Actions, [&](const dom::Action &action) {
        std::string reason = action_drop_reason(plugin, action);
        if (reason.empty())
            return false;
        notes.push_back("dropped action '" + action.UUID + "' (" + reason + ")");
        return true;
    });

    if (!plugin.Profiles)
        return;
    std::erase_if(*plugin.Profiles, [&](const dom::PluginProfile &profile) {
        std::string reason;
        try {
            if (!exists_or_throw(profile.file))
                reason = "profile not found on disk";
        } catch (const std::exception &e) {
            reason = e.what();
        }
        if (reason.empty())
            return false;
        notes.push_back("dropped embedded profile '" + profile.Name + ":" + std::to_string(profile.DeviceType)
                        + "' (" + reason + ")");
        return true;
    });
}

// Sets the one permission a plug-in's file needs; false when it could not be set. Only regular
// files inside the plug-in folder are touched, never a link or what it points to.
bool repair_permissions(const fs::path &file, const fs::path &folder)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec)) || ec)
        return false;
    try {
        if (!lies_inside(file, folder))
            return false;
    } catch (const fs::filesystem_error &) {
        return false;
    }
    using fs::perms;
    const perms wanted = is_script(file) ? perms::owner_read | perms::owner_write | perms::group_read | perms::others_read
                                         : perms::owner_all | perms::group_read | perms::group_exec
                                               | perms::others_read | perms::others_exec;
    fs::permissions(file, wanted, fs::perm_options::replace, ec);
    return !ec;
}

void repair_all_permissions(const dom::Plugin &plugin, std::vector<std::string> &notes)
{
    std::string failed;
    for (const std::string &file : executable_files(plugin)) {
        if (!repair_permissions(file, plugin.path))
            failed += "'" + file + "',";
    }
    if (!failed.empty()) {
        failed.pop_back();
        notes.push_back("failed to set permissions: " + failed);
    }
}

ValidationResult run(dom::Plugin &plugin)
{
    normalise(plugin);

    std::string reason;
    try {
        reason = refusal_reason(plugin);
    } catch (const std::exception &e) {
        reason = e.what();
    }
    if (!reason.empty())
        return {false, "Plugin invalid '" + plugin.UUID + "': (" + reason + ")"};

    std::vector<std::string> notes;
    drop_unusable_items(plugin, notes);
    repair_all_permissions(plugin, notes);

    ValidationResult result{true, {}};
    if (!notes.empty()) {
        result.message = plugin.UUID + " integrity restored...\n";
        for (const std::string &note : notes)
            result.message += "\t..." + note + "\n";
    }
    return result;
}

} // namespace

ValidationResult validate_plugin(dom::Plugin &plugin)
{
    try {
        return run(plugin);
    } catch (const std::exception &e) {
        // Only memory exhaustion gets here.
        return {false, "Plugin invalid '" + plugin.UUID + "': (" + e.what() + ")"};
    }
}

} // namespace tcv::plugins
