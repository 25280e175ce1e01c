#include "devices/units/unit_task.h"

#include <array>

namespace {

constexpr std::array<const char *, 22> kind_names = {
    "Open",          "Preheat",         "Ping",       "ShowLogo",      "SetBacklight",       "SetLEDRGB",
    "SetSleepDelay", "SetDialTickPattern", "SetDialHapticPattern", "UploadXImage", "UploadFullImage",
    "UploadXYWHImage", "SetFullRGB",    "SetRGB",     "UploadLogo",    "UploadContext",      "ReadKeys",
    "UpdateFW",      "SleepDog",        "SetTriggerLevel", "Claim",    "SetBSMode",
};

} // namespace

TCVCommTask::TCVCommTask(std::int32_t kind, TCVHWCommImp *unit, std::int32_t priority)
    : kind(kind), unit(unit), priority(priority)
{
}

TCVCommTask::~TCVCommTask() = default;

std::int32_t TCVCommTask::target() const
{
    return -1;
}

std::string TCVCommTask::kindName(std::int32_t kind)
{
    if (kind >= 1 && kind <= static_cast<std::int32_t>(kind_names.size()))
        return kind_names[static_cast<std::size_t>(kind - 1)];
    return "Unknown " + std::to_string(kind);
}

TCVCommRegionTask::TCVCommRegionTask(TCVHWCommImp *unit, const QRect &region, std::int32_t priority)
    : TCVCommTask(tcv::units::task_kind::UploadXYWHImage, unit, priority), region(region)
{
}

namespace tcv::units {

std::optional<tcv::hw::error_t> runTask(TCVCommTask &task)
{
    if (task.skipped)
        return std::nullopt;
    return task.execute();
}

void destroyTask(IPool &pool, TCVCommTask *task) noexcept
{
    if (!task)
        return;
    // The block starts where the most derived object does.
    void *block = dynamic_cast<void *>(task);
    task->~TCVCommTask();
    pool.deallocate(block);
}

} // namespace tcv::units
