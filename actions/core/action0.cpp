#include "actions/core/action0.h"

#include <QCryptographicHash>
#include <QByteArray>

#include "core/model/dom/address.h"

TCVAction0::TCVAction0(const tcv::dom::Action &definition, const tcv::dom::Action &action, bool isInMultiAction)
    : m_definition(definition), m_action(action), m_isInMultiAction(isInMultiAction)
{
    normaliseStates();
}

TCVAction0::~TCVAction0() = default;

void TCVAction0::normaliseStates()
{
    auto &definitionStates = m_definition.States;
    auto &storedStates = m_action.States;
    if (m_definition.UUID.empty()) {
        // An action nothing defines keeps every state it stored, so nothing is lost on saving.
        definitionStates.resize(1);
        if (storedStates.empty())
            storedStates.emplace_back();
        return;
    }
    if (definitionStates.empty())
        definitionStates.emplace_back();
    storedStates.resize(definitionStates.size());
}

// ----- Virtual operations: the base bodies -----

bool TCVAction0::isPluginAction() const
{
    return false;
}

std::string TCVAction0::identifier() const
{
    return m_definition.UUID.empty() ? std::string(unknownIdentifier) : m_definition.UUID;
}

void TCVAction0::RestoreFromSettings(const nlohmann::json &) {}

nlohmann::json TCVAction0::SaveToSettings() const
{
    return nlohmann::json::object();
}

bool TCVAction0::hasResourceFile() const
{
    return false;
}

std::pair<int, int> TCVAction0::multiActionDelays() const
{
    if (m_action.MultiActionDelays)
        return {m_action.MultiActionDelays->Delay1, m_action.MultiActionDelays->Delay2};
    if (m_definition.MultiActionDelays)
        return {m_definition.MultiActionDelays->Delay1, m_definition.MultiActionDelays->Delay2};
    return {100, 100};
}

int TCVAction0::stateCount(bool includeMultiActionOnly) const
{
    if (includeMultiActionOnly)
        return static_cast<int>(m_definition.States.size());
    int count = 0;
    for (const auto &state : m_definition.States)
        if (!state.OnlyForMultiAction.value_or(false))
            ++count;
    return count;
}

int TCVAction0::currentState() const
{
    return m_action.State;
}

void TCVAction0::setStateTitle(int state, const std::string &title)
{
    if (state < 0 || state >= stateCount(false))
        return;
    const std::size_t index = m_action.LinkedTitle ? 0 : static_cast<std::size_t>(state);
    if (index >= m_action.States.size())
        return;
    auto &stored = m_action.States[index].Title;
    if (title.empty())
        stored.reset();
    else
        stored = title;
}

std::string TCVAction0::actionName() const
{
    return m_definition.Name;
}

bool TCVAction0::switchesStatesAutomatically() const
{
    return true;
}

bool TCVAction0::acceptsInput(int) const
{
    return true;
}

bool TCVAction0::isValidAction(int) const
{
    return false;
}

QList<QColor> TCVAction0::themeColors() const
{
    return {};
}

void TCVAction0::stop() {}

bool TCVAction0::ProcessKeyDown(int)
{
    return true;
}

bool TCVAction0::ProcessKeyUp(int)
{
    return true;
}

bool TCVAction0::touchbarTap(QPoint, const std::string &, bool)
{
    return true;
}

bool TCVAction0::encoderPress(bool)
{
    return true;
}

bool TCVAction0::encoderRotate(int, bool)
{
    return true;
}

void TCVAction0::pluginConnected() {}

void TCVAction0::pluginDisconnected() {}

void TCVAction0::restoreRuntimeState() {}

void TCVAction0::willAppear() {}

void TCVAction0::aboutToBeRemoved() {}

void TCVAction0::willDisappear() {}

void TCVAction0::discardRuntimeState() {}

bool TCVAction0::titleOverride(std::string &, int) const
{
    return false;
}

bool TCVAction0::dynamicTitle(std::string &, int, int) const
{
    return false;
}

bool TCVAction0::dynamicImage(QImage &, int, int, int) const
{
    return false;
}

bool TCVAction0::overlayImage(QImage &, int, int) const
{
    return false;
}

void TCVAction0::titleParametersChanged(int) {}

void TCVAction0::HandleCommandFromPlugin(const std::string &, const nlohmann::json &) {}

std::shared_ptr<TCVAction0> TCVAction0::findChild(const std::string &) const
{
    return {};
}

bool TCVAction0::interceptInput(const std::shared_ptr<TCVAction0> &, const tcv::hw::ctrlState_t &, int)
{
    return false;
}

// ----- Position, settings, states and titles -----

void TCVAction0::setAddress(const tcv::Address &address)
{
    m_address = address;
    if (address.coordinates.column < 0 || address.coordinates.row < 0) {
        m_context.clear();
        return;
    }
    // Plug-ins receive this text as the action's context, so it must stay stable for the same
    // device, page, position, child path and identifier.
    const std::string hashed = tcv::to_string(address) + "//{" + identifier() + "}";
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(hashed), QCryptographicHash::Md5);
    m_context = digest.toHex().toStdString();
}

void TCVAction0::storeSettings()
{
    m_action.Settings = SaveToSettings();
    if (m_definition.Plugin)
        m_action.Plugin = m_definition.Plugin;
    emit actionChanged();
}

bool TCVAction0::isHiddenMultiActionStep() const
{
    return m_isInMultiAction && m_definition.SupportedInMultiActions.value_or(true);
}

void TCVAction0::setState(int state)
{
    const int count = stateCount(false);
    const int modulus = count < 2 ? 1 : count;
    // A negative state wraps from the end instead of leaving the countable range.
    m_action.State = ((state % modulus) + modulus) % modulus;
    storeSettings();
    if (!isHiddenMultiActionStep())
        emit iconChanged(17);
}

std::string TCVAction0::getStateTitle(int state) const
{
    if (state < 0 || state >= stateCount(false))
        return {};
    const std::size_t index = m_action.LinkedTitle ? 0 : static_cast<std::size_t>(state);
    if (index < m_action.States.size()) {
        const auto &title = m_action.States[index].Title;
        if (title && !title->empty())
            return *title;
    }
    const auto uindex = static_cast<std::size_t>(state);
    if (uindex < m_definition.States.size() && m_definition.States[uindex].Title)
        return *m_definition.States[uindex].Title;
    return {};
}

void TCVAction0::setLinkedTitle(int state, bool linked)
{
    const int count = stateCount(false);
    if (state < 0 || state >= count || linked == m_action.LinkedTitle || count < 2)
        return;
    auto &states = m_action.States;
    if (states.empty() || static_cast<std::size_t>(state) >= states.size())
        return;

    if (!linked) {
        const auto title = states.front().Title;
        for (std::size_t i = 1; i < states.size(); ++i) {
            states[i].Title = title;
            states[i].Style.reset();
        }
        m_action.LinkedTitle = false;
        return;
    }

    const auto &chosen = states[static_cast<std::size_t>(state)];
    const auto title = chosen.Title;
    const auto style = chosen.Style ? chosen.Style : states.front().Style;
    for (auto &stored : states) {
        stored.Title.reset();
        stored.Style.reset();
    }
    states.front().Title = title;
    states.front().Style = style;
    m_action.LinkedTitle = true;
}
