#include "render/feedback/feedback_composer.h"

#include <climits>

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QTimer>

CFeedbackComposer::CFeedbackComposer(QObject *parent)
    : QThread(parent), m_frameTimer(new QTimer)
{
    setObjectName(QStringLiteral("CFeedbackComposer"));
    m_frameTimer->setSingleShot(true);
    // The render thread holds the lock except while it waits, so no lock is taken here: a wake-up
    // that finds it busy is not needed, it renders whatever is dirty when it gets there.
    connect(m_frameTimer, &QTimer::timeout, this, [this]() {
        if (state() == eRunning)
            m_wake.wakeAll();
    });
}

CFeedbackComposer::~CFeedbackComposer()
{
    {
        QMutexLocker locker(&m_lock);
        setState(eStopping);
        m_frameTimer->stop();
        delete m_frameTimer;
        m_frameTimer = nullptr;
    }
    if (isRunning()) {
        m_wake.wakeAll();
        wait();
    }
    m_view.reset();
}

void CFeedbackComposer::setState(state_t state)
{
    std::uint64_t current = m_state.load();
    while (!m_state.compare_exchange_weak(current, (current & ~std::uint64_t(0x3)) | state)) {
    }
}

void CFeedbackComposer::startThread()
{
    m_state.fetch_or(kStarting);
    start(QThread::InheritPriority);
    while (m_state.load() & kStarting)
        QThread::yieldCurrentThread();
}

void CFeedbackComposer::setFrameInterval(int milliseconds)
{
    m_frameInterval.store(milliseconds);
}

void CFeedbackComposer::resume()
{
    QMutexLocker locker(&m_lock);
    if (state() == eSuspended) {
        setState(eRunning);
        m_wake.wakeAll();
    }
}

void CFeedbackComposer::suspend()
{
    {
        QMutexLocker locker(&m_lock);
        if (state() != eRunning)
            return;
        setState(eSuspended);
        if (m_frameTimer)
            m_frameTimer->stop();
    }
    m_wake.wakeAll();
}

void CFeedbackComposer::wake()
{
    QMutexLocker locker(&m_lock);
    scheduleLocked();
}

void CFeedbackComposer::onInnerInvalidated(quint64 id, bool repaint)
{
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return;
    if (repaint)
        m_view->repaintElement(id);
    else
        m_view->invalidateElement(id, true);
    scheduleLocked();
}

void CFeedbackComposer::scheduleLocked()
{
    if (state() != eRunning || !m_view || m_view->holdCount() > 0 || m_view->dirtyRects().empty())
        return;
    const int interval = m_frameInterval.load();
    if (interval < 1)
        m_wake.wakeAll();
    else if (m_frameTimer && !m_frameTimer->isActive())
        m_frameTimer->start(interval);
}

void CFeedbackComposer::run()
{
    setPriority(QThread::HighPriority);
    QMutexLocker locker(&m_lock);
    m_state.fetch_and(~kStarting);
    QDeadlineTimer deadline(QDeadlineTimer::Forever);
    for (;;) {
        ++m_passes;
        m_passed.wakeAll();
        m_wake.wait(&m_lock, deadline);
        const state_t current = state();
        if (current == eStopping) {
            m_passed.wakeAll();
            return;
        }
        deadline = QDeadlineTimer(QDeadlineTimer::Forever);
        if (current == eSuspended)
            continue;
        if (!m_view) {
            setState(eSuspended);
            continue;
        }
        if (m_view->holdCount() > 0) {
            deadline = QDeadlineTimer(10, Qt::CoarseTimer);
            continue;
        }
        if (!m_view->renderPending())
            continue;
        const int twice = 2 * m_frameInterval.load();
        deadline = QDeadlineTimer(twice < 101 ? 100 : twice, Qt::CoarseTimer);
        emit shouldUpdate();
    }
}

bool CFeedbackComposer::syncWithRenderThread(int timeoutMs)
{
    QMutexLocker locker(&m_lock);
    // The render thread waits whenever this lock is free, so its next pass starts after this call.
    const quint64 target = m_passes + 1;
    m_wake.wakeAll();
    const QDeadlineTimer deadline(timeoutMs);
    while (m_passes < target) {
        if (!isRunning() || state() == eStopping || !m_passed.wait(&m_lock, deadline))
            return m_passes >= target;
    }
    return true;
}

