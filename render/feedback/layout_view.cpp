#include "render/feedback/layout_view.h"

#include <climits>
#include <optional>

#include <QPainter>
#include <QRegion>

namespace {

// Rounds down to a multiple of the step, also for negative values.
int floorToStep(int value, int step)
{
    int rest = value % step;
    if (rest < 0)
        rest += step;
    return value - rest;
}

int roundUpToStep(int value, int step)
{
    return ((value + step - 1) / step) * step;
}

} // namespace

FeedbackLayoutView::FeedbackLayoutView(const QSize &size, const std::array<int, 4> &grid)
    : m_size(size), m_grid(grid)
{
}

FeedbackLayoutView::~FeedbackLayoutView()
{
    m_elements.clear();
}

bool FeedbackLayoutView::release()
{
    if (m_holds == 0)
        return false;
    --m_holds;
    return true;
}

// ---- dirty rectangles -----------------------------------------------------------------------

void FeedbackLayoutView::invalidate(const QRect &rect)
{
    if (rect.left() > rect.right() || rect.top() > rect.bottom())
        return;
    QRect merged = rect;
    bool absorbed = true;
    while (absorbed) {
        absorbed = false;
        for (auto it = m_dirty.begin(); it != m_dirty.end();) {
            if (it->intersects(merged)) {
                merged = merged.united(*it);
                it = m_dirty.erase(it);
                absorbed = true;
            } else {
                ++it;
            }
        }
    }
    const auto [xs, ys, ws, hs] = m_grid;
    if (xs != 0 || ys != 0 || ws != 0 || hs != 0) {
        const int right = merged.right();
        const int bottom = merged.bottom();
        const int left = floorToStep(merged.left(), std::max(1, xs));
        const int top = floorToStep(merged.top(), std::max(1, ys));
        const int width = roundUpToStep(right - left + 1, std::max(1, ws));
        const int height = roundUpToStep(bottom - top + 1, std::max(1, hs));
        merged = QRect(left, top, width, height);
        if (merged.right() > m_size.width() - 1)
            merged.translate(-(merged.right() - (m_size.width() - 1)), 0);
        if (merged.bottom() > m_size.height() - 1)
            merged.translate(0, -(merged.bottom() - (m_size.height() - 1)));
    }
    m_dirty.push_back(merged);
}

void FeedbackLayoutView::invalidateAll()
{
    m_dirty.assign(1, QRect(QPoint(0, 0), QPoint(m_size.width() - 1, m_size.height() - 1)));
}

// ---- rendering ------------------------------------------------------------------------------

bool FeedbackLayoutView::renderPending()
{
    if (m_dirty.empty())
        return false;
    for (const QRect &dirty : m_dirty) {
        // An element that blurs its background needs the whole area under it.
        QRegion region(dirty);
        bool grown = true;
        while (grown) {
            grown = false;
            for (const auto &[key, element] : m_elements) {
                const CElementImp *imp = element->element();
                const QRect &rect = imp->geometry();
                if (!imp->isEnabled() || imp->backgroundBlurRadius() <= 0.0 || !region.intersects(rect))
                    continue;
                bool contained = false;
                for (const QRect &part : region) {
                    if (part.contains(rect)) {
                        contained = true;
                        break;
                    }
                }
                if (!contained) {
                    region += rect;
                    grown = true;
                    break;
                }
            }
        }

        std::map<int, QImage> levels;
        for (const auto &[key, element] : m_elements) {
            const CElementImp *imp = element->element();
            if (imp->isEnabled() && region.intersects(imp->geometry()) && imp->holeOffsets().first < 0)
                levels.emplace(key.first + imp->holeOffsets().first, QImage());
        }

        const QRect bounds = region.boundingRect();
        QImage canvas(bounds.size(), QImage::Format_ARGB32);
        canvas.fill(QColor(0, 0, 0));
        QPainter painter(&canvas);
        for (const auto &[key, element] : m_elements) {
            CElementImp *imp = element->element();
            if (!imp->isEnabled() || !region.intersects(imp->geometry()))
                continue;
            for (auto &[level, image] : levels) {
                if (level < key.first && image.isNull())
                    image = canvas.copy();
            }
            const QRect local = imp->geometry().translated(-bounds.topLeft());
            std::optional<QImage> backdrop;
            if (imp->holeOffsets().first < 0)
                backdrop = levels[key.first + imp->holeOffsets().first].copy(local);
            else if (imp->backgroundBlurRadius() > 0.0)
                backdrop = canvas.copy(local);
            painter.save();
            imp->render(painter, bounds.topLeft(), backdrop, std::nullopt);
            painter.restore();
        }
        painter.end();
        if (bounds != dirty)
            canvas = canvas.copy(dirty.translated(-bounds.topLeft()));
        m_frames.emplace_back(dirty.topLeft(), std::move(canvas));
    }
    m_dirty.clear();
    return true;
}

