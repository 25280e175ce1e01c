#pragma once
// The device-model catalogue: for a model key, the model's controller groups with their grids and
// image geometry, its capability flags and the built-in actions it does not offer. A fixed table,
// built on first use and read without locks afterwards.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include <QPoint>
#include <QSize>

namespace TCVDeviceModelsCapabilities {

// One controller group of a model. A size of -1 × -1 (the default QSize) means the group has no
// such image.
struct ControllerDescription {
    std::int32_t kind = 0; // 1 Keypad, 2 Encoder, 3 Quil, 4 Bessa; 0 only in the default
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t column = 0; // where the group starts in the device view's grid
    std::int32_t row = 0;
    QSize imageSize;    // Keypad: the whole screen; Encoder: touch strip or dial display; Quil: info bar
    QSize keySize;      // the image of one key
    QSize altKeySize;   // kept as data; no operation interprets it
    QSize smallKeySize; // kept as data; no operation interprets it
    // Keypad: each key's top-left corner inside imageSize, row by row. Encoder and Quil: one point,
    // the display's top-left corner inside the Keypad group's imageSize.
    std::vector<QPoint> keyOrigins;
};

} // namespace TCVDeviceModelsCapabilities

namespace tcv::hw {

namespace model_flag {
inline constexpr std::uint32_t Profiles = 0x1;
inline constexpr std::uint32_t Pages = 0x2;
inline constexpr std::uint32_t Folders = 0x4;
inline constexpr std::uint32_t NoKeyDisplays = 0x10;
inline constexpr std::uint32_t PageNavigationKeys = 0x20;
inline constexpr std::uint32_t Brightness = 0x100;
inline constexpr std::uint32_t TriggerLevel = 0x200;
inline constexpr std::uint32_t Rotation = 0x400;
inline constexpr std::uint32_t Led = 0x800;
inline constexpr std::uint32_t Sleep = 0x1000;
inline constexpr std::uint32_t ClaimKeys = 0x2000;
inline constexpr std::uint32_t DialTicks = 0x4000;
inline constexpr std::uint32_t DialHaptics = 0x8000;
inline constexpr std::uint32_t StillScreensaver = 0x1000000;
inline constexpr std::uint32_t AnimatedScreensaver = 0x2000000;
inline constexpr std::uint32_t FullImageToDevice = 0x4000000;
inline constexpr std::uint32_t CropLayout = 0x10000000;
inline constexpr std::uint32_t ShortcutNavigation = 0x20000000;
} // namespace model_flag

struct ModelInfo {
    std::vector<TCVDeviceModelsCapabilities::ControllerDescription> groups; // Keypad first
    std::uint32_t flags = 0;
    std::unordered_set<std::string> unsupportedActions;

    // The first group of the kind, or the shared default description (kind 0, 0 × 0, no sizes,
    // no origins).
    const TCVDeviceModelsCapabilities::ControllerDescription &group(std::int32_t kind) const noexcept;
};

// The description consumers use when a model has no group of the kind they look for.
const TCVDeviceModelsCapabilities::ControllerDescription &default_description() noexcept;

// The record of the model key, compared as exact text. Any other key, the empty one included,
// gives the record of "31VKM4401". The reference stays valid for the rest of the program.
const ModelInfo &model_info(const std::string &key);

} // namespace tcv::hw
