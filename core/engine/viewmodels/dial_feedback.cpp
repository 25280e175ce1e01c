// What the dial view model shows on its touch strip: each dial's layout with its title and icon,
// the dial image and strip backgrounds, and the feedback on touch, press, rotation and errors.
// Nothing here renders: every operation changes the composer's view and returns.
#include <QColor>
#include <QString>

#include "actions/core/action0.h"
#include "core/model/dom/address.h"
#include "core/engine/viewmodels/feedback_holder.h"
#include "core/engine/viewmodels/feedback_holder_support.h"

namespace tcv {
namespace {

using component_t = CFeedbackComposer::component_t;

constexpr int kCellWidth = 200;
constexpr int kCellHeight = 100;
constexpr int kCustomZ = 100;

QVariantMap popup(double duration, double peak)
{
    return {{"key", "popup"}, {"duration", duration}, {"peak", peak}};
}

const QVariantMap &pressPopup()
{
    static const QVariantMap descriptor = popup(0.25, 0.5);
    return descriptor;
}

const QVariantMap &strongPopup()
{
    static const QVariantMap descriptor = popup(0.25, 1.0);
    return descriptor;
}

const QVariantMap &stopPopup()
{
    static const QVariantMap descriptor{{"key", "popup"}, {"stop", true}};
    return descriptor;
}

const QVariantMap &errorFlash()
{
    static const QVariantMap descriptor = popup(0.33, 0.75);
    return descriptor;
}

const QVariantMap &scrollProbe()
{
    static const QVariantMap descriptor{{"key", "scroll"}, {"probe", true}};
    return descriptor;
}

const QVariantMap &outlineFadeOut()
{
    static const QVariantMap descriptor{{"key", "fade-out"}, {"duration", 0.15}, {"peak", 1.0}};
    return descriptor;
}

const QVariantMap &outlineFadeIn()
{
    static const QVariantMap descriptor{{"key", "fade-in"}, {"duration", 0.15}, {"peak", 1.0}};
    return descriptor;
}

const QVariantMap &stopAll()
{
    static const QVariantMap descriptor{{"key", "*"}, {"stop", true}};
    return descriptor;
}

// A text for a layout value: the text itself, or a null value when it is empty.
QVariant textOrNull(const std::string &text)
{
    return text.empty() ? QVariant::fromValue(nullptr) : QVariant(QString::fromStdString(text));
}

// One request becomes one frame: the composer renders nothing while the view is held.
class ViewHold {
public:
    explicit ViewHold(CFeedbackComposer &composer) : m_composer(composer) { m_composer.holdView(); }
    ~ViewHold() { m_composer.releaseViewHold(true); }
    ViewHold(const ViewHold &) = delete;
    ViewHold &operator=(const ViewHold &) = delete;

private:
    CFeedbackComposer &m_composer;
};

template <typename Map>
auto *find(Map &map, const Coordinates &key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

component_t *Feedbacks::dialComponent(const Coordinates &dial)
{
    if (auto *custom = find(m_customComponents, dial))
        return custom;
    return find(m_defaultComponents, dial);
}

void Feedbacks::animate(component_t &component, const char *element, const QVariantMap &descriptor)
{
    m_composer.setLayoutComponentProperty(component, element, descriptor, "animate");
}

void Feedbacks::setComponentElementEnabled(component_t &component, const char *element, bool enabled)
{
    m_composer.setLayoutComponentProperty(component, element, enabled, "enabled");
}

void Feedbacks::applyLayout(const std::shared_ptr<TCVAction0> &action, const std::filesystem::path &basePath)
{
    if (!action)
        return;
    const Coordinates dial = action->address().coordinates;
    std::string layoutId;
    QVariant layout = action->encoderLayout();
    if (layout.metaType().id() == QMetaType::QString) {
        const std::string text = layout.toString().toStdString();
        if (!text.empty()) {
            if (text.front() == '$')
                layoutId = text;
            else
                layout = feedback_holder::readLayoutFile(text, basePath);
        }
    }
    bool loadedHere = false;
    if (layoutId.empty() && layout.metaType().id() == QMetaType::QVariantMap && !layout.toMap().isEmpty()) {
        const auto [key, result] = CFeedbackComposer::loadLayout(layout.toMap(), to_string(action->address()),
                                                                 QRect(0, 0, kCellWidth, kCellHeight));
        if (result == CFeedbackComposer::eSuccess) {
            layoutId = key;
            loadedHere = true;
        }
    }

    if (layoutId.empty()) {
        if (auto *fallback = find(m_defaultComponents, dial)) {
            fallback->path = basePath;
            m_composer.reloadLayoutComponent(*fallback);
            m_composer.hideLayoutComponent(*fallback, false);
        }
        return;
    }

    auto [component, result] =
        m_composer.defineLayoutComponent(layoutId, basePath, m_geometry.cellTopLeft(dial.column, dial.row), kCustomZ);
    if (result == CFeedbackComposer::eSuccess) {
        m_customComponents[dial] = std::move(component);
        return;
    }
    // Nothing will ever remove a layout that no component uses: left in the cache, it would make
    // every later load under the same address fail.
    if (loadedHere)
        CFeedbackComposer::unloadLayout(layoutId, false);
}

void Feedbacks::clearDial(const Coordinates &dial, bool keepStack)
{
    if (auto it = m_customComponents.find(dial); it != m_customComponents.end()) {
        m_composer.removeLayoutComponent(it->second);
        CFeedbackComposer::unloadLayout(it->second.layoutKey, false);
        m_customComponents.erase(it);
    } else if (auto *fallback = find(m_defaultComponents, dial)) {
        m_composer.hideLayoutComponent(*fallback, true);
    }
    if (!keepStack) {
        if (auto *stack = find(m_stackComponents, dial))
            m_composer.hideLayoutComponent(*stack, true);
    }
    if (const auto id = dialImage(dial))
        m_composer.enableElement(id, false);
}

void Feedbacks::applyValues(const std::shared_ptr<TCVAction0> &action)
{
    if (!action)
        return;
    QVariantMap values = action->layoutPreset();
    component_t *component = dialComponent(action->address().coordinates);
    if (!component)
        return;
    if (!values.contains(QStringLiteral("title")) && component->elements.contains("title")) {
        values.insert(QStringLiteral("title"),
                      QVariantMap{{"default", QString::fromStdString(action->actionName())},
                                  {"value", textOrNull(action->dialTitle(true))}});
    }
    if (!values.contains(QStringLiteral("icon")) && component->elements.contains("icon")) {
        values.insert(QStringLiteral("icon"),
                      QVariantMap{{"default", QString::fromStdString(action->defaultDialIcon())},
                                  {"value", textOrNull(action->dialIcon(true))}});
    }
    m_composer.pokeLayoutComponent(*component, values);
}

void Feedbacks::applyDialImage(const std::shared_ptr<TCVAction0> &action)
{
    if (!action)
        return;
    const auto id = dialImage(action->address().coordinates);
    if (!id)
        return;
    const std::string background = action->dialBackground();
    m_composer.setElementValue(id, QString::fromStdString(background));
    m_composer.enableElement(id, !background.empty());
}

bool Feedbacks::setFeedback(const Coordinates &dial, const QVariantMap &payload, bool allowDefault)
{
    component_t *component = find(m_customComponents, dial);
    if (!component && allowDefault)
        component = find(m_defaultComponents, dial);
    if (!component || m_composer.pokeLayoutComponent(*component, payload) != CFeedbackComposer::eSuccess)
        return false;
    m_composer.wake();
    return true;
}

bool Feedbacks::setStackFeedback(const Coordinates &dial, const QVariantMap &payload)
{
    component_t *stack = find(m_stackComponents, dial);
    if (!stack)
        return false;
    if (stack->hidden)
        m_composer.hideLayoutComponent(*stack, false);
    if (m_composer.pokeLayoutComponent(*stack, payload) != CFeedbackComposer::eSuccess)
        return false;
    m_composer.wake();
    return true;
}

bool Feedbacks::probeScroll(const Coordinates &dial, const std::string &elementName)
{
    component_t *component = dialComponent(dial);
    if (!component || !component->elements.contains(elementName))
        return false;
    if (m_composer.setLayoutComponentProperty(*component, elementName, scrollProbe(), "animate")
        != CFeedbackComposer::eSuccess)
        return false;
    m_composer.wake();
    return true;
}

void Feedbacks::showTouchFeedback(const Coordinates &dial, const QPoint &, bool, bool error)
{
    ViewHold hold(m_composer);
    if (auto *custom = find(m_customComponents, dial)) {
        if (custom->layoutKey == "$X0")
            animate(*custom, "shutter", pressPopup());
    } else if (auto *fallback = find(m_defaultComponents, dial)) {
        animate(*fallback, "shutter", pressPopup());
    }
    if (error)
        flashError(dial);
}

void Feedbacks::showPressFeedback(const Coordinates &dial, bool pressed, bool error)
{
    ViewHold hold(m_composer);
    if (auto *custom = find(m_customComponents, dial)) {
        if (custom->layoutKey == "$X0") {
            animate(*custom, "arrow-cw", stopPopup());
            animate(*custom, "arrow-ccw", stopPopup());
        }
    } else if (auto *fallback = find(m_defaultComponents, dial)) {
        animate(*fallback, "arrow-cw", stopPopup());
        animate(*fallback, "arrow-ccw", stopPopup());
        if (pressed) {
            // A held dial shows its pressed look and never the error flash.
            setComponentElementEnabled(*fallback, "shutter", true);
            setComponentElementEnabled(*fallback, "dial-press", true);
            m_composer.setLayoutComponentProperty(*fallback, "shutter", 0.5, "opacity");
            m_composer.setLayoutComponentProperty(*fallback, "dial-press", 1.0, "opacity");
            return;
        }
        animate(*fallback, "shutter", pressPopup());
        animate(*fallback, "dial-press", strongPopup());
    }
    if (error && !pressed)
        flashError(dial);
}

void Feedbacks::showRotationFeedback(const Coordinates &dial, bool ccw, bool error)
{
    ViewHold hold(m_composer);
    const char *stopped = ccw ? "arrow-cw" : "arrow-ccw";
    const char *shown = ccw ? "arrow-ccw" : "arrow-cw";
    auto play = [&](component_t &component) {
        animate(component, stopped, stopPopup());
        animate(component, "shutter", pressPopup());
        animate(component, shown, strongPopup());
    };
    if (auto *custom = find(m_customComponents, dial)) {
        if (custom->layoutKey == "$X0")
            play(*custom);
    } else if (auto *fallback = find(m_defaultComponents, dial)) {
        animate(*fallback, "dial-press", stopPopup());
        setComponentElementEnabled(*fallback, "dial-press", false);
        play(*fallback);
    }
    if (error)
        flashError(dial);
}

void Feedbacks::flashError(const Coordinates &dial)
{
    if (const auto id = alertOverlay(dial))
        m_composer.setElementProperty(id, errorFlash(), "animate");
}

std::string Feedbacks::elementAt(const Coordinates &dial, const QPoint &point)
{
    component_t *component = dialComponent(dial);
    return component ? m_composer.layoutComponentElementAt(*component, point) : std::string();
}

void Feedbacks::syncRoutes(const Routes &routes)
{
    ViewHold hold(m_composer);
    for (int column = 0; column < m_geometry.columns; ++column) {
        const auto entry = routes.find(Coordinates{column, 0});
        for (int row = 0; row < m_geometry.rows; ++row) {
            const Coordinates cell{column, row};
            const auto id = routeOutline(cell);
            if (!id)
                continue;
            m_composer.setElementProperty(id, stopAll(), "animate");
            m_composer.setElementProperty(id, 1.0, "opacity");
            m_composer.enableElement(id, entry != routes.end() && entry->second == cell);
        }
    }
}

void Feedbacks::moveRoute(const Coordinates &from, const Coordinates &to)
{
    ViewHold hold(m_composer);
    if (const auto id = routeOutline(from); id && m_composer.isElementEnabled(id))
        m_composer.setElementProperty(id, outlineFadeOut(), "animate");
    if (const auto id = routeOutline(to); id && !m_composer.isElementEnabled(id))
        m_composer.setElementProperty(id, outlineFadeIn(), "animate");
}

void Feedbacks::setBackground(const QImage &image)
{
    ViewHold hold(m_composer);
    m_composer.enableElement(m_stripBackground, !image.isNull());
    m_composer.enableElement(m_animatedBackground, false);
    m_composer.setElementValue(m_stripBackground, image);
}

void Feedbacks::setAnimatedBackground(const std::filesystem::path &path)
{
    if (!m_geometry.animatedBackground)
        return;
    ViewHold hold(m_composer);
    m_composer.enableElement(m_animatedBackground, !path.empty());
    m_composer.enableElement(m_stripBackground, false);
    m_composer.setElementValue(m_animatedBackground, QString::fromStdString(path.string()));
    m_composer.setElementProperty(m_animatedBackground, QStringLiteral("start"), "animate");
}

} // namespace tcv
