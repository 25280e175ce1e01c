// The unit thread's run: opening, pre-heat, announcement, termination and the one report a run
// that never opened leaves behind.

#include <gtest/gtest.h>

#include <algorithm>

#include "devices/protocols/hw_error.h"
#include "tests/devices/units/unit_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using testsupport::UnitHarness;

std::vector<std::string> without_reads(std::vector<std::string> calls)
{
    std::erase_if(calls, [](const std::string &c) { return c.starts_with("readInput"); });
    return calls;
}

TEST(DeviceCommRun, OpensPreheatsAnnouncesAndClosesWithLogoAndBrightness)
{
    testsupport::LogScope log;
    UnitHarness h([](testsupport::TimedComm &c) {
        c.screenSize = QSize(16, 8);
        c.brightness = 60;
        c.serialNumber = "CD34";
    });
    ASSERT_TRUE(h.open());
    EXPECT_EQ(h.unit->firmwareVersion(), "1.0.0");
    EXPECT_EQ(h.unit->serialNumber(), "AB12");
    EXPECT_EQ(h.unit->keyCount(), 6);
    // The unit's own serial differs from the transport's: it enters the identity.
    EXPECT_EQ(tcv::hw::identifierText(h.comm->unitRecord.identifiers, tcv::hw::ID_UNIT_SERIAL), "CD34");

    h.unit->stopUnit();
    ASSERT_TRUE(h.finished());
    EXPECT_EQ(h.statuses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(h.diagnoses.empty());
    const std::vector<std::string> expected = {
        "initialize", "open", "readFirmwareVersion", "adjustCapabilities 1.0.0", "readSerialNumber",
        "adjustPollingTask 0", "adjustSleepDogTask 0", "setFillerColor 510 0 0 0", "uploadKeyImage 0 15606 0",
        "showLogo", "setBrightness 60 percent", "close 0", "finalize"};
    auto calls = without_reads(h.comm->calls());
    // The first images run in either order: both are due at once with the same priority.
    ASSERT_EQ(calls.size(), expected.size()) << fmt::format("{}", fmt::join(calls, " | "));
    std::sort(calls.begin() + 7, calls.begin() + 9);
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(log.count("[AB12] warming up unit: " + h.comm->unitRecord.id), 1u);
    EXPECT_EQ(log.count("[AB12] terminated unit: "), 1u);
}

struct EndCase {
    const char *name;
    const char *op;       // the protocol operation that fails
    tcv::hw::error_t result;
    int diagnosis;        // what the run ends with
    const char *logged;   // part of the error line, or "" for none
};

class DeviceCommEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(DeviceCommEnd, AFailedStepEndsTheRunWithOneDiagnosis)
{
    const EndCase c = GetParam();
    testsupport::LogScope log;
    UnitHarness h([&](testsupport::TimedComm &comm) { comm.script(c.op, {c.result}); });
    h.unit->startUnit();
    ASSERT_TRUE(h.finished());
    EXPECT_TRUE(h.statuses.empty());
    ASSERT_TRUE(testsupport::wait_until([&] { return !h.diagnoses.empty(); }));
    EXPECT_EQ(h.diagnoses, std::vector<int>{c.diagnosis});
    if (*c.logged) {
        EXPECT_EQ(log.count(c.logged), 1u) << log.text();
    }
    const auto calls = h.comm->calls();
    // A unit that never opened is not closed; one that opened is closed with the code.
    const bool opened = c.result != -3 || std::string(c.op) != "open";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), fmt::format("close {}", c.diagnosis)), opened ? 1 : 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "showLogo"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DeviceCommEnd,
    ::testing::Values(EndCase{"OpenDisconnected", "open", -3, -3, "[AB12]: Opening Task: DISCONNECTED"},
                      EndCase{"FirmwareReadFails", "readFirmwareVersion", -1, -1, "Read FW version: FAILED"},
                      EndCase{"CapabilitiesRefused", "adjustCapabilities", -1, -1,
                              "[AB12]: Preheat Adjust capabilities: FAILED"},
                      EndCase{"SerialNotSupported", "readSerialNumber", -7, -7, "Read serial number: NOT SUPPORTED"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DeviceCommRun, FirmwareNotSupportedLeavesTheVersionEmpty)
{
    UnitHarness h([](testsupport::TimedComm &c) { c.script("readFirmwareVersion", {-7}); });
    ASSERT_TRUE(h.open());
    EXPECT_EQ(h.unit->firmwareVersion(), "");
}

// A stop that arrives while the thread is still starting ends the run before any task ran.
class StopAtStart : public testsupport::TimedComm {
public:
    using TimedComm::TimedComm;
    void initialize() override
    {
        TimedComm::initialize();
        owner->stopUnit();
    }
    TCVDeviceComm *owner = nullptr;
};

TEST(DeviceCommRun, StopBeforeTheLoopReportsNotOpen)
{
    testsupport::ManualClock clock;
    tcv::hw::device record;
    auto *comm = new StopAtStart(record, clock);
    TCVDeviceComm unit("k", comm, clock);
    comm->owner = &unit;
    std::vector<int> diagnoses;
    QObject::connect(&unit, &TCVDeviceComm::reportDiagnosis, &unit,
                     [&](const tcv::hw::device &, int err) { diagnoses.push_back(err); });
    ASSERT_TRUE(unit.startUnit());
    ASSERT_TRUE(testsupport::wait_until([&] { return !diagnoses.empty(); }));
    EXPECT_EQ(diagnoses, std::vector<int>{-4});
    // Nothing was opened; the double answers "open" until it is opened, so it is closed with -4.
    EXPECT_EQ(comm->calls(), (std::vector<std::string>{"initialize", "close -4", "finalize"}));
}

TEST(DeviceCommRun, KeepAlivePingNotSupportedStopsOnlyTheKeepAlive)
{
    UnitHarness h([](testsupport::TimedComm &c) {
        c.keepAliveEnabled = 1;
        c.keepAlivePeriod = 1000;
        c.script("ping", {0, -7});
    });
    ASSERT_TRUE(h.open());
    h.advance(1000); // the keep-alive answers -7
    h.advance(2000);
    const auto calls = h.comm->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ping"), 2); // once at opening, once due
    EXPECT_TRUE(h.unit->isUnitOpen());
}

TEST(DeviceCommRun, IdleUnitSleepsUntilItsNextPollWithoutPolling)
{
    UnitHarness h;
    ASSERT_TRUE(h.open());
    for (int i = 0; i < 5; ++i)
        h.advance(50);
    const auto waits = h.clock.waits();
    ASSERT_EQ(waits.size(), 6u); // one wait per poll, each for exactly the time until the next
    for (const std::int64_t wait : waits)
        EXPECT_EQ(wait, 50);
}

TEST(DeviceCommRun, FailingCommandIsLoggedAndTheUnitRuns)
{
    testsupport::LogScope log;
    UnitHarness h([](testsupport::TimedComm &c) { c.script("setBrightness", {-1}); });
    ASSERT_TRUE(h.open());
    h.act([&] { h.unit->setBrightness(30); });
    EXPECT_EQ(log.count("[AB12]: SetBacklight Ignore error: FAILED"), 1u) << log.text();
    EXPECT_TRUE(h.unit->isUnitOpen());
}

TEST(DeviceCommRun, FirmwareUpdateAlwaysEndsTheRun)
{
    UnitHarness h;
    ASSERT_TRUE(h.open());
    h.unit->updateFirmware("/tmp/fw.bin");
    ASSERT_TRUE(h.finished());
    EXPECT_EQ(h.statuses, (std::vector<bool>{true, false}));
    const auto calls = h.comm->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "updateFirmware /tmp/fw.bin"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "close -1"), 1);
}

