#include "core/engine/viewmodels/feedback_holder.h"

#include <QColor>
#include <QTimer>

#include "core/engine/viewmodels/feedback_holder_support.h"
#include "core/engine/viewmodels/feedback_holder_units.h"
#include "devices/adapters/device_adapter.h"

namespace tcv {
namespace {

constexpr int kTouchStrip = 2;
constexpr int kLatencyMs = 50;
constexpr int kUpdateMs = 33;
constexpr int kAnimatedIntervalMs = 50;
constexpr int kDockIntervalMs = 100;

} // namespace

QSize Feedbacks::Geometry::stripSize() const
{
    const int width = marginLeft + columns * cellWidth + (columns - 1) * spacingX + marginRight;
    const int height = marginTop + rows * cellHeight + (rows - 1) * spacingY + marginBottom;
    return QSize(width, height);
}

QPoint Feedbacks::Geometry::cellTopLeft(int column, int row) const
{
    return QPoint((cellWidth + spacingX) * column + marginLeft, (cellHeight + spacingY) * row + marginTop);
}

QRect Feedbacks::Geometry::cellRect(int column, int row) const
{
    return QRect(cellTopLeft(column, row), QSize(cellWidth, cellHeight));
}

Feedbacks::Feedbacks(const Geometry &geometry, std::shared_ptr<DeviceAdapter> adapter)
    : m_geometry(geometry), m_adapter(std::move(adapter)), m_latencyTimer(new QTimer(this)),
      m_updateTimer(new QTimer(this))
{
    m_dialImages.max_load_factor(1.0f);
    m_alertOverlays.max_load_factor(1.0f);
    m_customComponents.max_load_factor(1.0f);
    m_defaultComponents.max_load_factor(1.0f);
    m_stackComponents.max_load_factor(1.0f);
    m_routeOutlines.max_load_factor(1.0f);

    const QSize size = m_geometry.stripSize();
    const QRect strip(0, 0, size.width(), size.height());
    if (m_adapter)
        m_adapter->setLayoutRect(kTouchStrip, strip);
    m_backingStore = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32);

    m_composer.startThread();
    m_composer.createLayoutView(size, {m_geometry.alignX, m_geometry.alignY, m_geometry.alignWidth,
                                       m_geometry.alignHeight});

    auto placeStripElement = [&](const char *type, int z) {
        const auto id = m_composer.allocateElementId();
        m_composer.placeElement(id, type, strip, z);
        m_composer.enableElement(id, false);
        return id;
    };
    m_stripBackground = placeStripElement("pixmap", 10);
    m_animatedBackground = placeStripElement("movie", 11);

    const int cells = m_geometry.columns * m_geometry.rows;
    auto forEachCell = [&](auto &&body) {
        for (int i = 0; i < cells; ++i) {
            const int column = i % m_geometry.columns;
            const int row = i / m_geometry.columns;
            body(Coordinates{column, row}, m_geometry.cellRect(column, row));
        }
    };
    auto placeCellPixmap = [&](ElementMap &into, int z, const QColor &background) {
        forEachCell([&](const Coordinates &cell, const QRect &rect) {
            const auto id = m_composer.allocateElementId();
            m_composer.placeElement(id, "pixmap", rect, z);
            m_composer.setElementProperty(id, background, "background");
            m_composer.enableElement(id, false);
            into[cell] = id;
        });
    };
    placeCellPixmap(m_dialImages, 20, QColor(Qt::transparent));
    placeCellPixmap(m_alertOverlays, 30, QColor(Qt::red));

    auto defineBuiltin = [&](ComponentMap &into, const char *layout, int z) {
        forEachCell([&](const Coordinates &cell, const QRect &rect) {
            auto [component, result] = m_composer.defineLayoutComponent(layout, {}, rect.topLeft(), z);
            if (result != CFeedbackComposer::eSuccess)
                return;
            m_composer.hideLayoutComponent(component, true);
            into[cell] = std::move(component);
        });
    };
    defineBuiltin(m_defaultComponents, "$X1", 800);
    defineBuiltin(m_stackComponents, "$Y0", 1000);

