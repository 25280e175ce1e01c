#pragma once
// The one interface through which the model core, the device view models, the application
// controller and the actions reach a device: key images, screen images, colours, purges of queued
// uploads, claimed keys and the screensaver. Callers never learn how the device is reached.

#include <set>
#include <string>
#include <vector>

#include <QtPlugin>

#include "devices/hw/image_job.h"

class QImage;
class QPoint;
class QRect;

namespace tcv::screensaver {
class Impl;
}

namespace tcv {

class DeviceAdapter {
public:
    virtual ~DeviceAdapter();

    // Records a controller kind present on the device (Keypad 1, Encoder 2, Quil 3, Bessa 4); the
    // device view model calls it as it adds each controller view model. The set only grows.
    virtual void addControllerKind(int kind);

    // The rectangle, in the caller's layout coordinates, that its touch-strip drawing covers.
    virtual void setLayoutRect(int reserved, const QRect &rect) = 0;
    virtual void deviceDisconnected() = 0;
    virtual void deviceConnected() = 0;
    // Whether key images are composed over a device wallpaper (transparent key backgrounds).
    virtual bool supportsWallpaper() = 0;
    // Whether the device can take commands now.
    virtual bool isOpen() = 0;
    // Whether key images for this device are rendered at double pixel density.
    virtual bool isHighDpi() = 0;
    // One key image; `urgent` replaces the job's own flag.
    virtual void uploadImage(const hw::image_job_t &job, bool urgent) = 0;
    // Several key images, each with its own urgent flag.
    virtual void uploadImages(const std::vector<hw::image_job_t> &jobs) = 0;
    // Fills one key with a plain colour (components 0 to 255).
    virtual void setKeyColor(int key, int red, int green, int blue) = 0;
    // Drops queued uploads: of every kind for a negative key, else the key's own.
    virtual void purgeImageUploads(int key) = 0;
    // Draws an image at a position of the screen of a controller kind (touch strip, info bar).
    virtual void drawImage(const QImage &image, const QPoint &position, int controllerKind) = 0;
    // Shows a whole-screen image on screen area 1, 2 or 3.
    virtual void uploadScreenImage(const QImage &image, int area, bool urgent) = 0;
    virtual void setScreenColor(int red, int green, int blue, int reserved, bool urgent) = 0;
    // Stores the image shown behind the keys and, with `show`, shows it at once.
    virtual void setBackgroundImage(const QImage &image, bool show) = 0;
    // Installs the animation played while the device is idle; null removes it.
    virtual void setScreensaver(screensaver::Impl *saver) = 0;
    virtual void setWallpaper(screensaver::Impl *wallpaper) = 0;
    // Tells the device which keys the application handles itself.
    virtual void claimKeys(const std::set<int> &keys) = 0;

    // The identity under which the device's unit (or on-screen panel device) is known.
    const std::string &deviceId() const noexcept { return m_deviceId; }
    // The model key of the device-model catalogue.
    const std::string &model() const noexcept { return m_model; }
    const std::set<int> &controllerKinds() const noexcept { return m_controllerKinds; }

protected:
    DeviceAdapter(std::string deviceId, std::string model);

private:
    std::string m_deviceId;
    std::string m_model;
    std::set<int> m_controllerKinds;
};

} // namespace tcv

Q_DECLARE_INTERFACE(tcv::DeviceAdapter, "tcv::DeviceAdapter")
