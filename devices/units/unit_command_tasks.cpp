#include "devices/units/unit_command_tasks.h"

#include "devices/protocols/hw_comm_imp.h"

namespace kind = tcv::units::task_kind;

TCVCommOpenTask::TCVCommOpenTask(TCVHWCommImp *unit, std::int32_t priority)
    : TCVCommTask(kind::Open, unit, priority)
{
}

tcv::hw::error_t TCVCommOpenTask::execute()
{
    return unit->open();
}

TCVCommPreheatUnitTask::TCVCommPreheatUnitTask(TCVHWCommImp *unit, std::int32_t priority)
    : TCVCommTask(kind::Preheat, unit, priority)
{
}

tcv::hw::error_t TCVCommPreheatUnitTask::execute()
{
    return tcv::hw::ERR_SUCCESS;
}

TCVCommKeepAliveTask::TCVCommKeepAliveTask(TCVHWCommImp *unit, std::int32_t priority)
    : TCVCommTask(kind::Ping, unit, priority)
{
}

tcv::hw::error_t TCVCommKeepAliveTask::execute()
{
    return unit->ping();
}

TCVCommSetBacklightTask::TCVCommSetBacklightTask(TCVHWCommImp *unit, std::int32_t level, bool off,
                                                 std::int32_t priority)
    : TCVCommTask(kind::SetBacklight, unit, priority), level(level), off(off)
{
}

tcv::hw::error_t TCVCommSetBacklightTask::execute()
{
    const tcv::hw::error_t result = unit->setBrightness(level, off);
    if (result == tcv::hw::ERR_SUCCESS) {
        const tcv::hw::device record = unit->unitRecord;
        emit reportCommand(record, QByteArrayLiteral("BRIGHTNESS"));
    }
    return result;
}

TCVCommSetLEDRGBTask::TCVCommSetLEDRGBTask(TCVHWCommImp *unit, std::int32_t led, std::uint8_t r, std::uint8_t g,
                                           std::uint8_t b)
    : TCVCommTask(kind::SetLEDRGB, unit), led(led), red(r), green(g), blue(b)
{
}

tcv::hw::error_t TCVCommSetLEDRGBTask::execute()
{
    return unit->setLEDColor(led, red, green, blue);
}

TCVCommSetSleepDelayTask::TCVCommSetSleepDelayTask(TCVHWCommImp *unit, std::int32_t seconds, std::int32_t priority)
    : TCVCommTask(kind::SetSleepDelay, unit, priority), seconds(seconds)
{
}

tcv::hw::error_t TCVCommSetSleepDelayTask::execute()
{
    if (seconds < 0)
        return tcv::hw::ERR_FAILED;
    return unit->setSleepDelay(seconds);
}

TCVCommSetDialTickPatternTask::TCVCommSetDialTickPatternTask(TCVHWCommImp *unit, std::int32_t pattern)
    : TCVCommTask(kind::SetDialTickPattern, unit), pattern(pattern)
{
}

tcv::hw::error_t TCVCommSetDialTickPatternTask::execute()
{
    return unit->setDialTickPattern(pattern);
}

TCVCommSetDialHapticPatternTask::TCVCommSetDialHapticPatternTask(TCVHWCommImp *unit, std::int32_t pattern)
    : TCVCommTask(kind::SetDialHapticPattern, unit), pattern(pattern)
{
}

tcv::hw::error_t TCVCommSetDialHapticPatternTask::execute()
{
    return unit->setDialHapticPattern(pattern);
}

TCVCommUploadContextTask::TCVCommUploadContextTask(TCVHWCommImp *unit, std::string name, nlohmann::json data)
    : TCVCommTask(kind::UploadContext, unit), name(std::move(name)), data(std::move(data))
{
}

tcv::hw::error_t TCVCommUploadContextTask::execute()
{
    return unit->uploadContext(name, QByteArray::fromStdString(data.dump()));
}

TCVCommUpdateFWTask::TCVCommUpdateFWTask(TCVHWCommImp *unit, std::string path)
    : TCVCommTask(kind::UpdateFW, unit), path(std::move(path))
{
}

tcv::hw::error_t TCVCommUpdateFWTask::execute()
{
    return unit->updateFirmware(path);
}

TCVCommSetTriggerLvlTask::TCVCommSetTriggerLvlTask(TCVHWCommImp *unit, std::int32_t trigger, std::int32_t level)
    : TCVCommTask(kind::SetTriggerLevel, unit), trigger(trigger), level(level)
{
}

tcv::hw::error_t TCVCommSetTriggerLvlTask::execute()
{
    return unit->setTriggerLevel(trigger, static_cast<std::uint8_t>(level));
}

TCVCommKeysClaimTask::TCVCommKeysClaimTask(TCVHWCommImp *unit, Claim claim)
    : TCVCommTask(kind::Claim, unit, 3), claim(std::move(claim))
{
}

tcv::hw::error_t TCVCommKeysClaimTask::execute()
{
    if (const auto *keys = std::get_if<std::set<int>>(&claim))
        return unit->storeKeyClaims(*keys);
    if (const auto *number = std::get_if<int>(&claim))
        return unit->refreshKeyClaims(static_cast<std::uint32_t>(*number));
    return tcv::hw::ERR_NOT_SUPPORTED;
}

TCVCommSetBSModeTask::TCVCommSetBSModeTask(TCVHWCommImp *unit) : TCVCommTask(kind::SetBSMode, unit, 3) {}

tcv::hw::error_t TCVCommSetBSModeTask::execute()
{
    return tcv::hw::ERR_SUCCESS;
}
