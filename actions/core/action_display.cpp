// What an action shows by default on the dial display and the information bar, and its brief
// status feedback on a key.

#include <QString>
#include <QVariantList>

#include "actions/core/action0.h"
#include "actions/core/action_host.h"
#include "core/base/util/key_image.h"

namespace {

using nlohmann::json;

QVariant json_to_variant(const json &value)
{
    switch (value.type()) {
    case json::value_t::object: {
        QVariantMap map;
        for (const auto &[key, member] : value.items())
            map.insert(QString::fromStdString(key), json_to_variant(member));
        return map;
    }
    case json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const auto &element : value)
            list.append(json_to_variant(element));
        return list;
    }
    case json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case json::value_t::boolean:
        return value.get<bool>();
    case json::value_t::number_integer:
        return QVariant::fromValue(value.get<qlonglong>());
    case json::value_t::number_unsigned:
        return QVariant::fromValue(value.get<qulonglong>());
    case json::value_t::number_float:
        return value.get<double>();
    default:
        return {};
    }
}

// "#" with 3, 6 or 8 hexadecimal digits, or an SVG colour name; invalid otherwise.
QColor parse_colour(const std::string &text)
{
    if (text.starts_with('#') && text.size() != 4 && text.size() != 7 && text.size() != 9)
        return {};
    return QColor::fromString(QString::fromStdString(text));
}

bool has_controller(const tcv::dom::Action &definition, tcv::Controller kind)
{
    return definition.Controllers.contains(kind);
}

} // namespace

QColor TCVAction0::stackColor() const
{
    if (m_definition.Encoder && m_definition.Encoder->StackColor) {
        const QColor colour = parse_colour(*m_definition.Encoder->StackColor);
        if (colour.isValid())
            return colour;
    }
    return QColor(61, 110, 224);
}

std::string TCVAction0::triggerDescription(int triggerKind) const
{
    if (!m_definition.Encoder)
        return {};
    const auto &descriptions = m_definition.Encoder->TriggerDescription;
    const auto entry = descriptions.find(static_cast<tcv::dom::TriggerKind>(triggerKind));
    return entry == descriptions.end() ? std::string() : entry->second;
}

std::string TCVAction0::dialTitle(bool noDefault) const
{
    if (stateCount(false) < 1)
        return {};
    if (!m_action.States.empty() && m_action.States.front().Title)
        return *m_action.States.front().Title;
    return noDefault ? std::string() : m_definition.Name;
}

std::string TCVAction0::dialIcon(bool noDefault) const
{
    if (m_action.Encoder && !m_action.Encoder->Icon.empty())
        return m_action.Encoder->Icon;
    return noDefault ? std::string() : defaultDialIcon();
}

std::string TCVAction0::defaultDialIcon() const
{
    const bool ownIcon = m_definition.Encoder && !m_definition.Encoder->Icon.empty();
    return resolveImagePath(ownIcon ? m_definition.Encoder->Icon : m_definition.Icon, true, false);
}

std::string TCVAction0::dialBackground() const
{
    return m_action.Encoder ? m_action.Encoder->background : std::string();
}

bool TCVAction0::matchesContext(const std::string &context) const
{
    return context == m_context;
}

void TCVAction0::notifyPluginLoadState(bool loaded, const std::string &actionIdentifier)
{
    if (actionIdentifier != identifier())
        return;
    if (loaded)
        pluginConnected();
    else
        pluginDisconnected();
}

void TCVAction0::setEncoderLayout(const QVariant &layout, bool stacked)
{
    if (!has_controller(m_definition, tcv::Controller::Encoder) && !has_controller(m_definition, tcv::Controller::Quil))
        return;
    m_encoderLayoutOverride = layout;
    emit feedbackLayoutChanged(stacked);
}

QVariant TCVAction0::encoderLayout() const
{
    if (m_encoderLayoutOverride.isValid())
        return m_encoderLayoutOverride;
    if (has_controller(m_definition, tcv::Controller::Encoder) && m_definition.Encoder)
        return json_to_variant(m_definition.Encoder->layout);
    // Valid but null, so that receivers tell "no layout" from "nothing asked".
    return QVariant::fromValue(nullptr);
}

QVariantMap TCVAction0::layoutPreset() const
{
    if (!m_definition.Encoder)
        return {};
    const json &preset = m_definition.Encoder->layoutPreset;
    if (!preset.is_object() || preset.empty())
        return {};
    return json_to_variant(preset).toMap();
}

QVariantMap TCVAction0::titleFeedbackDefaults() const
{
    const bool ownStyle = stateCount(false) >= 1 && !m_action.States.empty() && m_action.States.front().Style;
    const tcv::TitleStyle style =
        ownStyle ? *m_action.States.front().Style : tcv::TitleStyle::defaults_for(m_address.controller);
    return {{"title", QVariantMap{{"enabled", style.show_title}, {"color", QString::fromStdString(style.color)}}}};
}

QVariantMap TCVAction0::iconFeedbackDefaults() const
{
    const bool enabled = m_action.Encoder && m_action.Encoder->IconVisible ? *m_action.Encoder->IconVisible : true;
    return {{"icon", QVariantMap{{"enabled", enabled}}}};
}

void TCVAction0::showStatusFeedback(bool alert)
{
    const tcv::actions::ActionHost *host = tcv::actions::action_host();
    const std::optional<bool> highDpi = host ? host->device_high_dpi(m_address.device_id) : std::nullopt;
    if (!highDpi)
        return;
    const auto kind = alert ? tcv::image::symbol_kind::alert : tcv::image::symbol_kind::ok;
    emit requestKeyFeedback(tcv::image::status_symbol(kind, *highDpi), -1);
}
