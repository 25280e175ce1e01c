#include "core/model/dom/bundle_reader.h"

#include "core/model/dom/manifest_readers.h"
#include "core/model/dom/umbrella.h"
#include "core/base/logging/logging.h"
#include "core/base/util/bounded_json.h"
#include "core/base/util/str.h"
#include "core/base/util/zip_reader.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace fs = std::filesystem;

namespace tcv::packaging {

namespace {

constexpr const char module_name[] = "packaging";

} // namespace

bundle_reader::bundle_reader(const fs::path &archive) : m_zip(std::make_unique<orv::zip::Reader>())
{
    if (auto opened = m_zip->open(archive); !opened) {
        logging::log(0, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "opening bundle failed: {} ({})", opened.error().message, archive.filename().string());
        return;
    }
    m_type = detect_type();
}

bundle_reader::~bundle_reader() = default;

bundle_type bundle_reader::detect_type() const
{
    if (const auto info = package_description())
        return bundle_type_for(*info);
    for (const auto &entry : m_zip->entries()) {
        if (is_profile_manifest_entry(entry.name))
            return bundle_type::legacy;
    }
    return bundle_type::invalid;
}

std::optional<PackageInfo> bundle_reader::package_description() const
{
    const auto &entries = m_zip->entries();
    const auto entry = std::find_if(entries.begin(), entries.end(), [](const orv::zip::Entry &e) {
        return orv::str::is_equal(e.name, package_file_name, false);
    });
    if (entry == entries.end())
        return std::nullopt;

    std::string error;
    if (entry->size > limits::manifest_bytes) {
        error = "larger than " + std::to_string(limits::manifest_bytes) + " bytes";
    } else if (auto bytes = m_zip->read_entry(entry->name); !bytes) {
        error = "extraction failed: " + bytes.error().message;
    } else {
        try {
            return parse_package_info(
                std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()));
        } catch (const nlohmann::json::exception &e) {
            error = std::string("deserialization failed: ") + e.what();
        }
    }
    logging::log(0, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                 "reading expected package info from bundle failed: {}", error);
    return std::nullopt;
}

std::vector<bundle_reader::profile_entry> bundle_reader::load_profiles() const
{
    std::vector<profile_entry> profiles;
    for (const auto &entry : m_zip->entries()) {
        if (!is_profile_manifest_entry(entry.name))
            continue;
        const auto id = uuids::uuid::from_string(fs::path(entry.name).parent_path().stem().string());
        if (!id || entry.size > limits::manifest_bytes)
            continue;
        const auto bytes = m_zip->read_entry(entry.name);
        if (!bytes)
            continue;
        const auto j = tcv::parse_bounded_json(
            std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()), nullptr);
        // A manifest that is not a JSON object is as unreadable as one that is not JSON.
        if (!j || !j->is_object())
            continue;
        dom::Umbrella umbrella;
        dom::from_json(*j, umbrella);
        profiles.push_back({*id, umbrella.Name});
    }
    return profiles;
}

bool bundle_reader::unpack(const fs::path &target, std::string_view pattern, std::stop_token stop)
{
    // An archive that never opened has nothing to give, and its target is left alone.
    if (!m_zip->is_open())
        return false;
    const std::string wanted(pattern);
    auto done = m_zip->extract_all(
        target, [&](const orv::zip::Entry &entry) { return orv::str::wildcard_match(entry.name, wanted, false); },
        stop);
    if (done)
        return true;
    const auto &error = done.error();
    if (error.code == orv::zip::error_code::cancelled) {
        logging::log(2, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "unpacking bundle stopped: {}", wanted);
    } else {
        const std::string where = error.subject.empty() ? std::string() : " (" + error.subject + ")";
        logging::log(0, module_name, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "unpacking bundle failed: {}{}", error.message, where);
    }
    return false;
}

bool bundle_reader::unpack_each(const fs::path &target, const std::vector<std::string> &patterns,
                                const std::stop_token &stop)
{
    for (const auto &pattern : patterns) {
        if (!unpack(target, pattern, stop))
            return false;
    }
    return true;
}

bool bundle_reader::unpack_manifests(const fs::path &target, std::stop_token stop)
{
    constexpr std::string_view manifests = "*/manifest.json";
    switch (m_type) {
    case bundle_type::legacy:
        return unpack(target / profiles_folder_name, manifests, stop);
    case bundle_type::version1:
        return unpack(target, manifests, stop);
    default:
        return false;
    }
}

bool bundle_reader::unpack_profiles(const fs::path &target, const std::vector<uuids::uuid> &profiles,
                                    std::stop_token stop)
{
    switch (m_type) {
    case bundle_type::legacy:
        return unpack(target / profiles_folder_name, "*", stop);
    case bundle_type::version1: {
        const std::string folder = std::string(profiles_folder_name) + "/";
        std::vector<std::string> patterns;
        if (profiles.empty())
            patterns.push_back(folder + "*");
        for (const auto &id : profiles)
            patterns.push_back(folder + uuids::to_string(id) + ".taProfile/*");
        return unpack_each(target, patterns, stop);
    }
    default:
        return false;
    }
}

bool bundle_reader::unpack_resources(const fs::path &target, const std::vector<uuids::uuid> &resources,
                                     std::stop_token stop)
{
    switch (m_type) {
    case bundle_type::legacy:
        return true;
    case bundle_type::version1: {
        const std::string folder = std::string(resources_folder_name) + "/";
        std::vector<std::string> patterns;
        if (resources.empty())
            patterns.push_back(folder + "*");
        else
            patterns.push_back(folder + std::string(manifest_file_name));
        for (const auto &id : resources)
            patterns.push_back(folder + uuids::to_string(id) + "/*");
        return unpack_each(target, patterns, stop);
    }
    default:
        return false;
    }
}

} // namespace tcv::packaging
