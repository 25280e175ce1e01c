#pragma once
// A unit driven by a scripted protocol object and a clock the test moves by hand.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <fmt/format.h>

#include "devices/units/device_comm.h"
#include "devices/units/polling_task.h"
#include "devices/units/unit_screensaver.h"
#include "tests/devices/manual_clock.h"
#include "tests/devices/scripted_comm.h"
#include "tests/support/test_support.h"

namespace testsupport {

// The scripted protocol that also notes when (on the unit clock) chosen calls happened.
class TimedComm : public ScriptedComm {
public:
    TimedComm(const tcv::hw::device &record, ManualClock &clock) : ScriptedComm(record), m_clock(clock) {}

    // "<ms since mark> <call>" for brightness, sleep-delay, fill and full-screen calls and for reads
    // made while the display sleeps.
    std::vector<std::string> timeline() const
    {
        std::lock_guard lock(m_timeMutex);
        return m_timeline;
    }
    void mark()
    {
        std::lock_guard lock(m_timeMutex);
        m_mark = m_clock.nowMs();
        m_timeline.clear();
    }

    tcv::hw::error_t setBrightness(std::int32_t level, bool raw) override
    {
        note(fmt::format("setBrightness {} {}", level, raw ? "raw" : "percent"));
        return ScriptedComm::setBrightness(level, raw);
    }
    tcv::hw::error_t setSleepDelay(std::int32_t seconds) override
    {
        note(fmt::format("setSleepDelay {}", seconds));
        return ScriptedComm::setSleepDelay(seconds);
    }
    tcv::hw::error_t setFillerColor(std::uint16_t target, std::uint8_t r, std::uint8_t g, std::uint8_t b) override
    {
        note(fmt::format("setFillerColor {} {} {} {}", target, r, g, b));
        return ScriptedComm::setFillerColor(target, r, g, b);
    }
    tcv::hw::error_t uploadFullImage(std::uint16_t target, const std::uint8_t *bytes, std::int32_t size,
                                     std::int32_t timeoutMs) override
    {
        note(fmt::format("uploadFullImage {}", target));
        return ScriptedComm::uploadFullImage(target, bytes, size, timeoutMs);
    }
    tcv::hw::error_t readInput(tcv::hw::ctrlState_t &out, std::uint32_t timeoutMs) override
    {
        if (sleeping)
            note("readInput");
        return ScriptedComm::readInput(out, timeoutMs);
    }

    // The LED command of act(): held like any other, never recorded.
    static constexpr std::int32_t marker_led = -99;

    // While held, an LED command blocks the unit thread inside the protocol until released, so
    // that the test can queue behind it.
    tcv::hw::error_t setLEDColor(std::int32_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) override
    {
        {
            std::unique_lock lock(m_gateMutex);
            m_gateEntered = true;
            m_gateChanged.notify_all();
            m_gateChanged.wait(lock, [&] { return !m_gateHeld; });
        }
        if (index == marker_led)
            return tcv::hw::ERR_SUCCESS;
        return ScriptedComm::setLEDColor(index, r, g, b);
    }
    void holdGate()
    {
        std::lock_guard lock(m_gateMutex);
        m_gateHeld = true;
        m_gateEntered = false;
    }
    bool waitUntilInGate()
    {
        std::unique_lock lock(m_gateMutex);
        return m_gateChanged.wait_for(lock, std::chrono::seconds(10), [&] { return m_gateEntered; });
    }
    void releaseGate()
    {
        std::lock_guard lock(m_gateMutex);
        m_gateHeld = false;
        m_gateChanged.notify_all();
    }

    // Every record read is reported as an event of its type.
    void adjustPollingTask(std::int32_t mode, TCVCommControllerPollingTask *task) override
    {
        ScriptedComm::adjustPollingTask(mode, task);
        task->setStep(tcv::hw::selector::Default, report_step);
    }
    void adjustSleepDogTask(std::int32_t mode, TCVCommControllerPollingTask *task) override
    {
        ScriptedComm::adjustSleepDogTask(mode, task);
        task->setStep(tcv::hw::selector::Default, report_step);
    }

    std::atomic<bool> sleeping{false};

private:
    static tcv::hw::error_t report_step(TCVCommControllerPollingTask &task, TCVHWCommImp &unit,
                                        tcv::hw::ctrlState_t &record)
    {
        emit task.reportEvent(unit.unitRecord, record);
        return tcv::hw::ERR_SUCCESS;
    }

    void note(const std::string &what)
    {
        std::lock_guard lock(m_timeMutex);
        m_timeline.push_back(fmt::format("{} {}", m_clock.nowMs() - m_mark, what));
    }