TEST(DeviceErrorText, KnownCodesHaveNamesOthersTheirNumber)
{
    const std::pair<int, const char *> cases[] = {
        {0, "SUCCESS"},  {-1, "FAILED"}, {-2, "TIMED OUT"}, {-3, "DISCONNECTED"}, {-4, "NOT OPEN"},
        {-7, "NOT SUPPORTED"}, {-9, "WATCHDOG TIMED OUT"}, {-10, "SCAVENGER TIMED OUT"},
        {-11, "TOO MANY CONNECTED"}, {-5, "ERROR-5"}, {3, "ERROR3"}};
    for (const auto &[code, text] : cases)
        EXPECT_EQ(tcv::hw::error_text(code), text) << code;
}

} // namespace

namespace {

struct FirstImagesCase {
    const char *name;
    int columns;
    QSize screen;
    bool storedImage;
    std::vector<std::string> images; // the image calls of the start, sorted
};

class DeviceCommFirstImages : public ::testing::TestWithParam<FirstImagesCase> {};

TEST_P(DeviceCommFirstImages, KeysGetABlackKeyZeroAndScreensABlackFillOrTheStoredImage)
{
    const FirstImagesCase c = GetParam();
    UnitHarness h([&](testsupport::TimedComm &comm) {
        comm.columns = c.columns;
        comm.rows = c.columns;
        comm.screenSize = c.screen;
        comm.fullImageFormat = 0;
        comm.fullImageQuality = 90;
    });
    if (c.storedImage) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        h.unit->setFullImage(image);
    }
    ASSERT_TRUE(h.open());
    std::vector<std::string> images;
    for (const std::string &call : h.comm->calls())
        if (call.starts_with("upload") || call.starts_with("setFillerColor"))
            images.push_back(call.substr(0, call.find(' ', call.find(' ') + 1)));
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images, c.images);
}

INSTANTIATE_TEST_SUITE_P(
    Units, DeviceCommFirstImages,
    ::testing::Values(FirstImagesCase{"Nothing", 0, QSize(), false, {}},
                      FirstImagesCase{"KeysOnly", 2, QSize(), false, {"uploadKeyImage 0"}},
                      FirstImagesCase{"ScreenOnly", 0, QSize(8, 8), false, {"setFillerColor 510"}},
                      FirstImagesCase{"StoredImage", 2, QSize(8, 8), true, {"uploadFullImage 510", "uploadKeyImage 0"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
