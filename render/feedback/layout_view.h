#pragma once
// The view of a feedback composer: the surface size, the update grid that dirty rectangles snap to,
// the dirty list, the elements ordered by z-order and id, and the finished frames. Every operation
// here runs with the composer lock held by its caller and never schedules a frame itself.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVariant>

#include "render/feedback/feedback_types.h"
#include "render/feedback/view_element.h"

class FeedbackLayoutView : public QObject, public FeedbackCodes {
    Q_OBJECT

public:
    using Element = FeedbackViewElement;
    using ElementKey = std::pair<zOrder_t, elementId_t>;
    using ElementMap = std::map<ElementKey, std::shared_ptr<Element>>;
    using Frame = std::pair<QPoint, QImage>;

    FeedbackLayoutView(const QSize &size, const std::array<int, 4> &grid);
    ~FeedbackLayoutView() override;

    const QSize &size() const { return m_size; }
    std::uint32_t holdCount() const { return m_holds; }
    void hold() { ++m_holds; }
    // False when no hold was taken.
    bool release();

    // Merges the rectangle with the dirty rectangles it overlaps, snaps it to the grid and queues
    // it; an invalid rectangle is ignored.
    void invalidate(const QRect &rect);
    void invalidateAll();
    const std::vector<QRect> &dirtyRects() const { return m_dirty; }

    // Paints every dirty rectangle into a frame; true when frames were produced.
    bool renderPending();
    // Paints the elements up to the lower z limit over the fill colour (first image) and, when the
    // upper limit is 1 or more, goes on up to the upper limit (second image).
    std::pair<QImage, QImage> renderRange(const QRect &rect, int lower, int upper,
                                          const QColor &fill);

    bool hasFrames() const { return !m_frames.empty(); }
    std::size_t frameCount() const { return m_frames.size(); }
    // Removes and returns the oldest frame; (0, 0) and a null image when there is none.
    Frame takeFrame();

    std::pair<elementId_t, error_t> addElement(elementId_t id, const char *type, const QRect &rect,
                                               zOrder_t zOrder);
    std::pair<elementId_t, error_t> moveElement(elementId_t id, const QPoint &topLeft);
    std::pair<elementId_t, error_t> reorderElement(elementId_t id, zOrder_t zOrder);
    error_t enableElement(elementId_t id, bool enabled);
    error_t removeElement(elementId_t id);
    error_t setElementProperty(elementId_t id, const QVariant &value, const std::string &property);
    error_t setElementValue(elementId_t id, const QVariant &value);
    error_t invalidateElement(elementId_t id, bool force);
    error_t repaintElement(elementId_t id);
    std::pair<bool, error_t> isElementEnabled(elementId_t id) const;
    // Stops every element's playback and ends its animation.
    void pauseAnimations();

    const ElementMap &elements() const { return m_elements; }
    // The element with the id, or null.
    std::shared_ptr<Element> findElement(elementId_t id) const;

signals:
    void invalidated();
    void innerInvalidated(quint64 id, bool repaint);

public slots:
    void onInvalidated(quint64 id);

private:
    ElementMap::const_iterator find(elementId_t id) const;

    std::uint32_t m_holds = 0;
    QSize m_size;
    std::array<int, 4> m_grid;
    std::vector<QRect> m_dirty;
    ElementMap m_elements;
    std::deque<Frame> m_frames;
};

// A new element of the named type ("rectangle", "placcard", "pixmap", "movie", "bar", "gbar",
// "sbar", "text") wrapped with its id; null for an unknown type name.
std::shared_ptr<FeedbackViewElement> createLayoutElement(const std::string &type,
                                                         FeedbackCodes::elementId_t id,
                                                         const QRect &geometry);