    ManualClock &m_clock;
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    bool m_gateHeld = false;
    bool m_gateEntered = false;
    mutable std::mutex m_timeMutex;
    std::int64_t m_mark = 0;
    std::vector<std::string> m_timeline;
};

// A screensaver whose frames come at a fixed interval; counts what the unit asks of it.
class CountingSaver : public tcv::hw::UnitScreensaver {
public:
    struct Counts {
        std::atomic<int> started{0};
        std::atomic<int> stopped{0};
        std::atomic<int> rendered{0};
        std::atomic<std::uint64_t> serial{0};
    };

    CountingSaver(std::shared_ptr<Counts> counts, std::int64_t intervalMs, bool canStart = true)
        : m_counts(std::move(counts)), m_interval(intervalMs), m_canStart(canStart)
    {
    }

    void setSerial(std::uint64_t serial) override { m_counts->serial = serial; }
    bool start(const QSize &, bool, std::uint64_t) override
    {
        ++m_counts->started;
        return m_canStart;
    }
    void stop() override { ++m_counts->stopped; }
    std::pair<bool, std::int64_t> nextFrameDelay() override { return {true, m_interval}; }
    KeysComposer::KeyImage renderNext() override
    {
        ++m_counts->rendered;
        KeysComposer::KeyImage frame;
        frame.image = QImage(8, 8, QImage::Format_RGB32);
        frame.image.fill(Qt::darkBlue);
        return frame;
    }

private:
    std::shared_ptr<Counts> m_counts;
    std::int64_t m_interval;
    bool m_canStart;
};

// A started unit with a 3 × 2 key grid; the fixture records its signals.
class UnitHarness : public QObject {
public:
    explicit UnitHarness(std::function<void(TimedComm &)> configure = {})
    {
        tcv::hw::device record;
        record.kind = tcv::hw::KIND_HID;
        record.model = "31VKM4401";
        tcv::hw::setIdentifierText(record.identifiers, tcv::hw::ID_SERIAL, "AB12");
        record.describe();
        comm = new TimedComm(record, clock);
        if (configure)
            configure(*comm);
        unit = std::make_unique<TCVDeviceComm>("unit-key", comm, clock);
        QObject::connect(unit.get(), &TCVDeviceComm::deviceStatusChanged, this,
                         [this](const tcv::hw::device &, bool up) { statuses.push_back(up); });
        QObject::connect(unit.get(), &TCVDeviceComm::reportDiagnosis, this,
                         [this](const tcv::hw::device &, int err) { diagnoses.push_back(err); });
        QObject::connect(unit.get(), &TCVDeviceComm::reportCommand, this,
                         [this](const tcv::hw::device &, const QByteArray &command) {
                             commands.push_back(command.toStdString());
                         });
        QObject::connect(unit.get(), &TCVDeviceComm::reportEvent, this,
                         [this](const tcv::hw::device &, const tcv::hw::ctrlState_t &state) {
                             events.push_back(state.type);
                         });
    }
    ~UnitHarness() override
    {
        unit->stopUnit();
        unit->waitForEnd();
    }

    // Starts the unit and waits until it announced itself and went idle.
    bool open()
    {
        unit->startUnit();
        return wait_until([&] { return !statuses.empty(); }) && statuses.front() && clock.waitForWaits(1);
    }
    // Waits until the run has ended and its one report arrived.
    bool finished()
    {
        const bool ended = unit->waitForEnd(20000);
        drain_events();
        return ended;
    }
    // Moves the clock on and waits until the unit thread waits again.
    void advance(std::int64_t ms)
    {
        const std::size_t waits = clock.waits().size();
        clock.advance(ms);
        clock.waitForWaits(waits + 1);
    }
    // Runs what while the unit thread is held inside a marker command, then lets it go and waits
    // until it has run everything that is due and waits again. The unit must be open.
    template <typename F>
    void act(F &&what)
    {
        comm->holdGate();
        unit->setLEDColor(TimedComm::marker_led, 0, 0, 0);
        comm->waitUntilInGate();
        what();
        const std::size_t waits = clock.waits().size();
        comm->releaseGate();
        clock.waitForWaits(waits + 1);
    }
    bool commandSeen(const std::string &command)
    {
        return wait_until([&] { return std::find(commands.begin(), commands.end(), command) != commands.end(); });
    }

    ManualClock clock;
    TimedComm *comm = nullptr; // owned by the unit
    std::unique_ptr<TCVDeviceComm> unit;
    std::vector<bool> statuses;
    std::vector<int> diagnoses;
    std::vector<std::string> commands;
    std::vector<std::int32_t> events;
};

} // namespace testsupport
