// What the unit's setters accept, refuse and queue, and the unit-layer command tasks they build.

#include <gtest/gtest.h>

#include "devices/units/unit_command_tasks.h"
#include "tests/devices/units/unit_fixture.h"

namespace {

using testsupport::UnitHarness;

tcv::hw::image_job_t key_job(std::size_t key)
{
    tcv::hw::image_job_t job;
    job.identity.key = key;
    job.image = QImage(72, 72, QImage::Format_RGB32);
    job.image.fill(Qt::red);
    return job;
}

std::vector<std::string> calls_starting(const testsupport::ScriptedComm &comm, const std::string &prefix)
{
    std::vector<std::string> found;
    for (const std::string &call : comm.calls())
        if (call.starts_with(prefix))
            found.push_back(call);
    return found;
}

// Every setter, once.
void call_every_setter(TCVDeviceComm &unit)
{
    unit.setBSMode(true);
    unit.restoreBrightness();
    unit.setBrightness(40);
    unit.setLEDColor(0, 1, 2, 3);
    unit.setDialTickPattern(1);
    unit.setDialHapticPattern(2);
    unit.setTriggerLevel(0, 5);
    unit.setKeyColor(0, 1, 2, 3);
    unit.setFillerColor(510, 1, 2, 3, 1);
    unit.uploadImageAt(QPoint(0, 0), QImage(4, 4, QImage::Format_RGB32));
    unit.uploadKeyImages({key_job(0)});
    unit.uploadFullImage(510, key_job(0), 1);
    unit.uploadLogo(QByteArray("logo"));
    unit.updateFirmware("/tmp/fw.bin");
    unit.uploadContext("ctx", nlohmann::json::object());
    unit.keepAlive();
    unit.claimKeys(std::set<int>{1});
    unit.claimKeys(2);
    unit.setSleepDelay(1000);
}

TEST(DeviceCommSetters, NothingIsQueuedBeforeTheUnitIsAnnouncedOrWhileItStops)
{
    UnitHarness h;
    call_every_setter(*h.unit);
    {
        auto held = h.unit->queue().lock();
        EXPECT_EQ(h.unit->queue().size(held), 0u);
    }
    ASSERT_TRUE(h.open());
    h.unit->stopUnit();
    call_every_setter(*h.unit);
    ASSERT_TRUE(h.finished());
    // No setter reached the device.
    for (const char *op : {"setLEDColor", "setDial", "setTriggerLevel", "setKeyColor", "storeKeyClaims",
                           "refreshKeyClaims", "uploadLogo", "updateFirmware", "uploadContext", "uploadRectImage",
                           "uploadFullImage", "setBrightness 40", "ping"})
        EXPECT_TRUE(calls_starting(*h.comm, op).empty()) << op;
}

TEST(DeviceCommSetters, KeyRangeIsCheckedPerKey)
{
    UnitHarness h;
    ASSERT_TRUE(h.open());
    h.comm->clearCalls();
    h.act([&] {
        h.unit->setKeyColor(6, 1, 1, 1);
        h.unit->setKeyColor(-1, 1, 1, 1);
        h.unit->uploadKeyImages({key_job(2), key_job(6), key_job(5)});
        h.unit->setKeyColor(5, 9, 8, 7);
    });
    EXPECT_EQ(calls_starting(*h.comm, "setKeyColor"), std::vector<std::string>{"setKeyColor 5 9 8 7"});
    const auto uploads = calls_starting(*h.comm, "uploadKeyImage");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_TRUE(uploads[0].starts_with("uploadKeyImage 2 ")) << uploads[0];
    EXPECT_TRUE(uploads[1].starts_with("uploadKeyImage 5 ")) << uploads[1];
    EXPECT_EQ(h.unit->pendingUploads(2), 0);
}

TEST(DeviceCommSetters, LogoPurgesWaitingImagesAndBlocksImagesUntilItIsDone)
{
    UnitHarness h;
    ASSERT_TRUE(h.open());
    h.comm->clearCalls();
    h.comm->holdGate();
    h.unit->setLEDColor(1, 0, 0, 0);
    ASSERT_TRUE(h.comm->waitUntilInGate());
    // The unit thread is busy: these wait in the queue.
    h.unit->uploadKeyImages({key_job(0), key_job(1)});
    h.unit->uploadImageAt(QPoint(1, 1), QImage(4, 4, QImage::Format_RGB32));
    h.unit->uploadLogo(QByteArray("logo"));
    EXPECT_TRUE(h.unit->isDisplaySuspended());
    h.unit->uploadKeyImages({key_job(2)});
    h.unit->setKeyColor(3, 1, 1, 1);
    h.unit->setFillerColor(510, 1, 1, 1, 1);
    h.unit->setLEDColor(2, 4, 5, 6); // commands still go through
    const std::size_t waits = h.clock.waits().size();
    h.comm->releaseGate();
    h.clock.waitForWaits(waits + 1);
    ASSERT_TRUE(h.commandSeen("REFRESH"));
    EXPECT_EQ(h.comm->calls(), (std::vector<std::string>{"setLEDColor 1 0 0 0", "uploadLogo 0 0 4 500",
                                                          "setLEDColor 2 4 5 6"}));
    EXPECT_EQ(h.unit->pendingUploads(0), 0);
    EXPECT_FALSE(h.unit->isDisplaySuspended());

    h.comm->clearCalls();
    h.act([&] { h.unit->uploadKeyImages({key_job(4)}); });
    EXPECT_EQ(calls_starting(*h.comm, "uploadKeyImage").size(), 1u);
}

TEST(DeviceCommSetters, BrightnessIsReportedOnlyWhenSetNotWhenRestored)
{
    UnitHarness h;
    ASSERT_TRUE(h.open());
    h.act([&] { h.unit->restoreBrightness(); });
    h.act([&] { h.unit->setBrightness(70); });
    ASSERT_TRUE(h.commandSeen("BRIGHTNESS"));
    EXPECT_EQ(std::count(h.commands.begin(), h.commands.end(), "BRIGHTNESS"), 1);
    EXPECT_EQ(h.comm->brightness, 70);
    EXPECT_EQ(calls_starting(*h.comm, "setBrightness"),
              (std::vector<std::string>{"setBrightness 0 percent", "setBrightness 70 percent"}));
}

TEST(DeviceCommSetters, InjectedEventIsReportedAwakeAndWakesASleepingUnit)
{
    UnitHarness h;
    ASSERT_TRUE(h.open());
    tcv::hw::ctrlState_t state;
    state.type = 259;
    h.unit->injectEvent(state);
    ASSERT_TRUE(testsupport::wait_until([&] { return !h.events.empty(); }));
    EXPECT_EQ(h.events, std::vector<std::int32_t>{259});

    h.unit->setSleepDelay(0);
    h.advance(50);
    ASSERT_TRUE(h.commandSeen("SLEEP"));
    h.unit->injectEvent(state);
    for (int i = 0; i < 8; ++i)
        h.advance(50);
    ASSERT_TRUE(h.commandSeen("REFRESH"));
    EXPECT_EQ(h.events.size(), 1u);
}

TEST(DeviceCommSetters, ShowFullImageFillsBlackOrSendsTheStoredImage)
{
    UnitHarness h([](testsupport::TimedComm &c) {
        c.screenSize = QSize(8, 4);
        c.fullImageFormat = 0;
        c.fullImageQuality = 90;
    });
    ASSERT_TRUE(h.open());
    h.comm->clearCalls();
    h.act([&] { h.unit->showFullImage(); });
    EXPECT_EQ(h.comm->calls(), std::vector<std::string>{"setFillerColor 510 0 0 0"});

    QImage wide(40, 10, QImage::Format_RGB32);
    wide.fill(Qt::green);
    h.unit->setFullImage(wide);
    h.comm->clearCalls();
    h.act([&] { h.unit->showFullImage(); });
    const auto calls = h.comm->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].starts_with("uploadFullImage 510 ")) << calls[0];
    const QImage sent = QImage::fromData(h.comm->uploads().at(0), "BMP");
    EXPECT_EQ(sent.size(), QSize(8, 4));
}

