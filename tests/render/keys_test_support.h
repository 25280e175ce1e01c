#pragma once
// Doubles and builders shared by the keys composer tests: an action whose run-time answers the
// test sets, action records, image files, animated GIFs written in code, a composer
// configuration, pixel helpers and the composer's log records.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include "actions/core/action0.h"
#include "render/keys/configuration.h"
#include "support/test_support.h"

namespace keystest {

namespace fs = std::filesystem;

// An action whose dynamic images, overlay and titles come from the test.
class TestAction : public TCVAction0 {
public:
    TestAction(const tcv::dom::Action &definition, const tcv::dom::Action &stored)
        : TCVAction0(definition, stored, false)
    {
    }

    bool plugin = false;
    std::optional<QImage> dynamic;
    std::optional<QImage> overlay;
    std::optional<std::string> systemTitle;
    std::optional<std::string> runtimeTitle;
    mutable int lastScale = 0;
    mutable int lastTarget = -1;

    bool isPluginAction() const override { return plugin; }
    bool dynamicImage(QImage &out, int scale, int target, int) const override
    {
        lastScale = scale;
        lastTarget = target;
        if (!dynamic)
            return false;
        out = *dynamic;
        return true;
    }
    bool overlayImage(QImage &out, int, int) const override
    {
        if (!overlay)
            return false;
        out = *overlay;
        return true;
    }
    bool titleOverride(std::string &out, int) const override
    {
        if (!systemTitle)
            return false;
        out = *systemTitle;
        return true;
    }
    bool dynamicTitle(std::string &out, int, int) const override
    {
        if (!runtimeTitle)
            return false;
        out = *runtimeTitle;
        return true;
    }
    tcv::dom::Action &record() { return storedRecord(); }
};

// One state of a definition: image base path (no extension) and title.
struct StateSpec {
    StateSpec(std::string image = {}, std::optional<std::string> title = std::nullopt)
        : image(std::move(image)), title(std::move(title))
    {
    }
    std::string image;
    std::optional<std::string> title;
};

tcv::dom::Action definition(const std::vector<StateSpec> &states);
// An action of the test kind with the states; `stored` optional user states follow.
std::shared_ptr<TestAction> make_action(const std::vector<StateSpec> &states = {{}});

// A solid image saved as PNG; returns the path.
fs::path write_png(const fs::path &path, QSize size, const QColor &color);
// An animated GIF of solid frames; delays in 1/100 s; loops: none for no loop extension.
fs::path write_gif(const fs::path &path, QSize size, const std::vector<QColor> &frames,
                   const std::vector<int> &delays, std::optional<int> loops);

// A configuration of square keys of `side` pixels with the flags (ARGB32, transparent canvas).
KeysComposer::Configuration config(int side, std::uint32_t flags = 0);

// Colour of a pixel at device coordinates.
QColor pixel(const QImage &image, int x, int y);
bool near(const QColor &a, const QColor &b, int tolerance = 8);
// The rows and columns that hold pixels of at least the alpha; invalid when none.
QRect ink_bounds(const QImage &image, int minAlpha = 128);

using testsupport::wait_until;

// Log records (level, message) of one module since the last take.
struct LogRecord {
    std::string level;
    std::string message;
    friend bool operator==(const LogRecord &, const LogRecord &) = default;
};
std::vector<LogRecord> take_log(const std::string &module);

} // namespace keystest