std::pair<QImage, QImage> FeedbackLayoutView::renderRange(const QRect &rect, int lower, int upper,
                                                          const QColor &fill)
{
    QImage image(rect.size(), QImage::Format_ARGB32);
    image.fill(fill);
    QPainter painter(&image);

    auto paint = [&](const ElementKey &key, Element &element) {
        CElementImp *imp = element.element();
        const int z = key.first;
        const auto [first, second] = imp->holeOffsets();
        painter.save();
        if (first < 0) {
            auto [below, between] =
                renderRange(imp->geometry(), z + first, second < 0 ? z + second : 0, Qt::black);
            if (imp->isEnabled()) {
                std::optional<QImage> replacement;
                if (second < 0)
                    replacement = between;
                imp->render(painter, rect.topLeft(), below, replacement);
            }
        } else if (imp->backgroundBlurRadius() > 0.0) {
            auto below = renderRange(imp->geometry(), z - 1, 0, Qt::black).first;
            if (imp->isEnabled())
                imp->render(painter, rect.topLeft(), below, std::nullopt);
        } else if (imp->isEnabled()) {
            imp->render(painter, rect.topLeft(), std::nullopt, std::nullopt);
        }
        painter.restore();
    };

    auto it = m_elements.begin();
    for (; it != m_elements.end() && it->first.first <= lower; ++it)
        paint(it->first, *it->second);
    QImage first = image.copy();
    if (upper < 1 || it == m_elements.end())
        return {first, QImage()};
    for (; it != m_elements.end() && it->first.first <= upper; ++it)
        paint(it->first, *it->second);
    painter.end();
    return {first, image};
}

FeedbackLayoutView::Frame FeedbackLayoutView::takeFrame()
{
    if (m_frames.empty())
        return {QPoint(0, 0), QImage()};
    Frame frame = std::move(m_frames.front());
    m_frames.pop_front();
    return frame;
}

// ---- elements -------------------------------------------------------------------------------

FeedbackLayoutView::ElementMap::const_iterator FeedbackLayoutView::find(elementId_t id) const
{
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        if (it->first.second == id)
            return it;
    }
    return m_elements.end();
}

std::shared_ptr<FeedbackViewElement> FeedbackLayoutView::findElement(elementId_t id) const
{
    const auto it = find(id);
    return it == m_elements.end() ? nullptr : it->second;
}

std::pair<FeedbackLayoutView::elementId_t, FeedbackLayoutView::error_t>
FeedbackLayoutView::addElement(elementId_t id, const char *type, const QRect &rect, zOrder_t zOrder)
{
    if (find(id) != m_elements.end())
        return {id, eExists};
    for (const auto &[key, element] : m_elements) {
        if (key.first == zOrder && element->element()->geometry().intersects(rect))
            return {key.second, eOverlap};
    }
    auto element = createLayoutElement(type ? type : "", id, rect);
    if (!element)
        return {id, eNonsense};
    m_elements.emplace(ElementKey{zOrder, id}, element);
    connect(element.get(), &Element::invalidated, this, &FeedbackLayoutView::onInvalidated,
            Qt::DirectConnection);
    connect(element.get(), &Element::innerInvalidated, this,
            &FeedbackLayoutView::innerInvalidated);
    invalidate(rect);
    return {id, eSuccess};
}

std::pair<FeedbackLayoutView::elementId_t, FeedbackLayoutView::error_t>
FeedbackLayoutView::moveElement(elementId_t id, const QPoint &topLeft)
{
    const auto it = find(id);
    if (it == m_elements.end())
        return {id, eNotFound};
    CElementImp *imp = it->second->element();
    const QRect moved(topLeft, imp->geometry().size());
    for (const auto &[key, element] : m_elements) {
        if (key.second != id && key.first == it->first.first
            && element->element()->geometry().intersects(moved))
            return {key.second, eOverlap};
    }
    if (imp->isEnabled()) {
        invalidate(imp->geometry());
        invalidate(moved);
    }
    imp->stopPlayback();
    it->second->endAnimation();
    imp->setGeometry(moved);
    return {id, eSuccess};
}

