#pragma once
// The per-unit protocol object: the description of one attached unit that every other layer reads
// (key grid, image sizes, formats and transforms, capabilities, brightness ranges, orientation) and
// the operations each protocol family implements. The unit's communication thread owns it and is
// the only thread that calls it, except isOpen(), which queueing setters call on their own thread.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QByteArray>
#include <QSize>
#include <nlohmann/json.hpp>

#include "devices/hw/ctrl_state.h"
#include "devices/hw/device.h"
#include "devices/protocols/firmware_version.h"
#include "devices/protocols/hw_error.h"

class TCVCommControllerPollingTask;

namespace tcv::hw::selector {
// Input record types and display targets share one number space.
inline constexpr std::uint16_t Default = 0;        // polling step for records without their own step
inline constexpr std::uint16_t KeyGrid = 256;      // one pressed flag per key
inline constexpr std::uint16_t TouchStrip = 258;   // input records and display target
inline constexpr std::uint16_t Dials = 259;
inline constexpr std::uint16_t TamberloSwallowed = 274;
inline constexpr std::uint16_t BessaDials = 282;
inline constexpr std::uint16_t FJReport = 296;
inline constexpr std::uint16_t BessaNavigation = 507;
inline constexpr std::uint16_t QuilNavigation = 508; // also a display target with the strip transform
inline constexpr std::uint16_t FullDisplay = 510;    // the whole key display
inline constexpr std::uint16_t ReadTimedOut = 637;   // step run when a read times out
inline constexpr std::uint16_t Command = 638;
} // namespace tcv::hw::selector

// Integer affine map (x, y) -> (m11·x + m21·y + dx, m12·x + m22·y + dy).
struct TCVTransform2D {
    std::int32_t m11 = 1;
    std::int32_t m12 = 0;
    std::int32_t m21 = 0;
    std::int32_t m22 = 1;
    std::int32_t dx = 0;
    std::int32_t dy = 0;

    bool isIdentity() const noexcept { return *this == TCVTransform2D{}; }
    friend bool operator==(const TCVTransform2D &, const TCVTransform2D &) = default;
};

// One image cache entry: the image it holds (0 = none) and one encoded image per animation frame.
struct TCVCachedImage {
    std::int64_t id = 0;
    std::vector<QByteArray> frames;
};

// Where an encoded frame belongs in the image cache.
struct TCVImageCacheKey {
    std::uint64_t slot = 0; // key index; the key count names the whole-display entry
    std::int32_t frame = 0;
    std::int64_t id = 0;
    std::int64_t generation = 0;
};

// Device values that 0 % and 100 % map to.
struct TCVValueRange {
    double minimum = 0.0;
    double maximum = 100.0;
};

class TCVHWCommImp;

// A model-specific polling step: turns one input record into events.
using TCVPollingCallback =
    std::function<tcv::hw::error_t(TCVCommControllerPollingTask &, TCVHWCommImp &, tcv::hw::ctrlState_t &)>;

// Progress of a firmware update over several units: (units done, units to do).
using TCVFirmwareProgress = std::function<void(int done, int total)>;

class TCVHWCommImp {
public:
    explicit TCVHWCommImp(const tcv::hw::device &unit);
    virtual ~TCVHWCommImp();

    TCVHWCommImp(const TCVHWCommImp &) = delete;
    TCVHWCommImp &operator=(const TCVHWCommImp &) = delete;