    if (m_geometry.outlines) {
        forEachCell([&](const Coordinates &cell, const QRect &rect) {
            const auto id = m_composer.allocateElementId();
            m_composer.placeElement(id, "rectangle", rect.adjusted(-6, -6, 6, 6), 1100 + cell.row);
            m_composer.setElementProperty(id, 5, "border_radius");
            m_composer.setElementProperty(id, 2, "border_width");
            m_composer.setElementProperty(id, QColor(Qt::white), "border_color");
            m_composer.setElementProperty(id, 1, "outline_w");
            m_composer.enableElement(id, false);
            m_routeOutlines[cell] = id;
        });
    }

    connect(&m_composer, &CFeedbackComposer::shouldUpdate, this, &Feedbacks::onShouldUpdate,
            Qt::QueuedConnection);
    m_latencyTimer->setInterval(kLatencyMs);
    m_latencyTimer->setSingleShot(true);
    connect(m_latencyTimer, &QTimer::timeout, this, &Feedbacks::onLatencyExpired);
    m_updateTimer->setInterval(kUpdateMs);
    m_updateTimer->setSingleShot(true);
    connect(m_updateTimer, &QTimer::timeout, this, &Feedbacks::backingStoreUpdated);
    connect(this, &Feedbacks::feedbackUpdated, this, &Feedbacks::onFeedbackUpdated, Qt::QueuedConnection);
    m_backingStore.setDevicePixelRatio(1.0);
    m_backingStore.fill(Qt::black);
}

Feedbacks::~Feedbacks()
{
    // The layout cache outlives the holder, and a dial's own layout is cached under its address:
    // left there, it would make the same layout fail to load in the holder that replaces this one
    // (for instance when the device comes back). The view goes away with the composer.
    for (const auto &[dial, component] : m_customComponents)
        CFeedbackComposer::unloadLayout(component.layoutKey, false);
}

void Feedbacks::onShouldUpdate()
{
    feedback_holder::drainFrames(m_composer, m_backingStore, m_backingStoreLock,
                                 [this](const QImage &image, const QPoint &point) {
                                     if (m_adapter)
                                         m_adapter->drawImage(image, point, kTouchStrip);
                                 });
    emit feedbackUpdated();
}

void Feedbacks::onFeedbackUpdated()
{
    if (!m_updateTimer->isActive())
        m_updateTimer->start();
}

void Feedbacks::onLatencyExpired()
{
    int interval = 0;
    if (m_geometry.animatedBackground)
        interval = kAnimatedIntervalMs;
    else if (m_adapter && isUnitBehindDock(m_adapter->deviceId()))
        interval = kDockIntervalMs;
    // Restarting the movie after a pause makes the device's animation start over with the batch.
    if (m_geometry.animatedBackground && m_composer.isElementEnabled(m_animatedBackground))
        m_composer.setElementProperty(m_animatedBackground, QStringLiteral("start"), "animate");
    feedback_holder::resumeComposer(m_composer, interval);
}

const CFeedbackComposer::component_t *Feedbacks::customComponent(const Coordinates &dial) const
{
    const auto it = m_customComponents.find(dial);
    return it == m_customComponents.end() ? nullptr : &it->second;
}

const CFeedbackComposer::component_t *Feedbacks::defaultComponent(const Coordinates &dial) const
{
    const auto it = m_defaultComponents.find(dial);
    return it == m_defaultComponents.end() ? nullptr : &it->second;
}

const CFeedbackComposer::component_t *Feedbacks::stackComponent(const Coordinates &dial) const
{
    const auto it = m_stackComponents.find(dial);
    return it == m_stackComponents.end() ? nullptr : &it->second;
}

namespace {

CFeedbackComposer::elementId_t lookup(const std::unordered_map<Coordinates, CFeedbackComposer::elementId_t> &map,
                                      const Coordinates &dial)
{
    const auto it = map.find(dial);
    return it == map.end() ? 0 : it->second;
}

} // namespace

CFeedbackComposer::elementId_t Feedbacks::dialImage(const Coordinates &dial) const
{
    return lookup(m_dialImages, dial);
}

CFeedbackComposer::elementId_t Feedbacks::alertOverlay(const Coordinates &dial) const
{
    return lookup(m_alertOverlays, dial);
}

CFeedbackComposer::elementId_t Feedbacks::routeOutline(const Coordinates &dial) const
{
    return lookup(m_routeOutlines, dial);
}

} // namespace tcv
