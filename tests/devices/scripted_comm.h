#pragma once
// A unit protocol object for tests. It records every call as one line of text, answers with scripted
// results and hands out scripted input records. Safe to call from a unit thread while the test
// reads what it recorded.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <QByteArray>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "devices/protocols/hw_comm_imp.h"

namespace testsupport {

class ScriptedComm : public TCVHWCommImp {
public:
    // A 3 × 2 grid of 72 px BMP keys, open, as most key pads are.
    explicit ScriptedComm(const tcv::hw::device &unit = {}) : TCVHWCommImp(unit)
    {
        physicalUnit = 1;
        columns = 3;
        rows = 2;
        keyImageFormat = 0;
        keyImageQuality = 90;
        keyImageSize = QSize(72, 72);
    }

    // The next results of op ("uploadKeyImage", ...), one per call; then `fallback`.
    void script(const std::string &op, std::vector<tcv::hw::error_t> results)
    {
        std::lock_guard lock(m_mutex);
        auto &queue = m_results[op];
        queue.insert(queue.end(), results.begin(), results.end());
    }
    // Input records readInput hands out, in order; then it times out.
    void scriptInput(const tcv::hw::ctrlState_t &record)
    {
        std::lock_guard lock(m_mutex);
        m_inputs.push_back(record);
    }

    std::vector<std::string> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // Payloads of the image, logo and context uploads, in call order.
    std::vector<QByteArray> uploads() const
    {
        std::lock_guard lock(m_mutex);
        return m_uploads;
    }
    void clearCalls()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
        m_uploads.clear();
    }
    // Waits until at least count calls were recorded; false when limit passed first.
    bool waitForCalls(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        std::unique_lock lock(m_mutex);
        return m_called.wait_for(lock, limit, [&] { return m_calls.size() >= count; });
    }

    tcv::hw::error_t fallback = tcv::hw::ERR_SUCCESS; // result of calls without a scripted one
    std::string serialNumber = "SCRIPTED0001";
    std::string firmwareVersion = "1.0.0";