    // Transport start and stop, called first and last on the unit thread.
    virtual void initialize() = 0;
    virtual void finalize() = 0;
    // Writes the firmware into every attached unit of this identity that runs an older version.
    virtual tcv::hw::error_t updateAttachedFirmware(const std::string &path, const TCVFirmwareVersion &offered,
                                                    const TCVFirmwareProgress &progress) = 0;
    virtual bool isOpen() = 0;
    virtual tcv::hw::error_t open() = 0;
    virtual tcv::hw::error_t close(std::int32_t reason) = 0;
    virtual tcv::hw::error_t ping() = 0;
    virtual tcv::hw::error_t showLogo() = 0;
    // raw false: level is a percentage mapped through brightnessToDevice.
    virtual tcv::hw::error_t setBrightness(std::int32_t level, bool raw) = 0;
    virtual tcv::hw::error_t setSleepDelay(std::int32_t seconds) = 0;
    // index < 0 sets every LED.
    virtual tcv::hw::error_t setLEDColor(std::int32_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) = 0;
    // Base: sizes the image cache.
    virtual tcv::hw::error_t readCapabilities();
    virtual tcv::hw::error_t readSerialNumber(std::string &out) = 0;
    virtual tcv::hw::error_t readFirmwareVersion(std::string &out) = 0;
    virtual tcv::hw::error_t readInput(tcv::hw::ctrlState_t &out, std::uint32_t timeoutMs) = 0;
    virtual tcv::hw::error_t uploadLogo(std::uint8_t logoIndex, std::uint8_t key, const std::uint8_t *bytes,
                                        std::int32_t size, std::int32_t timeoutMs) = 0;
    virtual tcv::hw::error_t uploadKeyImage(std::uint8_t key, const std::uint8_t *bytes, std::int32_t size,
                                            std::int32_t timeoutMs) = 0;
    // target: a display selector (258, 508, 510).
    virtual tcv::hw::error_t uploadFullImage(std::uint16_t target, const std::uint8_t *bytes, std::int32_t size,
                                             std::int32_t timeoutMs) = 0;
    virtual tcv::hw::error_t uploadRectImage(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                             const std::uint8_t *bytes, std::int32_t size,
                                             std::int32_t timeoutMs) = 0;
    virtual tcv::hw::error_t setFillerColor(std::uint16_t target, std::uint8_t r, std::uint8_t g, std::uint8_t b) = 0;
    virtual tcv::hw::error_t setKeyColor(std::uint8_t key, std::uint8_t r, std::uint8_t g, std::uint8_t b) = 0;
    virtual tcv::hw::error_t uploadContext(const std::string &context, const QByteArray &payload) = 0;
    virtual tcv::hw::error_t updateFirmware(const std::string &path) = 0;
    virtual tcv::hw::error_t setOption(std::int32_t value) = 0;
    virtual tcv::hw::error_t setTriggerLevel(std::int32_t a, std::uint8_t b) = 0;
    virtual tcv::hw::error_t readDialTickPattern(std::uint8_t &out) = 0;
    virtual tcv::hw::error_t setDialTickPattern(std::int32_t pattern) = 0;
    virtual tcv::hw::error_t readDialHapticPattern(std::uint8_t &out) = 0;
    virtual tcv::hw::error_t setDialHapticPattern(std::int32_t pattern) = 0;
    // Re-reads which keys other host programs claim on the unit.
    virtual tcv::hw::error_t refreshKeyClaims(std::uint32_t value) = 0;
    // Claims these key indexes for this application.
    virtual tcv::hw::error_t storeKeyClaims(const std::set<std::int32_t> &keys) = 0;
    // Adapts the description to the firmware. Base: sizes the image cache and answers true.
    virtual bool adjustCapabilities(const std::string &firmwareVersion);
    // The unit's image encoder context, created once per unit thread. Base: none.
    virtual void createImageEncoder();
    virtual void *imageEncoder();
    virtual void destroyImageEncoder();
    // Application key index -> the unit's key number in input reports; -1 out of range.
    virtual std::int32_t deviceKeyIndex(std::int32_t key) = 0;
    // Application key index -> the unit's key number for images, also the index into keyOrigins();
    // -1 out of range.
    virtual std::int32_t keyTileIndex(std::int32_t key) = 0;
    // The context text a virtual unit attached to a command. Base: empty.
    virtual std::string commandContext(const QByteArray &command);
    // Install the model's polling steps (mode 0 at start).
    virtual void adjustPollingTask(std::int32_t mode, TCVCommControllerPollingTask *task) = 0;
    virtual void adjustSleepDogTask(std::int32_t mode, TCVCommControllerPollingTask *task) = 0;
    // (x, y) pairs of the key tile origins in display pixels, or null.
    virtual const std::int32_t *keyOrigins();
    // Throws std::invalid_argument("*** bad FW version") on a malformed text.
    virtual bool parseFirmwareVersion(const std::string &text, TCVFirmwareVersion &out) = 0;
    virtual bool isNewerFirmware(const TCVFirmwareVersion &a, const TCVFirmwareVersion &b, bool keepLettered) = 0;
    // Percentage -> brightnessRange (raw: value unchanged).
    virtual std::int32_t brightnessToDevice(std::int32_t value, bool raw);
    // Percentage -> secondRange (raw: value unchanged).
    virtual std::int32_t percentToDeviceRange(std::int32_t value, bool raw);

