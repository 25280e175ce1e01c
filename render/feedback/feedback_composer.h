#pragma once
// Renders one small display surface (a dial's touch strip, a touch panel, an information bar, a
// screen saver) from layout components and single elements, on a render thread of its own. The
// owner places and changes elements on its own thread; every change marks rectangles dirty, and the
// render thread turns them into partial-update frames (top-left point and image) that the owner
// takes after `shouldUpdate`.

#include <array>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>

#include <QColor>
#include <QImage>
#include <QMutex>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QThread>
#include <QVariant>
#include <QVariantMap>
#include <QWaitCondition>

#include "render/feedback/feedback_types.h"
#include "render/feedback/layout.h"
#include "render/feedback/layout_view.h"

class QTimer;

class CFeedbackComposer : public QThread, public FeedbackCodes {
    Q_OBJECT

public:
    using LayoutView = FeedbackLayoutView;
    using CLayout = FeedbackLayout;
    // x step, y step, width step, height step; all zero for no snapping.
    using updateGrid_t = std::array<int, 4>;

    enum state_t : int { eStopping = 0, eRunning = 1, eSuspended = 2 };

    // One placed layout, owned by the caller and handed back to every component operation.
    struct component_t {
        std::string layoutKey;
        std::string layoutId;
        std::filesystem::path path; // base folder of relative resources; its stem names the plug-in
        QPoint position;
        QRect boundingRect; // relative to position
        zOrder_t zOrder = 0;
        bool hidden = false;
        std::map<std::string, std::pair<elementId_t, bool>> elements; // item key -> id, own enabled
    };

    // Raised and caught inside the component operations only.
    class CException : public std::runtime_error {
    public:
        CException(const component_t &component, const std::string &itemKey,
                   const CLayout::item_t *item, elementId_t other, error_t error,
                   const std::string &shortMessage);
        const char *what() const noexcept override { return m_message.c_str(); }
        error_t error() const { return m_error; }

    private:
        error_t m_error;
        std::string m_message;
    };

    explicit CFeedbackComposer(QObject *parent = nullptr);
    // Stops and waits for the thread, then destroys the view with its elements and frames.
    ~CFeedbackComposer() override;

    // Starts the render thread and returns once it holds the lock or waits for work.
    void startThread();
    // Below 1 ms every scheduled change is rendered at once.
    void setFrameInterval(int milliseconds);
    int frameInterval() const { return m_frameInterval.load(); }
    state_t state() const { return static_cast<state_t>(m_state.load() & 0x3); }

    // Wakes the render thread and waits until it has finished a pass of its loop that began after
    // this call: every change made before is then rendered, or kept while the view is held or the
    // composer suspended. False when the thread is not running or the time ran out. It blocks the
    // caller for a whole pass, so it is a step for tests and orderly shutdowns, not the GUI's path.
    bool syncWithRenderThread(int timeoutMs = 5000);

    error_t createLayoutView(const QSize &size, const updateGrid_t &grid = {0, 0, 0, 0});
    void holdView();
    error_t releaseViewHold(bool schedule);
    error_t invalidateView();
    error_t invalidateRect(const QRect &rect);
    // The oldest finished frame; (0, 0) and a null image when there is none.
    std::pair<QPoint, QImage> takeFrame();
    // The whole view over the fill colour; a null image without a view.
    QImage renderImage(const QColor &fill);

    // Layout cache, shared by every composer of the process; used from the owner's thread only.
    static std::pair<std::string, error_t> loadLayout(const QVariantMap &document,
                                                      const std::string &name, const QRect &bounds);
    static error_t unloadLayout(const std::string &key, bool force);
    static bool isLayoutLoaded(const std::string &key);
    static std::string describeValue(const QVariant &value);

    std::tuple<component_t, error_t> defineLayoutComponent(const std::string &layoutKey,
                                                           const std::filesystem::path &path,
                                                           const QPoint &position, zOrder_t zOrder);
    error_t pokeLayoutComponent(component_t &component, const QVariantMap &changes);
    error_t reloadLayoutComponent(component_t &component);
    error_t hideLayoutComponent(component_t &component, bool hide);
    error_t removeLayoutComponent(component_t &component);
    error_t setLayoutComponentProperty(component_t &component, const std::string &elementName,
                                       const QVariant &value, const std::string &property);
    std::string layoutComponentElementAt(component_t &component, const QPoint &point);

    elementId_t allocateElementId();
    error_t placeElement(elementId_t id, const char *type, const QRect &rect, zOrder_t zOrder);
    error_t enableElement(elementId_t id, bool enabled);
    error_t setElementProperty(elementId_t id, const QVariant &value, const std::string &property);
    error_t setElementValue(elementId_t id, const QVariant &value);
    bool isElementEnabled(elementId_t id);
    error_t pauseAnimations();

public slots:
    void resume();
    void suspend();
    void wake();
    void onInnerInvalidated(quint64 id, bool repaint);

signals:
    void shouldUpdate();

protected:
    void run() override;

private:
    static constexpr std::uint64_t kStarting = 0x8000;

    void setState(state_t state);
    // Lock held: wakes the thread or starts the frame timer when there is work to render.
    void scheduleLocked();
    elementId_t allocateLocked();
    void releaseIds(component_t &component);

    std::atomic<std::uint64_t> m_state{eSuspended};
    QTimer *m_frameTimer;
    std::atomic<int> m_frameInterval{0};
    QWaitCondition m_wake;
    QWaitCondition m_passed; // a pass of the render loop ended
    QMutex m_lock;
    quint64 m_passes = 0; // under m_lock
    elementId_t m_lastId = 0;
    std::unordered_set<elementId_t> m_freeIds;
    std::unique_ptr<LayoutView> m_view;
};
