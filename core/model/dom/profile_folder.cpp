#include "core/model/dom/profile_folder.h"

#include <ios>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/model/dom/folder_names.h"
#include "core/model/dom/manifest_files.h"
#include "core/model/dom/page_manifest_json.h"
#include "core/model/dom/profile_import.h"
#include "core/model/dom/profile_import_v1.h"
#include "core/model/dom/profile_manifest_json.h"
#include "core/base/logging/logging.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace tcv {
namespace {

using logging::msg_type;

constexpr const char import_function[] = "std::optional<dom::Umbrella> tcv::import_umbrella(const std::filesystem::path &)";
constexpr const char export_umbrella_function[] = "bool tcv::export_umbrella(const dom::Umbrella &, options_t)";
constexpr const char export_profile_function[] = "bool tcv::export_profile(const dom::Profile &, options_t)";

std::runtime_error unknown_version(const uuids::uuid &id)
{
    return std::runtime_error("unknown version of profile: " + uuids::to_string(id));
}

std::optional<dom::Umbrella> read_profile_folder(fs::path folder)
{
    if (!folder.has_filename() && folder.has_relative_path())
        folder = folder.parent_path();
    const auto id = tcv::uuid_from_path(folder);
    if (id.is_nil())
        throw std::runtime_error("umbrella has malformed uuid: " + folder.stem().string());

    const json manifest = dom::read_json_file(folder / "manifest.json");
    std::string version;
    try {
        version = manifest.at("Version").get<std::string>();
    } catch (const json::exception &) {
        throw unknown_version(id);
    }

    try {
        if (version == "1.0")
            return dom::profile::v10::import_umbrella(id, folder, manifest);
        if (version == "2.0")
            return dom::profile::v20::import_umbrella(id, folder, manifest);
        if (version == "3.0")
            return dom::profile::v30::import_umbrella(id, folder, manifest);
    } catch (const json::exception &) {
        throw unknown_version(id);
    }
    throw unknown_version(id);
}

void log_export_failure(const char *function)
{
    const int level = logging::default_level();
    try {
        throw;
    } catch (const json::exception &e) {
        logging::log(level, "TCVExport", function, msg_type::text, "{}", logging::string_printf("ERROR JSON: %s", e.what()));
    } catch (const std::ios_base::failure &e) {
        logging::log(level, "TCVExport", function, msg_type::text, "{}", logging::string_printf("ERROR I/O: %s", e.what()));
    } catch (const std::runtime_error &e) {
        logging::log(level, "TCVExport", function, msg_type::text, "{}", logging::string_printf("RT ERROR: %s", e.what()));
    } catch (...) {
        logging::log(level, "TCVExport", function, msg_type::text, "{}", "INTERNAL FAILURE");
    }
}

int indent_for(options_t options)
{
    return options.test(readable_output_bit) ? 2 : 0;
}

} // namespace

std::optional<dom::Umbrella> import_umbrella(const fs::path &folder)
{
    return import_umbrella(folder, dom::ContentOrigin::user_store);
}

std::optional<dom::Umbrella> import_umbrella(const fs::path &folder, dom::ContentOrigin origin)
{
    try {
        auto umbrella = read_profile_folder(folder);
        if (umbrella && origin == dom::ContentOrigin::outside)
            dom::drop_outside_resources(*umbrella);
        return umbrella;
    } catch (const json::exception &e) {
        logging::log(0, "DOM", import_function, msg_type::text, "ERROR JSON: {}", e.what());
    } catch (const std::ios_base::failure &e) {
        logging::log(0, "DOM", import_function, msg_type::text, "ERROR I/O: {}", e.what());
    } catch (const std::runtime_error &e) {
        logging::log(0, "DOM", import_function, msg_type::text, "RT ERROR: {}", e.what());
    } catch (...) {
        logging::log(0, "DOM", import_function, msg_type::text, "INTERNAL FAILURE");
    }
    return std::nullopt;
}

bool export_umbrella(const dom::Umbrella &umbrella, options_t options)
{
    try {
        json manifest;
        dom::to_json(manifest, umbrella);
        dom::write_json_file(manifest, umbrella.folder / "manifest.json", indent_for(options));
        return true;
    } catch (...) {
        log_export_failure(export_umbrella_function);
        return false;
    }
}

bool export_profile(const dom::Profile &page, options_t options)
{
    try {
        json manifest;
        dom::to_json(manifest, page);
        if (options.test(readable_output_bit))
            manifest["$uuid"] = uuids::to_string(page.UUID);
        dom::write_json_file(manifest, page.folder / "manifest.json", indent_for(options));
        return true;
    } catch (...) {
        log_export_failure(export_profile_function);
        return false;
    }
}

} // namespace tcv
