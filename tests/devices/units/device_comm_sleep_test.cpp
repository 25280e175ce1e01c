// Sleep and wake of a unit: the brightness fade, the sleep timers, screensaver frames and waking
// on input or a wake request, timed on a clock the test moves.

#include <gtest/gtest.h>

#include "tests/devices/units/unit_fixture.h"

namespace {

using testsupport::UnitHarness;

tcv::hw::ctrlState_t key_record()
{
    tcv::hw::ctrlState_t record;
    record.type = 256;
    record.index = 1;
    return record;
}

// Opens a unit with the stored brightness, asks it to sleep now and lets the next poll find that.
void sleep_now(UnitHarness &h, int brightness)
{
    ASSERT_TRUE(h.open());
    h.act([&] { h.unit->setBrightness(brightness); });
    ASSERT_TRUE(h.commandSeen("BRIGHTNESS"));
    h.unit->setSleepDelay(0);
    h.comm->mark();
    h.comm->sleeping = true;
    h.advance(50); // the poll that falls asleep
}

// Moves the clock in steps of 50 ms up to ms.
void run_for(UnitHarness &h, std::int64_t ms)
{
    for (std::int64_t t = 0; t < ms; t += 50)
        h.advance(50);
}

struct FadeCase {
    int brightness;
    std::vector<std::string> timeline; // from the poll that falls asleep at 50
};

class DeviceCommFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P(DeviceCommFade, FadesOutInStepsThenWatchesForInput)
{
    const FadeCase c = GetParam();
    UnitHarness h;
    sleep_now(h, c.brightness);
    ASSERT_TRUE(h.commandSeen("SLEEP"));
    EXPECT_TRUE(h.unit->isDisplaySuspended());
    run_for(h, 600);
    auto timeline = h.comm->timeline();
    timeline.resize(std::min(timeline.size(), c.timeline.size()));
    EXPECT_EQ(timeline, c.timeline);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, DeviceCommFade,
    ::testing::Values(
        FadeCase{100,
                 {"50 readInput", "50 setBrightness 80 percent", "100 setBrightness 60 percent", "150 setBrightness 40 percent",
                  "200 setBrightness 20 percent", "250 setBrightness 0 raw", "450 readInput", "650 readInput"}},
        FadeCase{4, {"50 readInput", "50 setBrightness 0 raw", "250 readInput", "450 readInput"}},
        FadeCase{9,
                 {"50 readInput", "50 setBrightness 8 percent", "100 setBrightness 7 percent", "150 setBrightness 6 percent",
                  "200 setBrightness 5 percent", "250 setBrightness 4 percent", "300 setBrightness 3 percent",
                  "350 setBrightness 2 percent", "400 setBrightness 1 percent", "450 setBrightness 0 raw",
                  "650 readInput"}}),
    [](const auto &info) { return "Brightness" + std::to_string(info.param.brightness); });

TEST(DeviceCommSleep, InputWakesAndRestoresTheStoredBrightness)
{
    UnitHarness h;
    sleep_now(h, 70);
    run_for(h, 400);
    h.comm->scriptInput(key_record());
    h.comm->mark();
    h.advance(200); // the sleep watch reads the input
    ASSERT_TRUE(h.commandSeen("REFRESH"));
    EXPECT_FALSE(h.unit->isDisplaySuspended());
    const auto timeline = h.comm->timeline();
    EXPECT_NE(std::find(timeline.begin(), timeline.end(), "200 setBrightness 70 percent"), timeline.end());
}

TEST(DeviceCommSleep, BrightnessChangeWhileAsleepWakesAtTheNextWatch)
{
    UnitHarness h;
    sleep_now(h, 50);
    run_for(h, 400);
    h.unit->setBrightness(30);
    run_for(h, 200);
    ASSERT_TRUE(h.commandSeen("REFRESH"));
    EXPECT_FALSE(h.unit->isDisplaySuspended());
}

TEST(DeviceCommSleep, SoftwareTimerSleepsAfterTheDelayWithoutActivity)
{
    UnitHarness h;
    ASSERT_TRUE(h.open());
    h.act([&] { h.unit->setSleepDelay(120000); });
    // Activity restarts the timer when the next task is taken: here the poll at 50.
    h.advance(50);
    h.advance(119900);
    h.advance(50); // 119,950 ms after the restart
    EXPECT_FALSE(h.unit->isDisplaySuspended());
    h.advance(50);
    ASSERT_TRUE(h.commandSeen("SLEEP"));
    EXPECT_TRUE(h.unit->isDisplaySuspended());
}

TEST(DeviceCommSleep, InputRestartsTheSoftwareTimer)
{
    UnitHarness h;
    ASSERT_TRUE(h.open());
    h.act([&] { h.unit->setSleepDelay(1000); });
    run_for(h, 900);
    h.comm->scriptInput(key_record()); // read by the poll at 950; the timer restarts at 1000
    h.advance(50);
    run_for(h, 950);
    EXPECT_FALSE(h.unit->isDisplaySuspended());
    run_for(h, 150);
    ASSERT_TRUE(h.commandSeen("SLEEP"));
    EXPECT_EQ(h.events, std::vector<std::int32_t>{256});
}

TEST(DeviceCommSleep, HardwareTimerGetsTheDelayAndNoSoftwareTimerRuns)
{
    UnitHarness h([](testsupport::TimedComm &c) { c.hardwareSleepTimer = 1; });
    ASSERT_TRUE(h.open());
    h.comm->mark();
    h.act([&] { h.unit->setSleepDelay(120000); });
    EXPECT_EQ(h.comm->timeline(), std::vector<std::string>{"0 setSleepDelay 120"});
    h.advance(200000);
    h.advance(50);
    EXPECT_FALSE(h.unit->isDisplaySuspended());

    // Sleeping now first sets the device's own delay to 0; waking gives it back.
    h.comm->mark();
    h.unit->setSleepDelay(0);
    h.advance(50);
    ASSERT_TRUE(h.commandSeen("SLEEP"));
    const auto timeline = h.comm->timeline();
    ASSERT_FALSE(timeline.empty());
    EXPECT_EQ(timeline.front(), "50 setSleepDelay 0");
}

TEST(DeviceCommSaver, FramesComeAtLeast25MsApartAndAtMost200MsAhead)
{
    auto counts = std::make_shared<testsupport::CountingSaver::Counts>();
    UnitHarness h([](testsupport::TimedComm &c) {
        c.screenSaverSupported = 1;
        c.screenSize = QSize(8, 8);
        c.fullImageFormat = 0;
        c.fullImageQuality = 90;
        c.fullImageQualityLow = 75;
    });
    ASSERT_TRUE(h.open());
    h.act([&] { h.unit->setScreensaver(new testsupport::CountingSaver(counts, 10)); });
    EXPECT_EQ(counts->serial.load(), 1u);
    h.comm->mark();
    h.unit->setSleepDelay(0);
    h.advance(50);
    ASSERT_TRUE(h.commandSeen("SLEEP"));
    EXPECT_EQ(counts->started.load(), 1);
    // The first frame at once and the next ones every 25 ms up to the watch 200 ms later.
    EXPECT_EQ(counts->rendered.load(), 9);
    for (int i = 0; i < 8; ++i)
        h.advance(25);
    const std::vector<std::string> expected = {
        "50 uploadFullImage 510",  "75 uploadFullImage 510",  "100 uploadFullImage 510",
        "125 uploadFullImage 510", "150 uploadFullImage 510", "175 uploadFullImage 510",
        "200 uploadFullImage 510", "225 uploadFullImage 510", "250 uploadFullImage 510"};
    auto timeline = h.comm->timeline();
    std::erase_if(timeline, [](const std::string &line) { return line.ends_with("readInput"); });
    EXPECT_EQ(timeline, expected);
    EXPECT_GT(counts->rendered.load(), 9); // the watch at 250 queued the frames up to 450

    // Waking without a stored full image shows black and stops the saver; it stays installed.
    h.comm->scriptInput(key_record());
    h.comm->mark();
    h.advance(200);
    ASSERT_TRUE(h.commandSeen("REFRESH"));
    EXPECT_EQ(counts->stopped.load(), 1);
    timeline = h.comm->timeline();
    EXPECT_NE(std::find_if(timeline.begin(), timeline.end(),
                           [](const std::string &line) { return line.ends_with("setFillerColor 510 0 0 0"); }),
              timeline.end());
    EXPECT_EQ(h.unit->pendingUploads(h.unit->keyCount()), 0);
}

TEST(DeviceCommSaver, SaverThatCannotStartIsRemovedAndTheUnitSleepsDark)
{
    auto counts = std::make_shared<testsupport::CountingSaver::Counts>();
    UnitHarness h([](testsupport::TimedComm &c) {
        c.screenSaverSupported = 1;
        c.screenSize = QSize(8, 8);
    });
    ASSERT_TRUE(h.open());
    h.act([&] { h.unit->setScreensaver(new testsupport::CountingSaver(counts, 10, false)); });
    sleep_now(h, 100);
    ASSERT_TRUE(h.commandSeen("SLEEP"));
    EXPECT_EQ(counts->started.load(), 1);
    EXPECT_EQ(counts->rendered.load(), 0);
    const auto timeline = h.comm->timeline();
    ASSERT_FALSE(timeline.empty());
    EXPECT_EQ(timeline.at(1), "50 setBrightness 80 percent");
}

} // namespace
