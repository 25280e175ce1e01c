#include "devices/firmware/legacy_firmware.h"

#include <stdexcept>

#include "devices/protocols/hw_comm_imp.h"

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

bool is_legacy_firmware(const legacy_versions_t &table, TCVHWCommImp &unit, const std::string &version)
{
    const auto threshold = table.find(unit.unitRecord.model);
    if (threshold == table.end())
        return false;
    fw_version_t parsed;
    try {
        if (!unit.parseFirmwareVersion(version, parsed))
            return false;
    } catch (const std::invalid_argument &) {
        return false;
    }
    return unit.isNewerFirmware(threshold->second, parsed, true);
}

} // namespace tcv::hw