    void initialize() override { record("initialize"); }
    void finalize() override { record("finalize"); }
    tcv::hw::error_t updateAttachedFirmware(const std::string &path, const TCVFirmwareVersion &, const TCVFirmwareProgress &) override
    {
        return answer("updateAttachedFirmware", path);
    }
    bool isOpen() override
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }
    tcv::hw::error_t open() override
    {
        const tcv::hw::error_t result = answer("open");
        std::lock_guard lock(m_mutex);
        m_open = result == tcv::hw::ERR_SUCCESS;
        return result;
    }
    tcv::hw::error_t close(std::int32_t reason) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = false;
        }
        return answer("close", reason);
    }
    tcv::hw::error_t ping() override { return answer("ping"); }
    tcv::hw::error_t showLogo() override { return answer("showLogo"); }
    tcv::hw::error_t setBrightness(std::int32_t level, bool raw) override
    {
        return answer("setBrightness", level, raw ? "raw" : "percent");
    }
    tcv::hw::error_t setSleepDelay(std::int32_t seconds) override { return answer("setSleepDelay", seconds); }
    tcv::hw::error_t setLEDColor(std::int32_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) override
    {
        return answer("setLEDColor", index, r, g, b);
    }
    tcv::hw::error_t readCapabilities() override
    {
        TCVHWCommImp::readCapabilities();
        return answer("readCapabilities");
    }
    tcv::hw::error_t readSerialNumber(std::string &out) override
    {
        out = serialNumber;
        return answer("readSerialNumber");
    }
    tcv::hw::error_t readFirmwareVersion(std::string &out) override
    {
        out = firmwareVersion;
        return answer("readFirmwareVersion");
    }
    tcv::hw::error_t readInput(tcv::hw::ctrlState_t &out, std::uint32_t timeoutMs) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_inputs.empty()) {
                out = m_inputs.front();
                m_inputs.pop_front();
                m_calls.push_back(fmt::format("readInput {} type={}", timeoutMs, out.type));
                m_called.notify_all();
                return tcv::hw::ERR_SUCCESS;
            }
        }
        record(fmt::format("readInput {} none", timeoutMs));
        return tcv::hw::ERR_TIMED_OUT;
    }
    tcv::hw::error_t uploadLogo(std::uint8_t logoIndex, std::uint8_t key, const std::uint8_t *bytes, std::int32_t size,
                                std::int32_t timeoutMs) override
    {
        keep(bytes, size);
        return answer("uploadLogo", logoIndex, key, size, timeoutMs);
    }
    tcv::hw::error_t uploadKeyImage(std::uint8_t key, const std::uint8_t *bytes, std::int32_t size,
                                    std::int32_t timeoutMs) override
    {
        keep(bytes, size);
        return answer("uploadKeyImage", key, size, timeoutMs);
    }
    tcv::hw::error_t uploadFullImage(std::uint16_t target, const std::uint8_t *bytes, std::int32_t size,
                                     std::int32_t timeoutMs) override
    {
        keep(bytes, size);
        return answer("uploadFullImage", target, size, timeoutMs);
    }
    tcv::hw::error_t uploadRectImage(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                     const std::uint8_t *bytes, std::int32_t size, std::int32_t timeoutMs) override
    {
        keep(bytes, size);
        return answer("uploadRectImage", x1, y1, x2, y2, size, timeoutMs);
    }
    tcv::hw::error_t setFillerColor(std::uint16_t target, std::uint8_t r, std::uint8_t g, std::uint8_t b) override
    {
        return answer("setFillerColor", target, r, g, b);
    }
    tcv::hw::error_t setKeyColor(std::uint8_t key, std::uint8_t r, std::uint8_t g, std::uint8_t b) override
    {
        return answer("setKeyColor", key, r, g, b);
    }
    tcv::hw::error_t uploadContext(const std::string &context, const QByteArray &payload) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_uploads.push_back(payload);
        }
        return answer("uploadContext", context);
    }
    tcv::hw::error_t updateFirmware(const std::string &path) override { return answer("updateFirmware", path); }
    tcv::hw::error_t setOption(std::int32_t value) override { return answer("setOption", value); }
    tcv::hw::error_t setTriggerLevel(std::int32_t a, std::uint8_t b) override { return answer("setTriggerLevel", a, b); }
    tcv::hw::error_t readDialTickPattern(std::uint8_t &out) override
    {
        out = 0;
        return answer("readDialTickPattern");
    }
    tcv::hw::error_t setDialTickPattern(std::int32_t pattern) override { return answer("setDialTickPattern", pattern); }
    tcv::hw::error_t readDialHapticPattern(std::uint8_t &out) override
    {
        out = 0;
        return answer("readDialHapticPattern");
    }
    tcv::hw::error_t setDialHapticPattern(std::int32_t pattern) override
    {
        return answer("setDialHapticPattern", pattern);
    }
    tcv::hw::error_t refreshKeyClaims(std::uint32_t value) override { return answer("refreshKeyClaims", value); }
    tcv::hw::error_t storeKeyClaims(const std::set<std::int32_t> &keys) override
    {
        return answer("storeKeyClaims", fmt::format("{}", fmt::join(keys, ",")));
    }
    bool adjustCapabilities(const std::string &firmware) override
    {
        TCVHWCommImp::adjustCapabilities(firmware);
        return answer("adjustCapabilities", firmware) == tcv::hw::ERR_SUCCESS;
    }
    std::int32_t deviceKeyIndex(std::int32_t key) override { return key >= 0 && key < keyCount() ? key : -1; }
    // Key tiles in the order of tileOrder when set, else the key index itself.
    std::int32_t keyTileIndex(std::int32_t key) override
    {
        if (key < 0 || key >= keyCount())
            return -1;
        return key < static_cast<std::int32_t>(tileOrder.size()) ? tileOrder[static_cast<std::size_t>(key)] : key;
    }
    void adjustPollingTask(std::int32_t mode, TCVCommControllerPollingTask *) override
    {
        record(fmt::format("adjustPollingTask {}", mode));
    }
    void adjustSleepDogTask(std::int32_t mode, TCVCommControllerPollingTask *) override
    {
        record(fmt::format("adjustSleepDogTask {}", mode));
    }
    bool parseFirmwareVersion(const std::string &text, TCVFirmwareVersion &out) override
    {
        return tcv::hw::parse_dotted_firmware_version(text, out);
    }
    bool isNewerFirmware(const TCVFirmwareVersion &a, const TCVFirmwareVersion &b, bool keepLettered) override
    {
        return tcv::hw::is_newer_dotted_firmware(a, b, keepLettered);
    }

    std::vector<std::int32_t> tileOrder;

private:
    void record(std::string line)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(line));
        m_called.notify_all();
    }
    template <typename... Args>
    tcv::hw::error_t answer(const std::string &op, const Args &...args)
    {
        std::string line = op;
        ((line += fmt::format(" {}", args)), ...);
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(line));
        m_called.notify_all();
        auto &queue = m_results[op];
        if (queue.empty())
            return fallback;
        const tcv::hw::error_t result = queue.front();
        queue.pop_front();
        return result;
    }
    void keep(const std::uint8_t *bytes, std::int32_t size)
    {
        std::lock_guard lock(m_mutex);
        m_uploads.emplace_back(reinterpret_cast<const char *>(bytes), size);
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_called;
    std::vector<std::string> m_calls;
    std::vector<QByteArray> m_uploads;
    std::map<std::string, std::deque<tcv::hw::error_t>> m_results;
    std::deque<tcv::hw::ctrlState_t> m_inputs;
    bool m_open = true;
};

} // namespace testsupport
