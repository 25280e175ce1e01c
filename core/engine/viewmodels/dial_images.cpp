// Cell icons and the touch-strip image of the dial view model.
#include <QMutexLocker>

#include "actions/core/action0.h"
#include "core/engine/viewmodels/dial.h"
#include "core/engine/viewmodels/feedback_holder.h"

namespace tcv::viewmodels {

// Values, dial image and the icon and title records of the action, then the cell drawn again.
void Encoder::refresh_cell(const tcv::Coordinates &cell, const std::shared_ptr<TCVAction0> &action)
{
    if (action) {
        feedbacks->applyValues(action);
        feedbacks->applyDialImage(action);
        feedbacks->setFeedback(cell, action->iconFeedbackDefaults(), true);
        feedbacks->setFeedback(cell, action->titleFeedbackDefaults(), true);
    }
}

void Encoder::reload_icon(const tcv::Coordinates &cell, int flags)
{
    if ((flags & refresh::device) && feedbacks) {
        auto &composer = feedbacks->composer();
        composer.holdView();
        refresh_cell(cell, action_at(cell));
        composer.invalidateRect(feedbacks->geometry().cellRect(cell.column, cell.row));
        composer.releaseViewHold(true);
    }
    emit icon_changed(cell_address(address.page, cell), refresh::canvas);
}

void Encoder::reload_icons(int flags)
{
    if ((flags & refresh::device) && feedbacks) {
        auto &composer = feedbacks->composer();
        composer.holdView();
        for (int i = 0; i < columns * rows; ++i) {
            const tcv::Coordinates cell = position_of(i);
            if (const auto action = action_at(cell)) {
                refresh_cell(cell, action);
                feedbacks->probeScroll(cell, "title");
            }
        }
        composer.invalidateView();
        composer.releaseViewHold(true);
    }
    emit all_icons_changed(address.device_id, refresh::canvas);
}

void Encoder::reload_top_icons(int)
{
    if (!feedbacks)
        return;
    for (const auto &[cell, action] : cell_actions) {
        refresh_cell(cell, action);
        feedbacks->probeScroll(cell, "title");
        feedbacks->composer().invalidateRect(feedbacks->geometry().cellRect(cell.column, cell.row));
    }
}

QPixmap Encoder::pixmap(const tcv::Coordinates &cell, int, int)
{
    if (cell.column < 0 || cell.row < 0) {
        if (!feedbacks)
            return {};
        QImage copy;
        {
            QMutexLocker lock(&feedbacks->backingStoreLock());
            copy = feedbacks->backingStore().copy();
        }
        return QPixmap::fromImage(copy);
    }
    const auto action = action_at(cell);
    if (!action)
        return {};
    QImage image;
    if (action->dynamicImage(image, ui_high_density ? 2 : 1, 0, action->currentState()) && !image.isNull())
        return QPixmap::fromImage(image);
    const auto &states = action->action().States;
    if (!states.empty() && !states.front().Image.empty()) {
        const std::string file = TCVAction0::resolveImagePath(states.front().Image, ui_high_density, false);
        if (!file.empty()) {
            QPixmap loaded;
            if (loaded.load(QString::fromStdString(file)))
                return loaded;
        }
    }
    return {};
}

} // namespace tcv::viewmodels
