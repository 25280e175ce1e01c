#pragma once
// How a keys composer makes its images: sizes, pixel ratio, pixel format, fills and the flags
// that choose which layers a key's stack has and how renders answer.

#include <cstdint>

#include <QColor>
#include <QImage>
#include <QSize>

namespace KeysComposer {

enum ComposerFlag : std::uint32_t {
    // Images go to hardware: the action's getters are told so and title fonts use no hinting.
    DeviceTarget = 0x1,
    // Actions are asked for scale-2 images, default images prefer their "@2x" files.
    HighResolution = 0x2,
    // A render may answer with an identity and a provider instead of a painted image.
    LazyImages = 0x4,
    // The composer runs its thread and decoding pool; animated files decode in the background.
    Threaded = 0x8,
    RoundedCorners = 0x10,
    // The device background slice shows under keys that hold an action too.
    BackgroundUnderActions = 0x20,
    // Dynamic and default images of built-in actions get a dark outline.
    OutlineBuiltins = 0x40,
    NoDynOverlay = 0x80,
    NoStillOverlay = 0x100,
    NoDynTitles = 0x200,
    NoStillTitles = 0x400,
    NoDynImage = 0x800,
    NoStillImages = 0x1000,
    // Set by configure itself.
    Configured = 0x2000,
};

struct Configuration {
    // Sizes are logical pixels.
    QSize keySize{1, 1};      // the image area; the title font scale is its height / 72
    QSize scaledSize{-1, -1}; // the image area when a render asks for the scaled (pressed) look
    QSize titleSize{-1, -1};  // negative: the key size
    QSize canvasSize{1, 1};   // the whole key image; image and title areas are centred in it
    double devicePixelRatio = 1.0;
    double cornerRadius = 11.0;
    std::uint32_t flags = 0;
    QImage::Format imageFormat = QImage::Format_ARGB32;
    QColor backgroundColor; // invalid: black
    QImage backgroundImage; // canvas under the layers of a key without a background slice
    QColor blankColor;      // invalid: transparent
    QImage blankImage;      // image of a key with nothing to show

    bool has(std::uint32_t flag) const noexcept { return (flags & flag) == flag; }

    // The record every new composer starts from (1 x 1 transparent images).
    static const Configuration &defaults();
};

// Logical size times the ratio, each side rounded half away from zero and kept in int range.
QSize pixel_size(QSize logical, double ratio);

} // namespace KeysComposer