TEST(DeviceCommSetters, ContextNeedsAUnitThatTakesIt)
{
    UnitHarness h;
    ASSERT_TRUE(h.open());
    h.comm->clearCalls();
    h.act([&] {
        h.unit->uploadContext("page", nlohmann::json{{"a", 1}});
        h.unit->setLEDColor(0, 0, 0, 0);
    });
    EXPECT_EQ(h.comm->calls(), std::vector<std::string>{"setLEDColor 0 0 0 0"});
    h.comm->contextSupported = 1;
    h.act([&] { h.unit->uploadContext("page", nlohmann::json{{"a", 1}}); });
    EXPECT_EQ(h.comm->calls().back(), "uploadContext page");
    EXPECT_EQ(h.comm->uploads().back(), QByteArray(R"({"a":1})"));
}

TEST(UnitCommandTasks, EachRunsItsProtocolOperation)
{
    testsupport::ScriptedComm comm;
    const std::pair<std::function<tcv::hw::error_t()>, std::string> cases[] = {
        {[&] { return TCVCommKeysClaimTask(&comm, std::set<int>{1, 3}).execute(); }, "storeKeyClaims 1,3"},
        {[&] { return TCVCommKeysClaimTask(&comm, 4).execute(); }, "refreshKeyClaims 4"},
        {[&] { return TCVCommSetSleepDelayTask(&comm, 30, 1).execute(); }, "setSleepDelay 30"},
        {[&] { return TCVCommSetTriggerLvlTask(&comm, 1, 9).execute(); }, "setTriggerLevel 1 9"},
        {[&] { return TCVCommSetDialTickPatternTask(&comm, 2).execute(); }, "setDialTickPattern 2"},
        {[&] { return TCVCommSetDialHapticPatternTask(&comm, 3).execute(); }, "setDialHapticPattern 3"},
        {[&] { return TCVCommSetBacklightTask(&comm, 0, true, 3).execute(); }, "setBrightness 0 raw"},
    };
    for (const auto &[run, expected] : cases) {
        comm.clearCalls();
        EXPECT_EQ(run(), 0) << expected;
        EXPECT_EQ(comm.calls(), std::vector<std::string>{expected});
    }

    // Refused without reaching the device.
    comm.clearCalls();
    EXPECT_EQ(TCVCommKeysClaimTask(&comm, TCVCommKeysClaimTask::Claim{}).execute(), -7);
    EXPECT_EQ(TCVCommSetSleepDelayTask(&comm, -1, 1).execute(), -1);
    EXPECT_TRUE(comm.calls().empty());
}

} // namespace
