#include "actions/core/action0.h"
#include "core/engine/core/core.h"
#include "core/engine/core/default_title_styles.h"
#include "core/engine/core/viewmodel_calls.h"

namespace tcv {

void Core::update_actions_default_title_style()
{
    for (const int kind : {int(Controller::Keypad), int(Controller::Encoder)})
        TitleStyle::set_defaults_for(kind, saved_or_builtin_title_style(kind));

    // Redraw for the user interface (0x01) and the device (0x10).
    constexpr int redraw_both = 0x11;
    for (const auto &[id, device] : mDevices) {
        if (!device)
            continue;
        vmcalls::for_each_action(*device, [](const std::shared_ptr<TCVAction0> &action) {
            if (!action)
                return;
            const auto &record = action->action();
            const int state = action->currentState();
            const int examined = record.LinkedTitle ? 0 : state;
            const bool in_range = state >= 0 && state < action->stateCount(false);
            const bool own_style = examined >= 0 && static_cast<std::size_t>(examined) < record.States.size() &&
                                   record.States[static_cast<std::size_t>(examined)].Style.has_value();
            if (in_range && own_style)
                return;
            action->titleParametersChanged(state);
            emit action->iconChanged(redraw_both);
        });
    }
}

} // namespace tcv
