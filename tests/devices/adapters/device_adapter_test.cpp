#include <gtest/gtest.h>

#include <QObject>

#include "devices/adapters/adapter_factory.h"
#include "devices/adapters/comm_layer_adapter.h"

namespace {

std::string class_of(const std::shared_ptr<tcv::DeviceAdapter> &adapter)
{
    const auto *object = dynamic_cast<const QObject *>(adapter.get());
    return object ? object->metaObject()->className() : "not a QObject";
}

TEST(DeviceAdapterFactory, ChoosesTheClassByModel)
{
    struct Case {
        const char *model;
        const char *adapter;
    };
    const Case cases[] = {
        // Keys without displays decide first.
        {"Dravill R4 Keyboard", "TCVFeedbackMgrAdapter"},
        {"DRAVILL_YORRA_MICE", "TCVFeedbackMgrAdapter"},
        {"Dravill TalvorV2 Mice", "TCVFeedbackMgrAdapter"},
        {"31VLU4401", "TCVFeedbackMgrAdapter"},
        {"TAMBERLO", "TCVTamberloAdapter"},
        {"TAMBERLO1G", "TCVTamberloAdapter"},
        {"31VNS4401", "TCVTamberloAdapter"},
        {"UI Tactiva", "TCVUiTactivaAdapter"},
        {"AI Tactiva", "TCVUiTactivaAdapter"},
        // Exact comparison only: other spellings and suffixes fall through.
        {"tamberlo", "TCVTactivaAdapter"},
        {"31VNS4401-USBDOCK", "TCVTactivaAdapter"},
        {"ui tactiva", "TCVTactivaAdapter"},
        {"31VKM4401", "TCVTactivaAdapter"},
        {"31VLW4401", "TCVTactivaAdapter"},
        {"VTA2/WiFi", "TCVTactivaAdapter"},
        {"", "TCVTactivaAdapter"},
    };
    for (const auto &c : cases) {
        const auto adapter = tcv::make_device_adapter("@(1)[23100/96/A1]", c.model);
        ASSERT_TRUE(adapter) << c.model;
        EXPECT_EQ(class_of(adapter), c.adapter) << c.model;
        EXPECT_EQ(adapter->deviceId(), "@(1)[23100/96/A1]");
        EXPECT_EQ(adapter->model(), c.model);
        EXPECT_TRUE(adapter->controllerKinds().empty());
    }
}

TEST(DeviceAdapterFactory, AdaptersAreParentlessQObjectsThatCastToTheInterface)
{
    const auto adapter = tcv::make_device_adapter("dev", "31VKM4401");
    auto *object = dynamic_cast<QObject *>(adapter.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->parent(), nullptr);
    EXPECT_EQ(object->qt_metacast("tcv::DeviceAdapter"), static_cast<void *>(adapter.get()));
    EXPECT_EQ(object->qt_metacast("TCVCommLayerAdapter"), static_cast<void *>(object));
    EXPECT_EQ(qobject_cast<tcv::DeviceAdapter *>(object), adapter.get());
    EXPECT_NE(qobject_cast<TCVCommLayerAdapter *>(object), nullptr);
    EXPECT_EQ(object->qt_metacast("SomethingElse"), nullptr);
}

TEST(DeviceAdapter, ControllerKindsFormASet)
{
    const auto adapter = tcv::make_device_adapter("dev", "31VNS4401");
    for (int kind : {1, 2, 4, 2, 1})
        adapter->addControllerKind(kind);
    EXPECT_EQ(adapter->controllerKinds(), (std::set<int>{1, 2, 4}));
}

// Without units, adapters of unit-reached devices are closed and drop their calls; the on-screen
// panel is always open and drawn at high density.
TEST(DeviceAdapter, AnswersWithoutAUnit)
{
    struct Case {
        const char *model;
        bool open;
        bool highDpi;
    };
    const Case cases[] = {
        {"31VKM4401", false, false},
        {"TAMBERLO", false, false},
        {"Dravill Morvik", false, true},
        {"UI Tactiva", true, true},
    };
    for (const auto &c : cases) {
        const auto adapter = tcv::make_device_adapter("absent", c.model);
        EXPECT_EQ(adapter->isOpen(), c.open) << c.model;
        EXPECT_EQ(adapter->isHighDpi(), c.highDpi) << c.model;
        EXPECT_FALSE(adapter->supportsWallpaper()) << c.model;
        adapter->purgeImageUploads(-1);
        adapter->setKeyColor(0, 255, 0, 0);
        adapter->claimKeys({0, 1});
        adapter->setScreensaver(nullptr);
    }
}

} // namespace
