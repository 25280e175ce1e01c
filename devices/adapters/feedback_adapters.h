#pragma once
// Adapters of devices whose keys cannot show images themselves. The feedback adapter serves models
// with keys without displays: their key images go to on-screen feedback windows, while the device
// is still reached through its unit for whether it is open and for claimed keys. The on-screen
// adapter serves the on-screen device panel, which has no unit at all.
//
// Key images, colour fills and claimed keys still drop every call: the feedback windows and the
// panel that show them are not kept by this library.

#include <set>
#include <vector>

#include "devices/adapters/comm_layer_adapter.h"

class TCVFeedbackMgrAdapter : public TCVCommLayerAdapter {
    Q_OBJECT

public:
    TCVFeedbackMgrAdapter(const std::string &deviceId, const std::string &model);

    void setLayoutRect(int, const QRect &) override {}
    void deviceDisconnected() override {}
    void deviceConnected() override {}
    bool supportsWallpaper() override { return false; }
    // Whether the screen that shows this device's feedback windows has high pixel density.
    bool isHighDpi() override { return m_highDpi; }
    void uploadImage(const tcv::hw::image_job_t &, bool) override {}
    void uploadImages(const std::vector<tcv::hw::image_job_t> &) override {}
    void setKeyColor(int, int, int, int) override {}
    void purgeImageUploads(int) override {}
    void drawImage(const QImage &, const QPoint &, int) override {}
    void uploadScreenImage(const QImage &, int, bool) override {}
    void setScreenColor(int, int, int, int, bool) override {}
    void setBackgroundImage(const QImage &, bool) override {}
    void setWallpaper(tcv::screensaver::Impl *) override {}
    void claimKeys(const std::set<int> &) override {}

private:
    bool m_highDpi = true;
};

class TCVUiTactivaAdapter : public TCVCommLayerAdapter {
    Q_OBJECT

public:
    TCVUiTactivaAdapter(const std::string &deviceId, const std::string &model);

    // The panel is always there and always drawn at high density.
    bool isOpen() override { return true; }
    bool isHighDpi() override { return true; }

    void setLayoutRect(int, const QRect &) override {}
    void deviceDisconnected() override {}
    void deviceConnected() override {}
    bool supportsWallpaper() override { return false; }
    void uploadImage(const tcv::hw::image_job_t &, bool) override {}
    void uploadImages(const std::vector<tcv::hw::image_job_t> &) override {}
    void setKeyColor(int, int, int, int) override {}
    void purgeImageUploads(int) override {}
    void drawImage(const QImage &, const QPoint &, int) override {}
    void uploadScreenImage(const QImage &, int, bool) override {}
    void setScreenColor(int, int, int, int, bool) override {}
    void setBackgroundImage(const QImage &, bool) override {}
    void setWallpaper(tcv::screensaver::Impl *) override {}
    void claimKeys(const std::set<int> &) override {}
};
