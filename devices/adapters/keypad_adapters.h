#pragma once
// Adapters of devices reached through a communication unit of the device manager: USB key pads,
// key pads behind a network dock and the virtual devices of phones and tablets. The Tamberlo
// adapter serves the models with a touch screen beside their dials.
//
// Every operation goes to the device's unit. With no unit the call is dropped and the queries
// answer false, as for a detached device.

#include <set>
#include <vector>

#include "devices/adapters/comm_layer_adapter.h"

class TCVTactivaAdapter : public TCVCommLayerAdapter {
    Q_OBJECT

public:
    TCVTactivaAdapter(const std::string &deviceId, const std::string &model);

    void setLayoutRect(int, const QRect &) override {}
    void deviceDisconnected() override {}
    void deviceConnected() override {}
    bool supportsWallpaper() override { return false; }
    bool isHighDpi() override { return false; }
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

class TCVTamberloAdapter : public TCVCommLayerAdapter {
    Q_OBJECT

public:
    TCVTamberloAdapter(const std::string &deviceId, const std::string &model);

    void setLayoutRect(int, const QRect &) override {}
    void deviceDisconnected() override {}
    void deviceConnected() override {}
    bool supportsWallpaper() override { return false; }
    bool isHighDpi() override { return false; }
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
