#pragma once
// Shared by the feedback-holder tests: a device adapter that records the strip parts it is sent,
// a dial action whose display values the test sets, the built-in dial layouts the holders expect
// in the composer's cache, and a wait that runs the event loop.

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QThread>
#include <QVariantMap>

#include "actions/core/action0.h"
#include "devices/adapters/device_adapter.h"
#include "render/feedback/feedback_composer.h"
#include "support/test_support.h"

namespace fbtest {

// A strip of one row of dials.
inline tcv::Feedbacks::Geometry dial_row(int columns)
{
    tcv::Feedbacks::Geometry g;
    g.columns = columns;
    g.rows = 1;
    return g;
}

class StripAdapter : public tcv::DeviceAdapter {
public:
    explicit StripAdapter(std::string id = "@(1)[1/2/STRIP]") : tcv::DeviceAdapter(std::move(id), "20GBX9901") {}

    struct Part {
        QImage image;
        QPoint point;
        int kind;
    };

    void setLayoutRect(int kind, const QRect &rect) override { areas.emplace_back(kind, rect); }
    void deviceDisconnected() override {}
    void deviceConnected() override {}
    bool supportsWallpaper() override { return false; }
    bool isOpen() override { return true; }
    bool isHighDpi() override { return false; }
    void uploadImage(const tcv::hw::image_job_t &, bool) override {}
    void uploadImages(const std::vector<tcv::hw::image_job_t> &) override {}
    void setKeyColor(int, int, int, int) override {}
    void purgeImageUploads(int) override {}
    void drawImage(const QImage &image, const QPoint &point, int kind) override
    {
        parts.push_back({image, point, kind});
    }
    void uploadScreenImage(const QImage &, int, bool) override {}
    void setScreenColor(int, int, int, int, bool) override {}
    void setBackgroundImage(const QImage &, bool) override {}
    void setScreensaver(tcv::screensaver::Impl *) override {}
    void setWallpaper(tcv::screensaver::Impl *) override {}
    void claimKeys(const std::set<int> &) override {}

    std::vector<std::pair<int, QRect>> areas;
    std::vector<Part> parts;
};

// A dial action whose layout and display values are set by the test.
class DialAction : public TCVAction0 {
public:
    explicit DialAction(tcv::Coordinates at) : TCVAction0(tcv::dom::Action{}, tcv::dom::Action{}, false)
    {
        tcv::Address address;
        address.device_id = "DEV";
        address.page = uuids::random_uuid();
        address.controller = tcv::Controller::Encoder;
        address.coordinates = at;
        setAddress(address);
    }

    QVariant encoderLayout() const override { return layout; }
    QVariantMap layoutPreset() const override { return preset; }
    std::string dialTitle(bool) const override { return title; }
    std::string actionName() const override { return name; }
    std::string dialIcon(bool) const override { return icon; }
    std::string defaultDialIcon() const override { return defaultIcon; }
    std::string dialBackground() const override { return background; }

    QVariant layout = QVariant::fromValue(nullptr);
    QVariantMap preset;
    std::string title;
    std::string name = "Volume";
    std::string icon;
    std::string defaultIcon;
    std::string background;
};

// A layout item as a layout document spells it.
inline QVariantMap item(const char *key, const char *type, QRect rect, bool enabled = true, int z = 0)
{
    return {{"key", key},
            {"type", type},
            {"rect", QVariantList{rect.x(), rect.y(), rect.width(), rect.height()}},
            {"zOrder", z},
            {"enabled", enabled}};
}

// The dial layout with every element the feedback requests address.
inline QVariantMap dialLayout(const char *id)
{
    QVariantMap title = item("title", "text", QRect(10, 5, 180, 30));
    QVariantMap shutter = item("shutter", "rectangle", QRect(0, 0, 200, 100), false, 1);
    shutter.insert("background", "#00ff00");
    return {{"id", id},
            {"items", QVariantList{title, item("icon", "pixmap", QRect(80, 40, 40, 40)), shutter,
                                   item("dial-press", "rectangle", QRect(90, 90, 20, 8), false, 2),
                                   item("arrow-cw", "rectangle", QRect(180, 40, 16, 16), false, 3),
                                   item("arrow-ccw", "rectangle", QRect(4, 40, 16, 16), false, 3)}}};
}

// "$X0" and "$X1" are dial layouts, "$Y0" the stack indicator. Like the application's built-in
// layouts they are cached under their own ids, which protects them from unloading; the cache is
// process-wide.
inline void preloadBuiltinLayouts()
{
    const QRect cell(0, 0, 200, 100);
    CFeedbackComposer::loadLayout(dialLayout("$X0"), {}, cell);
    CFeedbackComposer::loadLayout(dialLayout("$X1"), {}, cell);
    QVariantMap stack = item("stack", "rectangle", QRect(0, 92, 200, 8));
    stack.insert("background", "#0000ff");
    CFeedbackComposer::loadLayout({{"id", "$Y0"}, {"items", QVariantList{stack}}}, {}, cell);
}

// Lets the press-length timers of the dial view model run; they read the real clock.
inline void spin(int milliseconds)
{
    testsupport::wait_until([] { return false; }, std::chrono::milliseconds(milliseconds));
}

} // namespace fbtest