    // Keeps an encoded frame; a newer generation empties the whole cache first. The slot must lie
    // within the cache.
    void storeCachedImage(const TCVImageCacheKey &key, const QByteArray &bytes);
    // The cached frame for key, or null when the cache holds no such frame of this image.
    const QByteArray *cachedFrame(const TCVImageCacheKey &key) const;
    // columns·rows + extraKeys, or 0 when that does not fit 32 bits.
    std::int32_t keyCount() const noexcept;

    tcv::hw::device unitRecord;
    std::uint8_t capabilitiesFromUnit = 0; // 1: readCapabilities after the firmware read, else adjustCapabilities
    std::uint8_t physicalUnit = 0;
    std::int32_t columns = -1;
    std::int32_t rows = -1;
    std::int32_t extraKeys = 0;
    QSize screenSize{-1, -1};             // whole key display (target 510)
    const std::int32_t *keyOriginTable = nullptr; // what keyOrigins() returns; a member cannot share its name
    std::int32_t keyImageFormat = -1;     // device image format code (core/base/util/device_image.h)
    std::int32_t keyImageQuality = -1;
    std::uint8_t retina = 0;              // keys are drawn at double density
    QSize keyImageSize{-1, -1};
    QSize keyIconSize{-1, -1};
    TCVTransform2D keyTransform;
    TCVTransform2D stripTransform;  // targets 258 and 508
    TCVTransform2D screenTransform; // target 510
    TCVTransform2D logoTransform;
    std::uint8_t brightnessSupported = 1;
    std::uint8_t softwareDimming = 0; // brightness applied to images and colours, not the backlight
    TCVValueRange brightnessRange;
    TCVValueRange secondRange;
    std::uint8_t sleepSupported = 1;
    std::uint8_t hardwareSleepTimer = 0;
    std::uint8_t screenSaverSupported = 0;
    std::uint8_t tiledDisplay = 0; // display images and fills go key tile by key tile
    std::int32_t fullImageFormat = -1;
    std::int32_t fullImageQuality = -1;    // display images sent with priority
    std::int32_t fullImageQualityLow = -1; // display images sent without priority
    std::uint8_t logoSupported = 0;
    std::uint8_t tiledLogo = 0;
    std::int32_t logoImageFormat = -1;
    std::int32_t logoImageQuality = -1;
    std::uint64_t logoMaxBytes = 0; // 0 = no limit
    std::int32_t logoCount = 0;     // below 2 counts as 1
    std::int32_t preheatDelay = 0;  // ms between opening and the pre-heat
    std::uint8_t keepAliveEnabled = 0;
    std::int32_t keepAlivePeriod = -1; // ms
    std::int32_t rectUploadBacklog = 2;
    std::uint8_t contextSupported = 0;
    nlohmann::json capabilitiesDocument; // what a virtual unit reports in readCapabilities
    // 0 upright, 1 turned 90°, 2 turned 270°, 4 turned 180°, -4 turned -180°.
    std::int32_t orientation = 0;
    std::int32_t brightness = 0;          // percentage; written under the unit's queue lock
    std::int32_t effectiveBrightness = 0; // level that software dimming applies
    std::vector<TCVCachedImage> imageCache; // one entry per key, then the whole display
    std::int64_t cacheGeneration = 1;

protected:
    // Replaces the cache with keyCount() + 1 empty entries; leaves it alone when there are no keys.
    void sizeImageCache();
};
