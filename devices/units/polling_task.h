#pragma once
// The task that reads a unit's controls: each run reads at most one pending input record without
// waiting and hands it to the step the model installed for the record's selector. The unit runs
// two of them: "ReadKeys" while awake and "SleepDog" while asleep.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include <QString>

#include "devices/hw/ctrl_state.h"
#include "devices/protocols/hw_comm_imp.h"
#include "devices/units/unit_task.h"

class TCVCommControllerPollingTask final : public TCVCommTask {
    Q_OBJECT
public:
    TCVCommControllerPollingTask(TCVHWCommImp *unit, std::int32_t kind, std::int32_t priority = 3);

    // Installs the step for a selector; an empty step removes it.
    void setStep(std::uint16_t selector, TCVPollingCallback step);

    // 0 when a record was read and handled, -2 when none was waiting, else the failure.
    tcv::hw::error_t execute() override;

signals:
    void reportEvent(const tcv::hw::device &deviceId, const tcv::hw::ctrlState_t &state);
    void reportCommandContext(const tcv::hw::device &deviceId, const QString &context);
    void reportConnectEvent(const tcv::hw::device &deviceId, const tcv::hw::device &interestDeviceId,
                            bool connected);

private:
    using StepTable = std::unordered_map<std::uint16_t, TCVPollingCallback>;

    // The step table lives on the heap: a task must fit one pool block.
    std::unique_ptr<StepTable> m_steps = std::make_unique<StepTable>();
};
