#include "devices/firmware/legacy_firmware.h"

#include <stdexcept>

namespace tcv::hw {

const legacy_versions_t &legacy_firmware_versions()
{
    static const legacy_versions_t table{
        {"31VKM4401", {1, 0, 170133, 0, 0}},
        {"31VKM4402", {1, 2, 4, 0, 0}},
        {"31VLS4401", {2, 0, 3, 1, 0}},
        {"TAMBERLO", {3, 6, 2, 0, 0}},
    };
    return table;
}

bool is_legacy_firmware(const legacy_versions_t &table, std::string_view model, std::string_view version)
{
    const auto threshold = table.find(model);
    if (threshold == table.end())
        return false;
    fw_version_t unit;
    try {
        if (!parse_firmware_version(version, unit))
            return false;
    } catch (const std::invalid_argument &) {
        return false;
    }
    return is_newer_firmware(threshold->second, unit, true);
}

} // namespace tcv::hw
