#pragma once
// The drawing surface of the dials' touch strip: one cell per dial with its fixed layers, a
// feedback composer that renders changed regions on its own thread, the parts sent on to the
// device as they arrive, and a full copy of the strip for the application's own views, announced
// at most once per 33 ms. GUI thread only, apart from readers of the backing store, who hold its
// lock.

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVariantMap>

#include "core/model/dom/coordinates.h"
#include "render/feedback/feedback_composer.h"

class QTimer;
class TCVAction0;

namespace tcv {

class DeviceAdapter;

class Feedbacks : public QObject {
    Q_OBJECT

public:
    struct Geometry {
        std::int32_t columns = 0;
        std::int32_t rows = 0;
        std::int32_t cellWidth = 200;
        std::int32_t cellHeight = 100;
        std::int32_t marginLeft = 0;
        std::int32_t marginTop = 0;
        std::int32_t marginRight = 0;
        std::int32_t marginBottom = 0;
        std::int32_t spacingX = 0;
        std::int32_t spacingY = 0;
        bool animatedBackground = false; // also selects the 50 ms frame interval
        bool outlines = false;           // route outlines around the cells
        // Update alignment of the view: all zero, or all positive.
        std::int32_t alignX = 0;
        std::int32_t alignY = 0;
        std::int32_t alignWidth = 0;
        std::int32_t alignHeight = 0;

        QSize stripSize() const;
        QPoint cellTopLeft(int column, int row) const;
        QRect cellRect(int column, int row) const;
    };

    // Route table: (column, 0) -> the active cell of that column.
    using Routes = std::unordered_map<Coordinates, Coordinates>;

    Feedbacks(const Geometry &geometry, std::shared_ptr<DeviceAdapter> adapter);
    ~Feedbacks() override;

    // ---- dial and strip feedback (GUI thread, dial view model only) ----
    void applyLayout(const std::shared_ptr<TCVAction0> &action, const std::filesystem::path &basePath);
    void clearDial(const Coordinates &dial, bool keepStack);
    void applyValues(const std::shared_ptr<TCVAction0> &action);
    void applyDialImage(const std::shared_ptr<TCVAction0> &action);
    bool setFeedback(const Coordinates &dial, const QVariantMap &payload, bool allowDefault);
    bool setStackFeedback(const Coordinates &dial, const QVariantMap &payload);
    bool probeScroll(const Coordinates &dial, const std::string &elementName);
    void showTouchFeedback(const Coordinates &dial, const QPoint &point, bool hold, bool error);
    void showPressFeedback(const Coordinates &dial, bool pressed, bool error);
    void showRotationFeedback(const Coordinates &dial, bool ccw, bool error);
    void flashError(const Coordinates &dial);
    std::string elementAt(const Coordinates &dial, const QPoint &point);
    void syncRoutes(const Routes &routes);
    void moveRoute(const Coordinates &from, const Coordinates &to);
    void setBackground(const QImage &image);
    void setAnimatedBackground(const std::filesystem::path &path);

    // ---- members the owner reaches directly ----
    const Geometry &geometry() const { return m_geometry; }
    CFeedbackComposer &composer() { return m_composer; }
    QTimer *latencyTimer() const { return m_latencyTimer; }
    // Read (or replaced by a complete render) only while holding backingStoreLock().
    QImage &backingStore() { return m_backingStore; }
    QMutex &backingStoreLock() { return m_backingStoreLock; }

    // Layers, for owners and tests that inspect them.
    CFeedbackComposer::elementId_t stripBackground() const { return m_stripBackground; }
    CFeedbackComposer::elementId_t animatedBackground() const { return m_animatedBackground; }
    const CFeedbackComposer::component_t *customComponent(const Coordinates &dial) const;
    const CFeedbackComposer::component_t *defaultComponent(const Coordinates &dial) const;
    const CFeedbackComposer::component_t *stackComponent(const Coordinates &dial) const;
    CFeedbackComposer::elementId_t dialImage(const Coordinates &dial) const;
    CFeedbackComposer::elementId_t alertOverlay(const Coordinates &dial) const;
    CFeedbackComposer::elementId_t routeOutline(const Coordinates &dial) const;

signals:
    void feedbackUpdated();
    void backingStoreUpdated();

public slots:
    void onLatencyExpired();
    void onShouldUpdate();
    void onFeedbackUpdated();

private:
    using ElementMap = std::unordered_map<Coordinates, CFeedbackComposer::elementId_t>;
    using ComponentMap = std::unordered_map<Coordinates, CFeedbackComposer::component_t>;

    // The custom component of the dial, else its default one; null without either.
    CFeedbackComposer::component_t *dialComponent(const Coordinates &dial);
    // Plays an animation descriptor on a named element of a component.
    void animate(CFeedbackComposer::component_t &component, const char *element, const QVariantMap &descriptor);
    void setComponentElementEnabled(CFeedbackComposer::component_t &component, const char *element, bool enabled);

    Geometry m_geometry;
    CFeedbackComposer m_composer;
    CFeedbackComposer::elementId_t m_stripBackground = 0;
    CFeedbackComposer::elementId_t m_animatedBackground = 0;
    ElementMap m_dialImages;
    ElementMap m_alertOverlays;
    ComponentMap m_customComponents;
    ComponentMap m_defaultComponents;
    ComponentMap m_stackComponents;
    ElementMap m_routeOutlines;
    std::shared_ptr<DeviceAdapter> m_adapter;
    QTimer *m_latencyTimer = nullptr;
    QImage m_backingStore;
    QTimer *m_updateTimer = nullptr;
    QMutex m_backingStoreLock;
};

} // namespace tcv
