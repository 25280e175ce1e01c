#include "core/model/packaging/formats.h"

#include "core/base/util/str.h"
#include "core/base/util/uuid.h"

namespace tcv::packaging {

bundle_type bundle_type_for(const PackageInfo &info)
{
    if (info.format_version == 0)
        return bundle_type::invalid;
    return info.format_version == current_format_version ? bundle_type::version1 : bundle_type::unsupported;
}

bool is_profile_manifest_entry(std::string_view entry_name)
{
    return orv::str::wildcard_match(entry_name, legacy_manifest_pattern, false);
}

void patch_umbrella_for_bundle(dom::Umbrella &umbrella, device_id_map &device_ids)
{
    auto [it, added] = device_ids.try_emplace(umbrella.Device.UUID);
    if (added)
        it->second = uuids::to_string(uuids::random_uuid());
    umbrella.Device.UUID = it->second;
    umbrella.Pages.Current = uuids::uuid{};
    umbrella.PreconfiguredName.reset();
    umbrella.InstalledByPluginUUID.reset();
    umbrella.ReadOnly.reset();
}

} // namespace tcv::packaging
