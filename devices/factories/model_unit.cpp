#include "devices/factories/model_unit.h"

TCVHWCommModelImp::TCVHWCommModelImp(const tcv::hw::device &unit, tcv::hw::unit_class stands_for)
    : TCVHWCommImp(unit), unitClass(stands_for)
{
}

std::int32_t TCVHWCommModelImp::deviceKeyIndex(std::int32_t key)
{
    return key >= 0 && key < keyCount() ? key : -1;
}

std::int32_t TCVHWCommModelImp::keyTileIndex(std::int32_t key)
{
    const std::int32_t index = deviceKeyIndex(key);
    return index >= 0 && keyOriginTable ? index + 1 : index;
}

bool TCVHWCommModelImp::parseFirmwareVersion(const std::string &text, TCVFirmwareVersion &out)
{
    return tcv::hw::parse_dotted_firmware_version(text, out);
}

bool TCVHWCommModelImp::isNewerFirmware(const TCVFirmwareVersion &a, const TCVFirmwareVersion &b, bool keepLettered)
{
    return tcv::hw::is_newer_dotted_firmware(a, b, keepLettered);
}
