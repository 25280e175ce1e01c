#pragma once
// Opens a profile bundle or single-action file and offers what an import needs: its type, its
// package description, the profiles it holds, and extraction of its manifests, profile folders and
// resources into a working folder. The archive is only read. One thread at a time per instance.

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/packaging/formats.h"
#include "core/model/packaging/package_info.h"
#include "core/base/util/uuid.h"

namespace orv::zip {
class Reader;
}

namespace tcv::packaging {

class bundle_reader {
public:
    struct profile_entry {
        uuids::uuid uuid;
        std::string name;
    };

    // An archive that cannot be opened leaves a reader of type invalid with no entries.
    explicit bundle_reader(const std::filesystem::path &archive);
    ~bundle_reader();
    bundle_reader(const bundle_reader &) = delete;
    bundle_reader &operator=(const bundle_reader &) = delete;

    bundle_type type() const { return m_type; }

    // The description in "package.json"; none when the entry is missing or unreadable (logged).
    std::optional<PackageInfo> package_description() const;

    // Every readable profile manifest in archive order, from folders named "<uuid>.taProfile";
    // unreadable ones are skipped.
    std::vector<profile_entry> load_profiles() const;

    // Extracts the entries matching the pattern below the target folder. A failed or stopped
    // extraction removes the target folder, and entries that would land outside it are refused.
    bool unpack(const std::filesystem::path &target, std::string_view pattern, std::stop_token stop);

    // Legacy bundles land below the target's "Profiles"; version 1 bundles keep their layout, so
    // "Resources/manifest.json" comes along. Other types extract nothing.
    bool unpack_manifests(const std::filesystem::path &target, std::stop_token stop);
    // The listed profile folders (all when the list is empty); a legacy bundle extracts whole.
    bool unpack_profiles(const std::filesystem::path &target, const std::vector<uuids::uuid> &profiles,
                         std::stop_token stop);
    // The resources manifest and the listed resource folders (the whole tree when the list is
    // empty); nothing to do for a legacy bundle.
    bool unpack_resources(const std::filesystem::path &target, const std::vector<uuids::uuid> &resources,
                          std::stop_token stop);

private:
    bundle_type detect_type() const;
    bool unpack_each(const std::filesystem::path &target, const std::vector<std::string> &patterns,
                     const std::stop_token &stop);

    std::unique_ptr<orv::zip::Reader> m_zip;
    bundle_type m_type = bundle_type::invalid;
};

} // namespace tcv::packaging
