#pragma once
// Shared by the view-model tests: a device adapter that records what it is told, a live action
// that counts the calls it receives, and an action host that reaches one device view model.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actions/core/action0.h"
#include "actions/core/action_host.h"
#include "core/model/profiles/storage.h"
#include "core/engine/viewmodels/device.h"
#include "devices/adapters/device_adapter.h"
#include "devices/hw/ctrl_state.h"

namespace vmtest {

class RecordingAdapter : public tcv::DeviceAdapter {
public:
    RecordingAdapter(std::string id, std::string model) : tcv::DeviceAdapter(std::move(id), std::move(model)) {}

    void setLayoutRect(int, const QRect &) override {}
    void deviceDisconnected() override {}
    void deviceConnected() override {}
    bool supportsWallpaper() override { return false; }
    bool isOpen() override { return true; }
    bool isHighDpi() override { return false; }
    void uploadImage(const tcv::hw::image_job_t &, bool) override {}
    void uploadImages(const std::vector<tcv::hw::image_job_t> &) override {}
    void setKeyColor(int, int, int, int) override {}
    void purgeImageUploads(int key) override { purges.push_back(key); }
    void drawImage(const QImage &, const QPoint &, int) override {}
    void uploadScreenImage(const QImage &, int, bool) override {}
    void setScreenColor(int, int, int, int, bool) override {}
    void setBackgroundImage(const QImage &, bool) override {}
    void setScreensaver(tcv::screensaver::Impl *) override {}
    void setWallpaper(tcv::screensaver::Impl *) override {}
    void claimKeys(const std::set<int> &) override {}

    std::vector<int> purges;
};

// Counts the calls a key makes; its key-up runs an optional step (for example a page switch).
class SpyAction : public TCVAction0 {
public:
    explicit SpyAction(const tcv::dom::Action &record, bool valid = true)
        : TCVAction0(record, record, false), m_valid(valid)
    {
    }

    bool isValidAction(int) const override { return m_valid; }
    bool ProcessKeyDown(int) override
    {
        ++downs;
        return true;
    }
    bool ProcessKeyUp(int) override
    {
        ++ups;
        if (on_up)
            on_up();
        return true;
    }
    void stop() override { ++stops; }
    void willAppear() override { ++appears; }
    void willDisappear() override { ++disappears; }
    bool interceptInput(const std::shared_ptr<TCVAction0> &, const tcv::hw::ctrlState_t &, int) override
    {
        ++peer_notes;
        return false;
    }

    // The live record, as an edit in the action's own settings panel changes it.
    tcv::dom::Action &record() { return storedRecord(); }

    int downs = 0, ups = 0, stops = 0, appears = 0, disappears = 0, peer_notes = 0;
    std::function<void()> on_up;

private:
    bool m_valid;
};

// Answers the page actions' questions from one device view model, as the model core does.
class DeviceHost : public tcv::actions::ActionHost {
public:
    DeviceHost(tcv::viewmodels::Device &device, tcv::profiles::Storage &store) : m_device(device), m_store(store) {}

    const tcv::plugins::Storage *plugin_store() const override { return nullptr; }
    std::optional<bool> device_high_dpi(const std::string &) const override { return false; }
    tcv::actions::DisplayedLocation displayed_location(const std::string &id) const override
    {
        if (id != m_device.device_id)
            return {};
        const auto here = m_device.displayedLocation();
        return {here.model, here.device_id, here.umbrella, here.page};
    }
    int page_count(const uuids::uuid &profile) const override
    {
        const auto *u = m_store.find_umbrella_record(profile);
        return u ? static_cast<int>(u->Pages.Pages.size()) : 0;
    }
    int current_page_index(const uuids::uuid &profile) const override
    {
        const auto pages = ordered_pages(profile);
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i] == m_device.displayed_page)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<uuids::uuid> ordered_pages(const uuids::uuid &profile) const override
    {
        const auto *u = m_store.find_umbrella_record(profile);
        return u ? u->Pages.Pages : std::vector<uuids::uuid>{};
    }
    bool switch_to_profile(const std::string &, const uuids::uuid &page, int) override
    {
        return m_device.switch_to_profile(page, 0);
    }
    bool owns_image_file(const tcv::Address &, const std::filesystem::path &) const override { return false; }

private:
    tcv::viewmodels::Device &m_device;
    tcv::profiles::Storage &m_store;
};

inline tcv::hw::ctrlState_t key_event(int index, bool pressed)
{
    tcv::hw::ctrlState_t state;
    state.type = tcv::hw::event_type::Key;
    state.index = index;
    state.setPressed(pressed);
    return state;
}

inline tcv::hw::ctrlState_t page_event(std::int32_t command, std::int32_t target = 0, bool pressed = true)
{
    tcv::hw::ctrlState_t state;
    state.type = tcv::hw::event_type::Page;
    state.index = command;
    state.setPressed(pressed);
    state.set<std::int32_t>(4, target);
    return state;
}

// A dial event: kind 0 press or release, 1 rotation by ticks.
inline tcv::hw::ctrlState_t dial_event(int index, std::uint16_t kind, bool pressed, std::int32_t ticks = 0)
{
    tcv::hw::ctrlState_t state;
    state.type = tcv::hw::event_type::Dial;
    state.index = index;
    state.set<std::uint16_t>(0, kind);
    state.data[2] = pressed ? 1 : 0;
    state.set<std::int32_t>(4, ticks);
    return state;
}

// A touch-strip event: kind 0 tap, 1 long touch, at a point of the strip.
inline tcv::hw::ctrlState_t touch_event(int kind, int x, int y)
{
    tcv::hw::ctrlState_t state;
    state.type = tcv::hw::event_type::TouchStrip;
    state.index = kind;
    state.set<std::uint16_t>(0, static_cast<std::uint16_t>(x));
    state.set<std::uint16_t>(2, static_cast<std::uint16_t>(y));
    return state;
}

} // namespace vmtest
