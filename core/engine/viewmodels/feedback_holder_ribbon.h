#pragma once
// The drawing surface of a touch panel's info bar: a background image and at most one layout
// component over the whole bar, rendered by a feedback composer on its own thread into a full copy
// of the bar that the panel's view model shows, announced at most once per 33 ms. GUI thread only,
// apart from readers of the backing store, who hold its lock.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QVariantMap>

#include "render/feedback/feedback_composer.h"

class QTimer;
class TCVAction0;

namespace tcv {

class DeviceAdapter;

class Ribbon : public QObject {
    Q_OBJECT

public:
    // The stored layout component with the name its layout was loaded under.
    using Component = std::pair<std::string, CFeedbackComposer::component_t>;

    Ribbon(const QSize &size, std::shared_ptr<DeviceAdapter> adapter);
    ~Ribbon() override;

    void setBackground(const QImage &image);
    void poke(const QVariantMap &payload);
    void applyLayout(const std::shared_ptr<TCVAction0> &action, const std::filesystem::path &basePath);

    CFeedbackComposer &composer() { return m_composer; }
    QTimer *latencyTimer() const { return m_latencyTimer; }
    CFeedbackComposer::elementId_t background() const { return m_background; }
    // The stored component; the owner removes it from the view before it applies another layout.
    std::optional<Component> &component() { return m_component; }
    // Read (or replaced by a complete render) only while holding backingStoreLock().
    QImage &backingStore() { return m_backingStore; }
    QMutex &backingStoreLock() { return m_backingStoreLock; }

signals:
    void feedbackUpdated();
    void backingStoreUpdated();

public slots:
    void onLatencyExpired();
    void onShouldUpdate();
    void onFeedbackUpdated();

private:
    CFeedbackComposer m_composer;
    CFeedbackComposer::elementId_t m_background = 0;
    std::optional<Component> m_component;
    std::shared_ptr<DeviceAdapter> m_adapter;
    QTimer *m_latencyTimer = nullptr;
    QImage m_backingStore;
    QTimer *m_updateTimer = nullptr;
    QMutex m_backingStoreLock;
    QSize m_size;
};

} // namespace tcv
