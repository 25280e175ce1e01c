#include "core/model/dom/plugin_import.h"

#include <algorithm>
#include <ios>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/model/dom/json_forms.h"
#include "core/base/logging/logging.h"
#include "core/base/util/bounded_json.h"
#include "core/base/util/safe_files.h"

namespace tcv::dom::plugin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char *module_name = "DOM";
constexpr int level_error = 0;
constexpr int level_warning = 1;

// The signatures the import's records carry, as its callers know them.
constexpr const char *import_signature =
    "std::optional<tcv::dom::Plugin> tcv::dom::plugin::import_plugin(const std::filesystem::path &, bool)";
constexpr const char *secrets_signature =
    "std::optional<dom::Secrets> tcv::dom::plugin::pvt::import_secrets(const std::filesystem::path &)";
constexpr const char *schema_signature =
    "void tcv::dom::plugin::pvt::load_assistant_settings_schema(dom::Plugin &)";
constexpr const char *description_signature =
    "void tcv::dom::plugin::pvt::load_assistant_description_md(dom::Plugin &)";

void log_import_error(const char *format, const char *text)
{
    logging::log(level_error, module_name, import_signature, logging::msg_type::text, "{}",
                 logging::string_printf(format, text));
}

// Strict, bounded JSON from a file: a missing, unreadable, oversized or special file throws
// std::ios_base::failure.
json parse_json_file(const fs::path &path)
{
    return tcv::read_bounded_json_file(path);
}

// A referenced file that a plug-in from outside places outside its folder is treated as if it were
// not there.
[[noreturn]] void throw_outside(const fs::path &path)
{
    throw fs::filesystem_error("file outside the plug-in folder", path,
                               std::make_error_code(std::errc::no_such_file_or_directory));
}

bool referenced_file_allowed(const Plugin &plugin, const std::string &name)
{
    return !plugin.user_installed || pvt::is_plugin_local_reference(name, plugin.path);
}

// The folder without a trailing empty element, with links followed where the path exists.
fs::path normal_form(const fs::path &path)
{
    fs::path result = fs::weakly_canonical(fs::absolute(path));
    if (result.has_relative_path() && result.filename().empty())
        result = result.parent_path();
    return result;
}

// Resolves one file reference of the plug-in; outside content may only name files in its folder.
class ReferenceResolver {
public:
    ReferenceResolver(const fs::path &folder, bool from_outside) : m_folder(folder), m_contain(from_outside) {}

    void operator()(std::string &path) const
    {
        if (m_contain && !path.empty() && !pvt::is_plugin_local_reference(path, m_folder))
            path.clear();
        else
            pvt::resolve_plugin_path(path, m_folder);
    }

private:
    const fs::path &m_folder;
    bool m_contain;
};

void resolve_references(Plugin &plugin, const fs::path &folder)
{
    const ReferenceResolver resolve(folder, plugin.user_installed);
    resolve(plugin.Icon);
    resolve(plugin.CategoryIcon);
    resolve(plugin.IconEditorPath);
    resolve(plugin.PropertyInspectorPath);
    for (auto &[platform, path] : plugin.code_paths)
        resolve(path);
    for (auto &action : plugin.Actions) {
        resolve(action.Icon);
        resolve(action.PropertyInspectorPath);
        for (auto &state : action.States) {
            resolve(state.Image);
            resolve(state.MultiActionImage);
        }
        if (action.Encoder) {
            resolve(action.Encoder->Icon);
            resolve(action.Encoder->background);
        }
    }
    if (plugin.Profiles) {
        for (auto &profile : *plugin.Profiles) {
            profile.file = profile.Name + ".tactivaProfile";
            resolve(profile.file);
        }
    }
    if (plugin.Files) {
        for (auto &file : *plugin.Files)
            resolve(file.Path);
    }
}

MarketplaceIdentity read_marketplace(const json &value)
{
    return {forms::uuid(value, "ProductID"), forms::uuid(value, "VariantID"), forms::uuid(value, "VersionID")};
}

std::vector<FileChecksum> read_checksums(const json &files)
{
    std::vector<FileChecksum> result;
    result.reserve(files.size());
    for (const auto &element : files)
        result.push_back({forms::text(element, "Path"), forms::text(element, "Hash"), forms::flag(element, "Required")});
    return result;
}

Plugin import_protected(const json &manifest, const fs::path &folder, bool user_installed)
{
    Plugin plugin = *pvt::plugin_from_manifest(manifest, folder, user_installed);
    if (plugin.SDKVersion <= 2)
        throw std::runtime_error("Marketplace plugin has invalid SDK version");

    const auto *marketplace = forms::member(manifest, "Marketplace");
    if (!marketplace)
        throw std::runtime_error("Marketplace plugin is missing identity");
    plugin.Marketplace = read_marketplace(*marketplace);

    const auto *files = forms::member(manifest, "Files");
    if (!files || !files->is_array())
        throw std::runtime_error("Marketplace plugin is missing codesign");
    plugin.Files = read_checksums(*files);

    if (const auto *secrets = forms::member(manifest, "Secrets"))
        plugin.secrets = make_protected_json(*secrets);
    return plugin;
}

