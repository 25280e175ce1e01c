#include <gtest/gtest.h>

#include "core/base/util/device_image.h"
#include "devices/protocols/color_tasks.h"
#include "tests/devices/scripted_comm.h"

namespace {

using testsupport::ScriptedComm;
using Calls = std::vector<std::string>;

TEST(ColourTasks, DimColoursInSoftware)
{
    struct Case {
        std::uint8_t dimming;
        std::int32_t brightness;
        std::array<std::uint8_t, 3> in;
        const char *out;
    };
    const Case cases[] = {
        {1, 40, {255, 255, 255}, "102 102 102"},
        {1, 40, {128, 0, 51}, "51 0 20"},
        {1, 100, {12, 200, 255}, "12 200 255"},
        {1, 0, {12, 200, 255}, "0 0 0"},
        {0, 40, {12, 200, 255}, "12 200 255"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.dimming) << " at " << c.brightness);
        ScriptedComm unit;
        unit.softwareDimming = c.dimming;
        unit.effectiveBrightness = c.brightness;
        TCVCommSetButtonRGBTask key(&unit, 4, c.in[0], c.in[1], c.in[2]);
        TCVCommSetFillerRGBTask fill(&unit, tcv::hw::selector::FullDisplay, c.in[0], c.in[1], c.in[2], 3);
        EXPECT_EQ(key.execute(), 0);
        EXPECT_EQ(fill.execute(), 0);
        EXPECT_EQ(unit.calls(), (Calls{std::string("setKeyColor 4 ") + c.out, std::string("setFillerColor 510 ") + c.out}));
    }
}

TEST(ColourTasks, PassTheUnitsResultOnAndNameTheirTarget)
{
    ScriptedComm unit;
    unit.script("setKeyColor", {tcv::hw::ERR_DISCONNECTED});
    unit.script("setFillerColor", {tcv::hw::ERR_NOT_SUPPORTED});
    TCVCommSetButtonRGBTask key(&unit, 7, 1, 2, 3);
    TCVCommSetFillerRGBTask fill(&unit, tcv::hw::selector::TouchStrip, 1, 2, 3, 1);
    EXPECT_EQ(key.execute(), tcv::hw::ERR_DISCONNECTED);
    EXPECT_EQ(fill.execute(), tcv::hw::ERR_NOT_SUPPORTED);
    EXPECT_EQ(key.target(), 7);
    EXPECT_EQ(fill.target(), -1);
    EXPECT_EQ(key.kind, tcv::units::task_kind::SetRGB);
    EXPECT_EQ(fill.kind, tcv::units::task_kind::SetFullRGB);
    EXPECT_EQ(TCVCommTask::kindName(key.kind), "SetRGB");
    EXPECT_EQ(TCVCommTask::kindName(fill.kind), "SetFullRGB");
    EXPECT_EQ(TCVCommTask::kindName(1), "Open");
    EXPECT_EQ(TCVCommTask::kindName(22), "SetBSMode");
    EXPECT_EQ(TCVCommTask::kindName(23), "Unknown 23");
    EXPECT_EQ(TCVCommTask::kindName(0), "Unknown 0");
}

class TiledFill : public ::testing::Test {
protected:
    TiledFill()
    {
        unit.tiledDisplay = 1;
        unit.softwareDimming = 1; // not applied key by key
        unit.effectiveBrightness = 10;
        unit.tileOrder = {5, 4, 3, 2, 1, 0};
    }
    QByteArray solidKey(QColor colour) const
    {
        QImage image(unit.keyImageSize, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        tcv::encode_device_image(image, unit.keyImageFormat, unit.keyImageQuality, 1, bytes);
        return bytes;
    }

    ScriptedComm unit;
};

TEST_F(TiledFill, SendsOneSolidImageToEveryKeyInKeyOrder)
{
    const QByteArray expected = solidKey(QColor(200, 100, 50));
    const std::string size = std::to_string(expected.size());
    for (const auto &[priority, wait] : {std::pair{1, "500"}, std::pair{2, "0"}}) {
        SCOPED_TRACE(priority);
        unit.clearCalls();
        TCVCommSetFillerRGBTask fill(&unit, tcv::hw::selector::FullDisplay, 200, 100, 50, priority);
        EXPECT_EQ(fill.execute(), 0);
        Calls calls;
        for (int tile : unit.tileOrder)
            calls.push_back("uploadKeyImage " + std::to_string(tile) + " " + size + " " + wait);
        EXPECT_EQ(unit.calls(), calls);
        for (const QByteArray &bytes : unit.uploads())
            EXPECT_EQ(bytes, expected);
    }
}

TEST_F(TiledFill, StopsAtTheFirstFailedUpload)
{
    unit.script("uploadKeyImage", {0, tcv::hw::ERR_FAILED});
    TCVCommSetFillerRGBTask fill(&unit, tcv::hw::selector::FullDisplay, 0, 0, 0, 1);
    EXPECT_EQ(fill.execute(), tcv::hw::ERR_FAILED);
    EXPECT_EQ(unit.calls().size(), 2u);
}

TEST_F(TiledFill, AnImageThatCannotBeEncodedWritesNothing)
{
    for (const auto &[format, size] : {std::pair{99, QSize(72, 72)}, std::pair{0, QSize(-1, -1)}}) {
        unit.keyImageFormat = format;
        unit.keyImageSize = size;
        TCVCommSetFillerRGBTask fill(&unit, tcv::hw::selector::FullDisplay, 0, 0, 0, 1);
        EXPECT_EQ(fill.execute(), 0);
    }
    EXPECT_TRUE(unit.calls().empty());
}

} // namespace
