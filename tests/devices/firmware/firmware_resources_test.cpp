#include <gtest/gtest.h>

#include <string>

#include "devices/firmware/firmware_resources.h"
#include "devices/factories/unit_factories.h"
#include "devices/firmware/legacy_firmware.h"
#include "devices/protocols/hw_comm_imp.h"
#include "support/test_support.h"

namespace {

using namespace tcv::hw;

// What the firmware update and the device pages get for an image name and a model.
TEST(FirmwareResources, ImagePathAndVersionByNameAndModel)
{
    struct Case {
        const char *why;
        const char *name;
        const char *model;
        const char *path; // empty: no image
        const char *version;
    };
    const Case cases[] = {
        {"three bytes after \"Firmware \" are skipped", "31VKM4401", "31VKM4401", ":/firmwares/31VKM4401.bin",
         "1.0.191203"},
        {"an empty marker before the real one", "31VLZ4401", "31VLZ4401", ":/firmwares/31VLZ4401.bin", "1.0.2.3"},
        {"plain marker", "31VKM4402", "31VKM4402", ":/firmwares/31VKM4402.bin", "1.03.000"},
        {"four-part version", "31VLS4401", "31VLS4401", ":/firmwares/31VLS4401.bin", "2.0.3.9"},
        {"a variant known by its no-unit record", "31VKP4401-DIY", "31VKP4401-DIY",
         ":/firmwares/31VKP4401-DIY.bin", "3.04.001"},
        {"a variant image asked for with its base model", "31VLY4401-DIY", "31VLY4401",
         ":/firmwares/31VLY4401-DIY.bin", "1.00.009"},
        {"the network dock", "31VLT4401", "31VLT4401", ":/firmwares/31VLT4401.bin", "1.01.017"},
        {"a parent-company key pad", "TAMBERLO1G", "TAMBERLO1G", ":/firmwares/TAMBERLO1G.bin", "4.00.001"},
        {"a listed name without an image", "31VNP4401", "31VNP4401", "", ""},
        {"a virtual device has no firmware", "31VKM4402", "VTA/WiFi", "", ""},
        {"a peripheral of the lighting software", "31VKM4402", "Dravill Morvik", "", ""},
        {"a model the table lacks", "31VKM4402", "NO SUCH MODEL", "", ""},
        {"names are case-sensitive", "31vkm4402", "31VKM4402", "", ""},
        {"a name that climbs out of the folder", "../firmwares/31VKM4402", "31VKM4402", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(resource_firmware_path(c.name, c.model), QString::fromLatin1(c.path));
        EXPECT_EQ(resource_firmware_version(c.name, c.model), QString::fromLatin1(c.version));
    }
}

TEST(FirmwareResources, MarkerSearchInFiles)
{
    struct Case {
        const char *why;
        std::string bytes;
        const char *marker;
        int skip;
        const char *text;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"text up to the NUL", "ab__APVER_1.2.3\0zz"s, "__APVER_", 0, "1.2.3"},
        {"empty occurrences are passed over", "__APVER_\0__APVER_\0--__APVER_9.8\0"s, "__APVER_", 0, "9.8"},
        {"only empty occurrences", "__APVER_\0__APVER_\0xxxxxxxx"s, "__APVER_", 0, ""},
        {"text running to the end of the file", "xx__APVER_7.7"s, "__APVER_", 0, "7.7"},
        {"skipped bytes", "Firmware abc1.0.1\0"s, "Firmware ", 3, "1.0.1"},
        {"no marker", "nothing to see here"s, "__APVER_", 0, ""},
        {"no room after the marker", "__APVER_"s, "__APVER_", 0, ""},
        {"skipped bytes reach past the end", "0123456789Firmware x"s, "Firmware ", 3, ""},
        {"Latin-1 bytes", "__APVER_1.0\xe9\0"s, "__APVER_", 0, "1.0\u00e9"},
    };
    testsupport::TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const auto path = dir / "image.bin";
        testsupport::write_file(path, c.bytes);
        EXPECT_EQ(read_resource_marker(QString::fromStdString(path.string()), c.marker, c.skip), QString(c.text));
    }
    EXPECT_EQ(read_resource_marker(QString::fromStdString((dir / "missing.bin").string()), "__APVER_", 0), QString());
}

TEST(FirmwareResources, DevicePicture)
{
    EXPECT_EQ(resource_device_image("CADREL"), ":/firmwares/CADREL.tiff");
    EXPECT_EQ(resource_device_image("31VKM4401"), ":/firmwares/31VKM4401.png");
    EXPECT_EQ(resource_device_image("31VLS4401FJ"), QString()); // known, but no picture
    EXPECT_EQ(resource_device_image("VTA/WiFi"), QString());
    EXPECT_EQ(resource_device_image("NO SUCH MODEL"), QString());
}

// The device manager's legacy check with the table the application start hands it.
TEST(FirmwareVersion, LegacyFirmwareOfAUnit)
{
    struct Case {
        const char *model;
        const char *version;
        bool legacy;
    };
    const Case cases[] = {
        {"31VKM4402", "1.02.003", true},
        {"31VKM4402", "1.02.004", false},  // equal to the threshold
        {"31VKM4402", "1.03.000", false},
        {"31VKM4402", "2.0.0", false},     // another major number is never legacy
        {"31VKM4402", "0.9.9", false},
        {"31VKM4402", "1.02.a003", false}, // lettered versions are not legacy
        {"31VKM4401", "1.0.170132", true},
        {"31VKM4401", "1.0.191203", false},
        {"31VLS4401", "2.0.3.0", true},
        {"TAMBERLO", "3.06.001", true},
        {"31VKR4401", "0.0.1", false},     // no threshold for the model
        {"31VKM4402", "1..2", false},      // not a version
        {"31VKM4402", "1.2", false},       // too short to compare
    };
    const legacy_versions_t &table = legacy_firmware_versions();
    EXPECT_EQ(table.size(), 4u);
    EXPECT_EQ(&table, &legacy_firmware_versions());
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.version);
        const auto unit = create_unit(find_products(c.model, KIND_HID).at(0));
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(is_legacy_firmware(table, *unit, c.version), c.legacy);
    }
}

} // namespace
