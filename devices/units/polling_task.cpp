#include "devices/units/polling_task.h"

TCVCommControllerPollingTask::TCVCommControllerPollingTask(TCVHWCommImp *unit, std::int32_t kind,
                                                           std::int32_t priority)
    : TCVCommTask(kind, unit, priority)
{
}

void TCVCommControllerPollingTask::setStep(std::uint16_t selector, TCVPollingCallback step)
{
    if (step)
        (*m_steps)[selector] = std::move(step);
    else
        m_steps->erase(selector);
}

tcv::hw::error_t TCVCommControllerPollingTask::execute()
{
    namespace selector = tcv::hw::selector;
    tcv::hw::ctrlState_t record;
    const tcv::hw::error_t read = unit->readInput(record, 0);
    auto *table = m_steps.get();
    if (read == tcv::hw::ERR_TIMED_OUT) {
        auto idle = table->find(selector::ReadTimedOut);
        if (idle == table->end())
            return read;
        record = tcv::hw::ctrlState_t{};
        record.type = selector::ReadTimedOut;
        return idle->second(*this, *unit, record);
    }
    if (read != tcv::hw::ERR_SUCCESS)
        return read;
    auto step = table->find(record.type);
    if (step == table->end())
        step = table->find(selector::Default);
    if (step == table->end())
        return tcv::hw::ERR_NOT_SUPPORTED;
    return step->second(*this, *unit, record);
}