std::pair<FeedbackLayoutView::elementId_t, FeedbackLayoutView::error_t>
FeedbackLayoutView::reorderElement(elementId_t id, zOrder_t zOrder)
{
    const auto it = find(id);
    if (it == m_elements.end())
        return {id, eNotFound};
    if (it->first.first == zOrder)
        return {id, eSuccess};
    const QRect rect = it->second->element()->geometry();
    for (const auto &[key, element] : m_elements) {
        if (key.first == zOrder && element->element()->geometry().intersects(rect))
            return {key.second, eOverlap};
    }
    auto element = it->second;
    m_elements.erase(it);
    m_elements.emplace(ElementKey{zOrder, id}, element);
    if (element->element()->isEnabled())
        invalidate(rect);
    return {id, eSuccess};
}

FeedbackLayoutView::error_t FeedbackLayoutView::enableElement(elementId_t id, bool enabled)
{
    const auto it = find(id);
    if (it == m_elements.end())
        return eNotFound;
    CElementImp *imp = it->second->element();
    if (imp->isEnabled() == enabled)
        return eSuccess;
    imp->stopPlayback();
    it->second->endAnimation();
    imp->setEnabled(enabled);
    invalidate(imp->geometry());
    return eSuccess;
}

FeedbackLayoutView::error_t FeedbackLayoutView::removeElement(elementId_t id)
{
    const auto it = find(id);
    if (it == m_elements.end())
        return eNotFound;
    if (it->second->element()->isEnabled())
        invalidate(it->second->element()->geometry());
    m_elements.erase(it);
    return eSuccess;
}

FeedbackLayoutView::error_t FeedbackLayoutView::setElementProperty(elementId_t id,
                                                                   const QVariant &value,
                                                                   const std::string &property)
{
    const auto it = find(id);
    if (it == m_elements.end())
        return eNotFound;
    auto element = it->second; // the call may run animation handlers
    const error_t result = element->applyProperty(value, property);
    if (result == eSuccess && element->element()->isEnabled())
        invalidate(element->element()->geometry());
    return result;
}

FeedbackLayoutView::error_t FeedbackLayoutView::setElementValue(elementId_t id,
                                                                const QVariant &value)
{
    const auto it = find(id);
    if (it == m_elements.end())
        return eNotFound;
    auto element = it->second;
    element->element()->stopPlayback();
    element->endAnimation();
    const error_t result = element->element()->applyValue(value);
    if (result == eSuccess && element->element()->isEnabled())
        invalidate(element->element()->geometry());
    return result;
}

FeedbackLayoutView::error_t FeedbackLayoutView::invalidateElement(elementId_t id, bool force)
{
    const auto it = find(id);
    if (it == m_elements.end())
        return eNotFound;
    if (force || it->second->element()->isEnabled())
        invalidate(it->second->element()->geometry());
    return eSuccess;
}

FeedbackLayoutView::error_t FeedbackLayoutView::repaintElement(elementId_t id)
{
    const auto it = find(id);
    if (it == m_elements.end())
        return eNotFound;
    CElementImp *imp = it->second->element();
    if (imp->isEnabled()) {
        imp->discardCache();
        emit imp->invalidated();
    }
    return eSuccess;
}

std::pair<bool, FeedbackLayoutView::error_t>
FeedbackLayoutView::isElementEnabled(elementId_t id) const
{
    const auto it = find(id);
    if (it == m_elements.end())
        return {false, eNotFound};
    return {it->second->element()->isEnabled(), eSuccess};
}

void FeedbackLayoutView::pauseAnimations()
{
    // Copied first: ending an animation runs handlers, which must not invalidate the walk.
    std::vector<std::shared_ptr<Element>> all;
    for (const auto &[key, element] : m_elements)
        all.push_back(element);
    for (const auto &element : all) {
        element->element()->stopPlayback();
        element->endAnimation();
    }
}

void FeedbackLayoutView::onInvalidated(quint64 id)
{
    const auto it = find(id);
    if (it == m_elements.end())
        return;
    invalidate(it->second->element()->geometry());
    if (m_holds == 0)
        emit invalidated();
}
