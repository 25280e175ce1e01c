#include "core/engine/viewmodels/dial.h"

#include <array>

#include <QMutexLocker>
#include <QTimer>

#include "actions/core/action0.h"
#include "actions/core/factory.h"
#include "core/model/plugins/storage.h"
#include "core/model/profiles/storage.h"
#include "core/engine/viewmodels/feedback_holder.h"

namespace tcv::viewmodels {

namespace {
constexpr int latency_ms = 50;
} // namespace

Encoder::Encoder(const std::string &device_id, const TCVDeviceModelsCapabilities::ControllerDescription &description,
                 const tcv::dom::Device &device)
    : Controller(device_id, description, device)
{
    cell_actions.max_load_factor(1.0F);
    routes.max_load_factor(1.0F);
    press_states.max_load_factor(1.0F);
    tamberlo_family = model == "TAMBERLO" || model == "TAMBERLO1G";
    model_31vns4401 = model == "31VNS4401";
    hold_timer = new QTimer(this);
    hold_timer->setSingleShot(true);
    connect(hold_timer, &QTimer::timeout, this, [this] { check_held(); });
}

Encoder::~Encoder()
{
    hold_timer->stop();
    feedbacks.reset();
    // Released without willDisappear: the device goes away with its view model.
    cell_actions.clear();
}

bool Encoder::inside(const tcv::Coordinates &c) const noexcept
{
    return c.column >= 0 && c.column < columns && c.row >= 0 && c.row < rows;
}

tcv::Address Encoder::cell_address(const uuids::uuid &page, const tcv::Coordinates &cell) const
{
    tcv::Address at = address;
    at.page = page;
    at.controller = tcv::Controller(tcv::Controller::Encoder);
    at.coordinates = cell;
    at.path.clear();
    return at;
}

void Encoder::init()
{
    tcv::Feedbacks::Geometry g;
    g.columns = columns;
    g.rows = rows;
    const auto set = [&g](std::array<int, 4> margins, std::array<int, 2> spacing, bool animated, bool outlines,
                          std::array<int, 4> align) {
        g.marginLeft = margins[0];
        g.marginTop = margins[1];
        g.marginRight = margins[2];
        g.marginBottom = margins[3];
        g.spacingX = spacing[0];
        g.spacingY = spacing[1];
        g.animatedBackground = animated;
        g.outlines = outlines;
        g.alignX = align[0];
        g.alignY = align[1];
        g.alignWidth = align[2];
        g.alignHeight = align[3];
    };
    if (tamberlo_family)
        set({15, 15, 15, 15}, {20, 10}, true, true, {0, 0, 0, 0});
    else if (model_31vns4401)
        set({20, 15, 20, 15}, {20, 10}, false, true, {0, 0, 0, 0});
    else if (model == "31VNP4401")
        set({0, 10, 0, 10}, {0, 0}, false, false, {0, 0, 0, 0});
    else if (model == "31VLZ4401")
        set({0, 0, 0, 0}, {0, 0}, false, false, {1, 1, 4, 4});
    else if (model == "31VLZ4402")
        set({24, 10, 24, 10}, {0, 0}, false, false, {16, 16, 4, 4});
    feedbacks = std::make_unique<tcv::Feedbacks>(g, adapter);
    connect(feedbacks.get(), &tcv::Feedbacks::backingStoreUpdated, this,
            [this] { emit icon_changed(cell_address(address.page, {-2, -2}), refresh::canvas); });
}

void Encoder::set_display_options(int options, int width, int height, int device_width, int device_height)
{
    Controller::set_display_options(options, width, height, device_width, device_height);
    if (feedbacks)
        feedbacks->onLatencyExpired();
    reload_icons(options);
}

void Encoder::pause_strip()
{
    if (!feedbacks)
        return;
    feedbacks->latencyTimer()->stop();
    feedbacks->composer().suspend();
}

void Encoder::resume_strip()
{
    if (feedbacks)
        feedbacks->latencyTimer()->start(latency_ms);
}

std::filesystem::path Encoder::base_path(const TCVAction0 &action) const
{
    if (!plugins)
        return {};
    for (const tcv::dom::Plugin *plugin : plugins->all_plugins(false))
        for (const auto &provided : plugin->Actions)
            if (provided.UUID == action.action().UUID)
                return plugin->path;
    return {};
}

std::shared_ptr<TCVAction0> Encoder::live_at(const tcv::Coordinates &cell, const tcv::Address &stored) const
{
    const auto it = cell_actions.find(cell);
    if (it == cell_actions.end() || !it->second || it->second->address() != stored)
        return {};
    return it->second;
}

std::shared_ptr<TCVAction0> Encoder::make_action(const tcv::Address &stored)
{
    if (const auto pooled = live_actions.find(stored); pooled != live_actions.end() && pooled->second)
        return pooled->second;
    if (!profiles || !actions_factory)
        return {};
    const tcv::dom::Action *record = profiles->get_action(stored);
    if (!record)
        return {};
    auto action = live_actions.obtain(stored, [&] {
        auto made = actions_factory->create(*record, false);
        if (made)
            made->setAddress(stored);
        return made;
    });
    if (action)
        connect_action(action, stored);
    return action;
}

void Encoder::connect_action(const std::shared_ptr<TCVAction0> &action, const tcv::Address &stored)
{
    const tcv::Coordinates cell = stored.coordinates;
    TCVAction0 *raw = action.get();
    connect(raw, &TCVAction0::actionChanged, this, [this, stored] { save_action(stored); });
    connect(raw, &TCVAction0::iconChanged, this, [this, stored, cell](int mode) {
        if (live_at(cell, stored))
            reload_icon(cell, mode);
    });
    connect(raw, &TCVAction0::requestEncoderFeedback, this,
            [this, stored, cell](QVariantMap payload, bool allowDefault) {
                if (live_at(cell, stored) && feedbacks)
                    feedbacks->setFeedback(cell, payload, allowDefault);
            });
    connect(raw, &TCVAction0::requestEncoderStackFeedback, this, [this, stored, cell](QVariantMap payload) {
        if (live_at(cell, stored) && feedbacks)
            feedbacks->setStackFeedback(cell, payload);
    });
    connect(raw, &TCVAction0::requestEncoderPressFeedback, this, [this, stored, cell](bool pressed, bool error) {
        if (live_at(cell, stored) && feedbacks)
            feedbacks->showPressFeedback(cell, pressed, error);
    });
    connect(raw, &TCVAction0::requestEncoderRotationFeedback, this, [this, stored, cell](bool ccw, bool error) {
        if (live_at(cell, stored) && feedbacks)
            feedbacks->showRotationFeedback(cell, ccw, error);
    });
    connect(raw, &TCVAction0::requestEncoderErrorFeedback, this, [this, stored, cell] {
        if (live_at(cell, stored) && feedbacks)
            feedbacks->flashError(cell);
    });
    connect(raw, &TCVAction0::feedbackLayoutChanged, this, [this, stored, cell](bool stacked) {
        if (live_at(cell, stored))
            relayout_cell(cell, stacked);
    });
}

void Encoder::relayout_cell(const tcv::Coordinates &cell, bool stacked)
{
    if (!feedbacks)
        return;
    pause_strip();
    feedbacks->clearDial(cell, stacked);
    const auto action = action_at(cell);
    if (action)
        feedbacks->applyLayout(action, base_path(*action));
    reload_icon(cell, refresh::device);
    if (stacked && action)
        feedbacks->probeScroll(cell, "title");
    resume_strip();
}

void Encoder::place_action(const tcv::Coordinates &cell, const std::shared_ptr<TCVAction0> &action)
{
    if (cell.column < 0 || cell.row < 0 || !action)
        return;
    cell_actions.emplace(cell, action);
    press_states[cell] = PressState{};
    if (feedbacks)
        feedbacks->applyLayout(action, base_path(*action));
}

void Encoder::unload_cell(const tcv::Coordinates &cell, bool deleting)
{
    const auto it = cell_actions.find(cell);
    if (it == cell_actions.end())
        return;
    std::shared_ptr<TCVAction0> action = it->second;
    if (action) {
        action->stop();
        action->willDisappear();
        if (deleting)
            action->aboutToBeRemoved();
    }
    pause_strip();
    if (feedbacks)
        feedbacks->clearDial(cell, false);
    cell_actions.erase(cell);
    press_states[cell] = PressState{};
    if (action) {
        const tcv::Address stored = action->address();
        action.reset();
        live_actions.release(stored);
    }
    reload_icon(cell, refresh::both);
    resume_strip();
}

bool Encoder::load_action(const tcv::Coordinates &cell)
{
    if (cell.column < 0 || cell.row < 0)
        return false;
    const tcv::Address mapped = address_mapping(cell_address(address.page, cell));
    // An edit elsewhere (a deletion on the page a cell inherits from) can change what the cell
    // resolves to while it still shows the old action: that one goes first, so that the strip,
    // the input and the pool all follow the same action.
    if (const auto held = action_at(cell); held && held->address() != mapped)
        unload_cell(cell, false);
    if (auto action = make_action(mapped)) {
        pause_strip();
        place_action(cell, action);
        reload_icon(cell, refresh::both);
        resume_strip();
        action->willAppear();
    }
    sync_route();
    return true;
}

bool Encoder::unload_action(const tcv::Coordinates &cell)
{
    unload_cell(cell, true);
    return true;
}

void Encoder::unload_actions()
{
    for (int i = 0; i < columns * rows; ++i)
        unload_cell(position_of(i), false);
}

bool Encoder::create_action(const std::string &action_identifier, const tcv::Coordinates &cell,
                            std::optional<tcv::dom::Action> prepared)
{
    if (const auto shown = action_at(cell)) {
        if (shown->address() == cell_address(address.page, cell))
            return false;
        unload_cell(cell, false);
    }
    return Controller::create_action(action_identifier, cell, std::move(prepared));
}

bool Encoder::delete_action(const tcv::Address &stored)
{
    const bool result = Controller::delete_action(stored);
    load_action(stored.coordinates);
    return result;
}

void Encoder::for_each_action(std::function<void(std::shared_ptr<TCVAction0>)> fn)
{
    for (int i = 0; i < columns * rows; ++i)
        if (const auto it = cell_actions.find(position_of(i)); it != cell_actions.end() && it->second)
            fn(it->second);
}

std::shared_ptr<TCVAction0> Encoder::action_at(const tcv::Coordinates &cell)
{
    const auto it = cell_actions.find(cell);
    return it == cell_actions.end() ? nullptr : it->second;
}

void Encoder::switch_profile(const tcv::dom::Profile *page, int)
{
    if (!page)
        return;
    hold_timer->stop();
    pause_strip();
    for (int i = 0; i < columns * rows; ++i) {
        const tcv::Coordinates cell = position_of(i);
        const tcv::Address mapped = address_mapping(cell_address(page->UUID, cell));
        unload_cell(cell, false);
        if (auto action = make_action(mapped))
            place_action(cell, action);
    }
    address.page = page->UUID;
    if (feedbacks) {
        feedbacks->composer().holdView();
        reload_top_icons(0);
        feedbacks->composer().releaseViewHold(true);
    }
    emit all_icons_changed(address.device_id, refresh::canvas);
    reload_background(refresh::both);
    sync_route();
    resume_strip();
    for_each_action([](std::shared_ptr<TCVAction0> action) { action->willAppear(); });
}

void Encoder::stop_rendering()
{
    if (!feedbacks)
        return;
    auto &composer = feedbacks->composer();
    composer.pauseAnimations();
    {
        QMutexLocker lock(&feedbacks->backingStoreLock());
        feedbacks->backingStore() = composer.renderImage(Qt::black);
    }
    emit feedbacks->backingStoreUpdated();
    feedbacks->latencyTimer()->stop();
    composer.suspend();
}

bool Encoder::set_background(int flags, const std::filesystem::path &path)
{
    if (tamberlo_family && feedbacks) {
        auto extension = QString::fromStdString(path.extension().string()).toLower();
        if (extension == ".webp") {
            feedbacks->setAnimatedBackground(path);
            return true;
        }
    }
    return Controller::set_background(flags, path);
}

bool Encoder::set_background(int, const QImage &image)
{
    if (feedbacks)
        feedbacks->setBackground(image);
    return true;
}

} // namespace tcv::viewmodels
