#pragma once
// The command tasks of the unit layer: each carries one request to the unit's protocol object.
// The unit's setters build them, the unit thread runs them and handles their results.

#include <cstdint>
#include <set>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "devices/units/unit_task.h"

class TCVCommOpenTask final : public TCVCommTask {
    Q_OBJECT
public:
    explicit TCVCommOpenTask(TCVHWCommImp *unit, std::int32_t priority = 1);
    tcv::hw::error_t execute() override;
};

// The pre-heat work is the unit thread's own; the task only marks when it is due.
class TCVCommPreheatUnitTask final : public TCVCommTask {
    Q_OBJECT
public:
    explicit TCVCommPreheatUnitTask(TCVHWCommImp *unit, std::int32_t priority = 3);
    tcv::hw::error_t execute() override;
};

class TCVCommKeepAliveTask final : public TCVCommTask {
    Q_OBJECT
public:
    explicit TCVCommKeepAliveTask(TCVHWCommImp *unit, std::int32_t priority = 3);
    tcv::hw::error_t execute() override;
};

// Reports "BRIGHTNESS" once the level reached the device.
class TCVCommSetBacklightTask final : public TCVCommTask {
    Q_OBJECT
public:
    TCVCommSetBacklightTask(TCVHWCommImp *unit, std::int32_t level, bool off, std::int32_t priority);
    tcv::hw::error_t execute() override;

    std::int32_t level;
    bool off;
};

class TCVCommSetLEDRGBTask final : public TCVCommTask {
    Q_OBJECT
public:
    TCVCommSetLEDRGBTask(TCVHWCommImp *unit, std::int32_t led, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    tcv::hw::error_t execute() override;

    std::int32_t led;
    std::uint8_t red, green, blue;
};

// Fails with -1 for a negative delay without reaching the device.
class TCVCommSetSleepDelayTask final : public TCVCommTask {
    Q_OBJECT
public:
    TCVCommSetSleepDelayTask(TCVHWCommImp *unit, std::int32_t seconds, std::int32_t priority);
    tcv::hw::error_t execute() override;

    std::int32_t seconds;
};

class TCVCommSetDialTickPatternTask final : public TCVCommTask {
    Q_OBJECT
public:
    TCVCommSetDialTickPatternTask(TCVHWCommImp *unit, std::int32_t pattern);
    tcv::hw::error_t execute() override;

    std::int32_t pattern;
};

class TCVCommSetDialHapticPatternTask final : public TCVCommTask {
    Q_OBJECT
public:
    TCVCommSetDialHapticPatternTask(TCVHWCommImp *unit, std::int32_t pattern);
    tcv::hw::error_t execute() override;

    std::int32_t pattern;
};

class TCVCommUploadContextTask final : public TCVCommTask {
    Q_OBJECT
public:
    TCVCommUploadContextTask(TCVHWCommImp *unit, std::string name, nlohmann::json data);
    tcv::hw::error_t execute() override;

    std::string name;
    nlohmann::json data;
};

class TCVCommUpdateFWTask final : public TCVCommTask {
    Q_OBJECT
public:
    TCVCommUpdateFWTask(TCVHWCommImp *unit, std::string path);
    tcv::hw::error_t execute() override;

    std::string path;
};

class TCVCommSetTriggerLvlTask final : public TCVCommTask {
    Q_OBJECT
public:
    TCVCommSetTriggerLvlTask(TCVHWCommImp *unit, std::int32_t trigger, std::int32_t level);
    tcv::hw::error_t execute() override;

    std::int32_t trigger;
    std::int32_t level;
};

// Claims a set of keys, or refreshes the claims with a number; holding neither is not supported.
class TCVCommKeysClaimTask final : public TCVCommTask {
    Q_OBJECT
public:
    using Claim = std::variant<std::monostate, std::set<int>, int>;

    TCVCommKeysClaimTask(TCVHWCommImp *unit, Claim claim);
    tcv::hw::error_t execute() override;

    Claim claim;
};

// The unit thread re-chooses its upload thinning when it takes this task.
class TCVCommSetBSModeTask final : public TCVCommTask {
    Q_OBJECT
public:
    explicit TCVCommSetBSModeTask(TCVHWCommImp *unit);
    tcv::hw::error_t execute() override;
};
