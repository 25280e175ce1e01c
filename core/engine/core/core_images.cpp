#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "actions/core/action0.h"
#include "core/engine/icons/icon_images.h"
#include "core/engine/core/core.h"
#include "core/base/logging/logging.h"
#include "core/model/profiles/storage.h"

namespace fs = std::filesystem;

namespace tcv {
namespace {

constexpr int both_images = 17;

bool has_second_state(const TCVAction0 &action)
{
    return action.stateCount(false) >= 2;
}

// Checked before anything is stored, so that a refused state leaves no file behind.
bool has_state(const TCVAction0 &action, int state)
{
    return state >= 0 && state < action.stateCount(false);
}

} // namespace

fs::path Core::store_action_picture(const TCVAction0 &action, const fs::path &file)
{
    if (file.empty())
        return {};
    const fs::path stored = mProfiles ? mProfiles->store_page_image(action.address().page, file) : fs::path();
    discard_prepared_file(file);
    return stored;
}

void Core::derive_second_state_image(TCVAction0 &action)
{
    if (!has_second_state(action))
        return;
    const fs::path second = action.stateImagePath(1);
    if (!second.empty() && !is_auto_generated_image(second))
        return; // the user's own image stays
    const fs::path stored = store_action_picture(action, make_shaded_state_image(action.stateImagePath(0)));
    if (!stored.empty())
        action.setStateImage(1, stored);
}

bool Core::set_custom_icon(std::shared_ptr<TCVAction0> action, int state, const fs::path &file)
{
    if (!action || !has_state(*action, state))
        return false;
    if (is_animated_image(file))
        return set_animated_icon(action, state, file);

    // An unreadable or unstorable picture is refused: handing an empty path to the action would
    // silently put the default image in place of the user's.
    const fs::path stored = store_action_picture(*action, prepare_icon_file(file));
    if (stored.empty() || !action->setStateImage(state, stored))
        return false;
    if (state == 0)
        derive_second_state_image(*action);
    action->storeSettings();
    return true;
}

bool Core::set_animated_icon(const std::shared_ptr<TCVAction0> &action, int state, const fs::path &file)
{
    const fs::path still = store_action_picture(*action, make_animation_placeholder(file));
    if (still.empty() || !action->setStateImage(state, still))
        return false;
    action->storeSettings();

    QFuture<fs::path> conversion =
        QtConcurrent::run(QThreadPool::globalInstance(), [file] { return prepare_icon_file(file); });
    // The continuation holds the action so that its redraw request has somewhere to go.
    conversion.then(this, [action, still](const fs::path &converted) {
        // Without a result the still is all there is; it stays, as it does when the swap fails.
        // A still that is gone was replaced meanwhile: nothing is brought back in its place.
        std::error_code ec;
        if (!converted.empty() && fs::exists(still, ec) && !replace_with_prepared_file(converted, still))
            logging::log(1, logging::default_module(), __PRETTY_FUNCTION__, logging::msg_type::text,
                         "animated icon '{}' not swapped in", still.string());
        if (!converted.empty())
            discard_prepared_file(converted);
        emit action->iconChanged(both_images);
    });
    return true;
}

bool Core::set_action_image(std::shared_ptr<TCVAction0> action, int state, const fs::path &file)
{
    if (!action || !has_state(*action, state))
        return false;
    const QImage picture(QString::fromStdString(file.string()));
    const fs::path stored = store_action_picture(*action, write_auto_generated_image(picture));
    if (stored.empty() || !action->setStateImage(state, stored))
        return false;
    action->storeSettings();
    return true;
}

void Core::reset_action_image(std::shared_ptr<TCVAction0> action, int state)
{
    if (!action)
        return;
    action->setStateImage(state, {});
    if (state == 0 && has_second_state(*action) && is_auto_generated_image(action->stateImagePath(1)))
        action->setStateImage(1, {});
    action->storeSettings();
}

bool Core::set_feedback_picture(const std::shared_ptr<TCVAction0> &action, QIODevice *image, const QSize &size,
                                action_image_setter_t setter)
{
    if (!action)
        return false;
    const fs::path stored = store_action_picture(*action, write_fitted_image(image, size));
    if (stored.empty())
        return false; // unreadable: the action keeps its picture
    const bool result = ((*action).*setter)(stored);
    action->storeSettings();
    return result;
}

void Core::reset_feedback_picture(const std::shared_ptr<TCVAction0> &action, action_image_setter_t setter)
{
    if (!action)
        return;
    ((*action).*setter)({});
    action->storeSettings();
}

bool Core::set_feedback_background(std::shared_ptr<TCVAction0> action, QIODevice *image, const QSize &size)
{
    return set_feedback_picture(action, image, size, &TCVAction0::setEncoderBackground);
}

bool Core::set_feedback_icon(std::shared_ptr<TCVAction0> action, QIODevice *image, const QSize &size)
{
    return set_feedback_picture(action, image, size, &TCVAction0::setEncoderIcon);
}

void Core::reset_feedback_background(std::shared_ptr<TCVAction0> action)
{
    reset_feedback_picture(action, &TCVAction0::setEncoderBackground);
}

void Core::reset_feedback_icon(std::shared_ptr<TCVAction0> action)
{
    reset_feedback_picture(action, &TCVAction0::setEncoderIcon);
}

} // namespace tcv
