#include "core/engine/viewmodels/feedback_holder_ribbon.h"

#include <QTimer>

#include "actions/core/action0.h"
#include "core/base/util/uuid.h"
#include "core/engine/viewmodels/feedback_holder_support.h"
#include "core/engine/viewmodels/feedback_holder_units.h"
#include "devices/adapters/device_adapter.h"

namespace tcv {
namespace {

constexpr int kLatencyMs = 50;
constexpr int kUpdateMs = 33;
constexpr int kIntervalMs = 50;
constexpr int kDockIntervalMs = 100;
constexpr int kComponentZ = 100;

} // namespace

Ribbon::Ribbon(const QSize &size, std::shared_ptr<DeviceAdapter> adapter)
    : m_adapter(std::move(adapter)), m_latencyTimer(new QTimer(this)), m_updateTimer(new QTimer(this)),
      m_size(size)
{
    m_backingStore = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    m_composer.startThread();
    m_composer.createLayoutView(size);
    m_background = m_composer.allocateElementId();
    m_composer.placeElement(m_background, "pixmap", QRect(QPoint(0, 0), size), 10);
    m_composer.enableElement(m_background, false);

    connect(&m_composer, &CFeedbackComposer::shouldUpdate, this, &Ribbon::onShouldUpdate, Qt::QueuedConnection);
    m_latencyTimer->setInterval(kLatencyMs);
    m_latencyTimer->setSingleShot(true);
    connect(m_latencyTimer, &QTimer::timeout, this, &Ribbon::onLatencyExpired);
    m_updateTimer->setInterval(kUpdateMs);
    m_updateTimer->setSingleShot(true);
    connect(m_updateTimer, &QTimer::timeout, this, &Ribbon::backingStoreUpdated);
    connect(this, &Ribbon::feedbackUpdated, this, &Ribbon::onFeedbackUpdated, Qt::QueuedConnection);
    m_backingStore.setDevicePixelRatio(1.0);
    m_backingStore.fill(Qt::black);
}

Ribbon::~Ribbon() = default;

void Ribbon::onShouldUpdate()
{
    // The panel's own view model uploads the bar; parts go to the copy only.
    feedback_holder::drainFrames(m_composer, m_backingStore, m_backingStoreLock, {});
    emit feedbackUpdated();
}

void Ribbon::onFeedbackUpdated()
{
    if (!m_updateTimer->isActive())
        m_updateTimer->start();
}

void Ribbon::onLatencyExpired()
{
    const bool docked = m_adapter && isUnitBehindDock(m_adapter->deviceId());
    feedback_holder::resumeComposer(m_composer, docked ? kDockIntervalMs : kIntervalMs);
}

void Ribbon::setBackground(const QImage &image)
{
    m_composer.holdView();
    m_composer.enableElement(m_background, !image.isNull());
    m_composer.setElementValue(m_background, image);
    m_composer.releaseViewHold(true);
}

void Ribbon::poke(const QVariantMap &payload)
{
    if (!m_component)
        return;
    m_composer.holdView();
    if (m_composer.pokeLayoutComponent(m_component->second, payload) == CFeedbackComposer::eSuccess)
        m_composer.wake();
    m_composer.releaseViewHold(true);
}

void Ribbon::applyLayout(const std::shared_ptr<TCVAction0> &action, const std::filesystem::path &basePath)
{
    if (!action)
        return;
    const std::string name = uuids::to_string(uuids::random_uuid());
    QVariant layout = action->encoderLayout();
    if (layout.metaType().id() == QMetaType::QString) {
        const std::string text = layout.toString().toStdString();
        // The bar takes no built-in layout ids.
        if (!text.empty() && text.front() == '$')
            layout = QVariant();
        else if (!text.empty())
            layout = feedback_holder::readLayoutFile(text, basePath);
    }
    std::string layoutId;
    if (layout.metaType().id() == QMetaType::QVariantMap && !layout.toMap().isEmpty()) {
        const auto [key, result] = CFeedbackComposer::loadLayout(
            layout.toMap(), name, QRect(0, 0, m_size.width(), m_size.height()));
        if (result == CFeedbackComposer::eSuccess)
            layoutId = key;
    }
    if (layoutId.empty()) {
        if (m_component) {
            m_component->second.path = basePath;
            m_composer.reloadLayoutComponent(m_component->second);
            m_composer.hideLayoutComponent(m_component->second, false);
        }
        return;
    }
    auto [component, result] = m_composer.defineLayoutComponent(layoutId, basePath, QPoint(0, 0), kComponentZ);
    if (result != CFeedbackComposer::eSuccess) {
        // Under a fresh name nothing else will ever unload it.
        CFeedbackComposer::unloadLayout(layoutId, false);
        return;
    }
    m_component = Component{name, std::move(component)};
}

} // namespace tcv