CFeedbackComposer::error_t CFeedbackComposer::createLayoutView(const QSize &size,
                                                               const updateGrid_t &grid)
{
    if (size.width() < 1 || size.height() < 1)
        return eNonsense;
    QMutexLocker locker(&m_lock);
    m_view = std::make_unique<LayoutView>(size, grid);
    m_lastId = 0;
    m_freeIds.clear();
    connect(m_view.get(), &LayoutView::invalidated, this, &CFeedbackComposer::wake,
            Qt::QueuedConnection);
    connect(m_view.get(), &LayoutView::innerInvalidated, this,
            &CFeedbackComposer::onInnerInvalidated, Qt::QueuedConnection);
    return eSuccess;
}

void CFeedbackComposer::holdView()
{
    QMutexLocker locker(&m_lock);
    if (m_view)
        m_view->hold();
}

CFeedbackComposer::error_t CFeedbackComposer::releaseViewHold(bool schedule)
{
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return eNoView;
    const error_t result = m_view->release() ? eSuccess : eNothingToDo;
    if (schedule)
        scheduleLocked();
    return result;
}

CFeedbackComposer::error_t CFeedbackComposer::invalidateView()
{
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return eNoView;
    m_view->invalidateAll();
    scheduleLocked();
    return eSuccess;
}

CFeedbackComposer::error_t CFeedbackComposer::invalidateRect(const QRect &rect)
{
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return eNoView;
    m_view->invalidate(rect);
    scheduleLocked();
    return eSuccess;
}

std::pair<QPoint, QImage> CFeedbackComposer::takeFrame()
{
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return {QPoint(0, 0), QImage()};
    return m_view->takeFrame();
}

QImage CFeedbackComposer::renderImage(const QColor &fill)
{
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return QImage();
    const QRect whole(QPoint(0, 0), m_view->size());
    return m_view->renderRange(whole, INT_MAX, 0, fill).first;
}

// ---- single elements ------------------------------------------------------------------------

CFeedbackComposer::elementId_t CFeedbackComposer::allocateLocked()
{
    if (!m_freeIds.empty()) {
        const auto it = m_freeIds.begin();
        const elementId_t id = *it;
        m_freeIds.erase(it);
        return id;
    }
    return ++m_lastId;
}

CFeedbackComposer::elementId_t CFeedbackComposer::allocateElementId()
{
    QMutexLocker locker(&m_lock);
    return allocateLocked();
}

CFeedbackComposer::error_t CFeedbackComposer::placeElement(elementId_t id, const char *type,
                                                           const QRect &rect, zOrder_t zOrder)
{
    if (zOrder < 1)
        return eNonsense;
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return eNoView;
    const error_t result = m_view->addElement(id, type, rect, zOrder).second;
    scheduleLocked();
    return result;
}

CFeedbackComposer::error_t CFeedbackComposer::enableElement(elementId_t id, bool enabled)
{
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return eNoView;
    const error_t result = m_view->enableElement(id, enabled);
    scheduleLocked();
    return result;
}

CFeedbackComposer::error_t CFeedbackComposer::setElementProperty(elementId_t id,
                                                                 const QVariant &value,
                                                                 const std::string &property)
{
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return eNoView;
    const error_t result = m_view->setElementProperty(id, value, property);
    scheduleLocked();
    return result;
}

CFeedbackComposer::error_t CFeedbackComposer::setElementValue(elementId_t id,
                                                              const QVariant &value)
{
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return eNoView;
    const error_t result = m_view->setElementValue(id, value);
    scheduleLocked();
    return result;
}

bool CFeedbackComposer::isElementEnabled(elementId_t id)
{
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return false;
    return m_view->isElementEnabled(id).first;
}

CFeedbackComposer::error_t CFeedbackComposer::pauseAnimations()
{
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return eNoView;
    m_view->pauseAnimations();
    return eSuccess;
}
