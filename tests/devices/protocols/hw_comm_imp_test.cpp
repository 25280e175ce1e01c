#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "devices/protocols/hw_comm_imp.h"
#include "tests/devices/scripted_comm.h"

namespace {

using testsupport::ScriptedComm;

TEST(UnitProtocol, MapsPercentagesIntoTheDeviceRange)
{
    struct Case {
        TCVValueRange range;
        std::int32_t value;
        bool raw;
        std::int32_t expected;
    };
    const Case cases[] = {
        {{4, 100}, 50, false, 52},  {{10, 70}, 33, false, 29}, {{10, 70}, 100, false, 70},
        {{10, 70}, -5, false, 10},  {{10, 70}, 250, true, 250}, {{10, 70}, 250, false, 70},
        {{0, 100}, -5, true, -5},   {{3, 100}, 1, false, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.range.minimum << ".." << c.range.maximum << " " << c.value);
        ScriptedComm unit;
        unit.brightnessRange = c.range;
        EXPECT_EQ(unit.brightnessToDevice(c.value, c.raw), c.expected);
        unit.brightnessRange = {};
        unit.secondRange = c.range;
        EXPECT_EQ(unit.percentToDeviceRange(c.value, c.raw), c.expected);
    }
}

TEST(UnitProtocol, SizesTheImageCacheByItsKeys)
{
    ScriptedComm unit; // 3 × 2
    unit.extraKeys = 2;
    EXPECT_TRUE(unit.adjustCapabilities("1.0.0"));
    EXPECT_EQ(unit.imageCache.size(), 9u); // eight keys and the whole display

    ScriptedComm none;
    none.columns = 0;
    none.imageCache.resize(3);
    EXPECT_TRUE(none.adjustCapabilities("1.0.0"));
    EXPECT_EQ(none.readCapabilities(), tcv::hw::ERR_SUCCESS);
    EXPECT_EQ(none.imageCache.size(), 3u);

    ScriptedComm huge;
    huge.columns = std::numeric_limits<std::int32_t>::max();
    huge.rows = 2;
    EXPECT_TRUE(huge.adjustCapabilities("1.0.0"));
    EXPECT_TRUE(huge.imageCache.empty());
}

TEST(UnitProtocol, CachesEncodedFramesPerImageAndGeneration)
{
    ScriptedComm unit;
    unit.readCapabilities();
    const auto frames = [&](std::size_t slot) {
        std::vector<std::string> out;
        for (const QByteArray &frame : unit.imageCache[slot].frames)
            out.push_back(frame.toStdString());
        return out;
    };
    using Texts = std::vector<std::string>;

    unit.storeCachedImage({2, 3, 7, 1}, "f3");
    EXPECT_EQ(unit.imageCache[2].id, 7);
    EXPECT_EQ(frames(2), (Texts{"", "", "", "f3"}));

    unit.storeCachedImage({2, 1, 7, 1}, "f1"); // same image: fills in, keeps later frames
    EXPECT_EQ(frames(2), (Texts{"", "f1", "", "f3"}));

    unit.storeCachedImage({2, 0, 8, 1}, "new"); // a newer image starts over
    EXPECT_EQ(frames(2), (Texts{"new"}));

    unit.storeCachedImage({6, 0, 1, 1}, "display");
    unit.storeCachedImage({4, 0, 5, 2}, "g2"); // a new generation empties every entry first
    EXPECT_EQ(unit.cacheGeneration, 2);
    EXPECT_TRUE(unit.imageCache[2].frames.empty());
    EXPECT_TRUE(unit.imageCache[6].frames.empty());
    EXPECT_EQ(frames(4), (Texts{"g2"}));

    EXPECT_NE(unit.cachedFrame({4, 0, 5, 2}), nullptr);
    EXPECT_EQ(unit.cachedFrame({4, 0, 5, 1}), nullptr); // stale generation
    EXPECT_EQ(unit.cachedFrame({4, 0, 6, 2}), nullptr); // another image
    EXPECT_EQ(unit.cachedFrame({4, 1, 5, 2}), nullptr); // frame not stored
    EXPECT_EQ(unit.cachedFrame({40, 0, 5, 2}), nullptr);
    unit.storeCachedImage({40, 0, 5, 2}, "outside"); // beyond the cache: ignored
}

TEST(UnitProtocol, ParsesDottedFirmwareVersions)
{
    struct Case {
        const char *text;
        TCVFirmwareVersion version;
        bool threeParts;
    };
    const Case cases[] = {
        {"1.2.3", {1, 2, 3, 0, 0}, true},
        {"X.4.7", {0, 4, 7, 0, 0}, true},
        {"1.0.b12", {1, 0, 12, 0, 'b'}, true},
        {"1.0.3.c", {1, 0, 3, 0, 'c'}, true},
        {"2.4", {2, 4, 0, 0, 0}, false},
        {"1", {1, 0, 0, 0, 0}, false},
        {"1.2.3.4.5", {1, 2, 3, 4, 0}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TCVFirmwareVersion parsed{9, 9, 9, 9, 9};
        EXPECT_EQ(tcv::hw::parse_dotted_firmware_version(c.text, parsed), c.threeParts);
        EXPECT_EQ(parsed, c.version);
    }
    for (const char *bad : {"1..2", "", "1.a.3", "Y.1.2", "1.2.b1x", "1.2.-3", "1.2.3 "}) {
        SCOPED_TRACE(bad);
        TCVFirmwareVersion parsed;
        try {
            tcv::hw::parse_dotted_firmware_version(bad, parsed);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument &error) {
            EXPECT_STREQ(error.what(), "*** bad FW version");
        }
    }
}

TEST(UnitProtocol, ComparesFirmwareWithinOneMajorVersion)
{
    struct Case {
        TCVFirmwareVersion a;
        TCVFirmwareVersion b;
        bool keepLettered;
        bool newer;
    };
    const Case cases[] = {
        {{1, 2, 0, 0, 0}, {1, 1, 9, 9, 0}, false, true},
        {{1, 1, 9, 0, 0}, {1, 2, 0, 0, 0}, false, false},
        {{1, 1, 1, 2, 0}, {1, 1, 1, 1, 0}, false, true},
        {{1, 1, 1, 1, 0}, {1, 1, 1, 1, 0}, false, false},
        {{2, 0, 0, 0, 0}, {1, 9, 9, 9, 0}, false, false}, // another major is never newer
        {{1, 0, 0, 0, 0}, {1, 9, 9, 9, 'b'}, false, true}, // lettered b: replaced unless kept
        {{9, 9, 9, 9, 0}, {1, 0, 0, 0, 'b'}, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tcv::hw::is_newer_dotted_firmware(c.a, c.b, c.keepLettered), c.newer);
}

TEST(UnitProtocol, NamesErrorCodes)
{
    const std::pair<tcv::hw::error_t, const char *> cases[] = {
        {0, "SUCCESS"},       {-1, "FAILED"},   {-2, "TIMED OUT"},         {-3, "DISCONNECTED"},
        {-4, "NOT OPEN"},     {-7, "NOT SUPPORTED"}, {-9, "WATCHDOG TIMED OUT"}, {-10, "SCAVENGER TIMED OUT"},
        {-11, "TOO MANY CONNECTED"}, {-5, "ERROR-5"}, {3, "ERROR3"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(tcv::hw::error_text(code), text);
}

TEST(UnitProtocol, StartsWithTheDefaultDescription)
{
    ScriptedComm unit;
    TCVHWCommImp &base = unit;
    EXPECT_EQ(base.imageEncoder(), nullptr);
    EXPECT_EQ(base.commandContext("x"), "");
    EXPECT_EQ(base.keyOrigins(), nullptr);
    EXPECT_TRUE(unit.keyTransform.isIdentity());
    EXPECT_EQ(unit.cacheGeneration, 1);
    EXPECT_EQ(unit.rectUploadBacklog, 2);
    EXPECT_TRUE(unit.capabilitiesDocument.is_null());
}

} // namespace