Plugin import_plain(const json &manifest, const fs::path &folder, bool user_installed)
{
    Plugin plugin = *pvt::plugin_from_manifest(manifest, folder, user_installed);
    const fs::path secrets_path = folder / "secrets.json";
    std::error_code ec;
    if (!fs::exists(secrets_path, ec))
        return plugin;
    // Like every file a plug-in from outside names, its secrets must lie inside its folder.
    if (!referenced_file_allowed(plugin, secrets_path.filename().string())) {
        logging::log(level_error, module_name, secrets_signature, logging::msg_type::text,
                     "Failed to load secrets at {}: file outside the plug-in folder", secrets_path.string());
        return plugin;
    }
    if (auto secrets = pvt::import_secrets(secrets_path))
        plugin.secrets = std::move(*secrets);
    return plugin;
}

Plugin import_folder(const fs::path &folder, bool user_installed)
{
    const fs::path manifest_path = folder / "manifest.json";
    const std::string bytes = tcv::read_bounded_file(manifest_path);
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    Plugin plugin = pvt::is_protected_manifest(view)
                        ? import_protected(pvt::parse_protected_manifest(view, manifest_path.string()), folder,
                                           user_installed)
                        : import_plain(tcv::parse_bounded_json(bytes), folder, user_installed);

    for (auto &action : plugin.Actions)
        action.Plugin = ActionOrigin{plugin.UUID, plugin.Name, plugin.Version};
    resolve_references(plugin, folder);
    pvt::load_assistant_settings_schema(plugin);
    pvt::load_assistant_description_md(plugin);
    return plugin;
}

} // namespace

std::optional<Plugin> import_plugin(const std::filesystem::path &folder, bool user_installed)
{
    try {
        return import_folder(folder, user_installed);
    } catch (const json::exception &e) {
        log_import_error("ERROR JSON: %s", e.what());
    } catch (const std::ios_base::failure &e) {
        log_import_error("ERROR I/O: %s", e.what());
    } catch (const std::runtime_error &e) {
        log_import_error("RT ERROR: %s", e.what());
    } catch (...) {
        logging::log(level_error, module_name, import_signature, logging::msg_type::text, "INTERNAL FAILURE");
    }
    return std::nullopt;
}

namespace pvt {

std::optional<Secrets> import_secrets(const std::filesystem::path &path)
{
    try {
        return make_protected_json(parse_json_file(path));
    } catch (const std::exception &e) {
        logging::log(level_error, module_name, secrets_signature, logging::msg_type::text,
                     "Failed to load secrets at {}: {}", path.string(), e.what());
    }
    return std::nullopt;
}

void load_assistant_settings_schema(Plugin &plugin)
{
    const fs::path folder = plugin.path;
    for (auto &action : plugin.Actions) {
        if (!action.SettingsSchema)
            continue;
        const fs::path path = folder / *action.SettingsSchema;
        try {
            if (!referenced_file_allowed(plugin, *action.SettingsSchema))
                throw_outside(path);
            action.settings_schema = parse_json_file(path);
        } catch (const std::exception &e) {
            logging::log(level_warning, module_name, schema_signature, logging::msg_type::text,
                         "failed to load schema '{}' for action '{}': {}", path.string(), action.UUID, e.what());
            action.settings_schema = json::object();
        }
    }
}

void load_assistant_description_md(Plugin &plugin)
{
    const fs::path folder = plugin.path;
    for (auto &action : plugin.Actions) {
        if (!action.Description)
            continue;
        const fs::path path = folder / *action.Description;
        std::error_code error;
        try {
            if (!referenced_file_allowed(plugin, *action.Description))
                throw_outside(path);
            action.description_text = tcv::read_file(path);
            continue;
        } catch (const fs::filesystem_error &e) {
            error = e.code();
        } catch (const std::exception &) {
            error = std::error_code(EIO, std::generic_category());
        }
        logging::log(level_warning, module_name, description_signature, logging::msg_type::text,
                     "failed to load description '{}' for action '{}': {}", path.string(), action.UUID,
                     error.message());
        action.description_text.clear();
    }
}

void resolve_plugin_path(std::string &path, const std::filesystem::path &folder)
{
    if (!path.empty())
        path = (folder / path).string();
}

bool is_plugin_local_reference(const std::filesystem::path &reference, const std::filesystem::path &folder) noexcept
{
    if (reference.empty() || reference.has_root_path())
        return false;
    try {
        const fs::path base = normal_form(folder);
        const fs::path target = normal_form(folder / reference);
        const auto [in_base, in_target] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
        return in_base == base.end() && in_target != target.end();
    } catch (...) {
        return false;
    }
}

} // namespace pvt

} // namespace tcv::dom::plugin
