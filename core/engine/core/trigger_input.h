#pragma once
// The input that made a control run an action, as reported with each run.

#include <cstdint>

#include <QMetaType>

namespace tcv {

enum class TriggerInput : std::int32_t {
    Other = 0,        // presses, releases and touches
    DialRotation = 1, // the dial view model has just passed a rotation to the action
};

} // namespace tcv

Q_DECLARE_METATYPE(tcv::TriggerInput)
