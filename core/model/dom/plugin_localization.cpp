#include "core/model/dom/plugin_localization.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "core/base/logging/logging.h"
#include "core/base/util/bounded_json.h"

namespace tcv::dom::plugin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char *module_name = "DOM";
constexpr const char *function_name =
    "tcv::dom::Plugin tcv::dom::plugin::localize_plugin(const tcv::dom::Plugin &, const std::string &)";

std::optional<fs::path> find_locale_file(const Plugin &plugin, const std::string &language)
{
    const fs::path folder(plugin.path);
    const std::string name = language + ".json";
    for (const fs::path &candidate : {folder / name, folder / "locales" / name}) {
        std::error_code ec;
        if (fs::exists(fs::status(candidate, ec)))
            return candidate;
    }
    return std::nullopt;
}

template <typename T>
void take_text(T &target, const T &source)
{
    if (!source.empty())
        target = source;
}

template <typename T>
void take_present(std::optional<T> &target, const std::optional<T> &source)
{
    if (source)
        target = source;
}

void localize_action(Action &action, const Action &local)
{
    take_text(action.Name, local.Name);
    take_present(action.Tooltip, local.Tooltip);
    const auto states = std::min(action.States.size(), local.States.size());
    for (std::size_t i = 0; i < states; ++i)
        take_present(action.States[i].Name, local.States[i].Name);
    if (action.Encoder && local.Encoder)
        for (auto &[kind, text] : action.Encoder->TriggerDescription) {
            const auto it = local.Encoder->TriggerDescription.find(kind);
            if (it != local.Encoder->TriggerDescription.end())
                take_text(text, it->second);
        }
}

Plugin apply_locale_file(const Plugin &plugin, const fs::path &file)
{
    const json value = tcv::read_bounded_json_file(file);

    Plugin local;
    from_json(value, local);

    Plugin result = plugin;
    result.locale_file = file.string();
    take_text(result.Name, local.Name);
    take_text(result.Author, local.Author);
    take_text(result.Description, local.Description);
    take_present(result.URL, local.URL);
    take_present(result.SupportURL, local.SupportURL);
    take_present(result.IconMenuItem, local.IconMenuItem);

    if (value.is_object())
        for (auto &action : result.Actions) {
            const auto it = value.find(action.UUID);
            if (it != value.end())
                localize_action(action, it->get<Action>());
        }
    return result;
}

} // namespace

Plugin localize_plugin(const Plugin &plugin, const std::string &language)
{
    const auto file = find_locale_file(plugin, language);
    if (!file) {
        logging::log(4, module_name, function_name, logging::msg_type::text,
                     "No localization '{}' for '{}' found", language, plugin.UUID);
        return plugin;
    }
    try {
        return apply_locale_file(plugin, *file);
    } catch (const std::exception &e) {
        logging::log(1, module_name, function_name, logging::msg_type::text,
                     "Failed to localize '{}' for plugin '{}' with '{}'", language, plugin.UUID, e.what());
        return plugin;
    }
}

} // namespace tcv::dom::plugin
