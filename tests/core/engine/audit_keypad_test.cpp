#include <gtest/gtest.h>

#include "render/keys/keys_composer.h"
#include "viewmodel_fixture.h"
#include "viewmodel_upload_support.h"

namespace {

using namespace vmtest;
using namespace keyimagetest;

tcv::Address at(const tcv::dom::Profile &page, int column, int row)
{
    return address("D1", page.UUID, Controller::Keypad, column, row);
}

using KeypadPins = DeviceViewModel;

TEST_F(KeypadPins, ClearedPinStaysClearedWhenTheActionSavesAgain)
{
    const uuids::uuid pin = uuids::random_uuid();
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    ASSERT_TRUE(keypad->set_permanent_uuid({0, 0}, pin));
    ASSERT_TRUE(keypad->clear_permanent_uuid(pin));

    // The action shown on the key saves its settings later on: the pin must not come back.
    const auto shown = keypad->action_at({0, 0});
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->action().permanentUUID.is_nil());
    shown->storeSettings();
    EXPECT_TRUE(store->get_action(at(p0, 0, 0))->permanentUUID.is_nil());
    EXPECT_FALSE(keypad->pin_action(at(p0, 0, 0)));
    EXPECT_TRUE(keypad->find_pinned_action(pin).expired());
}

TEST_F(KeypadPins, PinningWorksWhileAnotherHolderKeepsTheAction)
{
    const uuids::uuid pin = uuids::random_uuid();
    auto held = spy_at(p0, 0, 0); // the test keeps a reference, as an open settings panel would
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));

    EXPECT_TRUE(keypad->set_permanent_uuid({0, 0}, pin));
    const auto pinned = keypad->find_pinned_action(pin).lock();
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned, keypad->action_at({0, 0}));
    EXPECT_EQ(pinned->action().permanentUUID, pin);
    EXPECT_EQ(store->get_action(at(p0, 0, 0))->permanentUUID, pin);

    // A save through the shown object keeps the pin in the store.
    pinned->storeSettings();
    EXPECT_EQ(store->get_action(at(p0, 0, 0))->permanentUUID, pin);

    // A new pin id replaces the earlier one, which no longer finds the action.
    const uuids::uuid next = uuids::random_uuid();
    EXPECT_TRUE(keypad->set_permanent_uuid({0, 0}, next));
    EXPECT_TRUE(keypad->find_pinned_action(pin).expired());
    EXPECT_EQ(keypad->find_pinned_action(next).lock(), keypad->action_at({0, 0}));
    EXPECT_EQ(store->get_action(at(p0, 0, 0))->permanentUUID, next);
}

TEST_F(KeypadPins, PinnedActionAppearsOnceAndDisappearsOnlyWhenUnpinned)
{
    const uuids::uuid pin = uuids::random_uuid();
    store->get_action(at(p1, 0, 0))->permanentUUID = pin;
    auto spy = spy_at(p1, 0, 0);
    ASSERT_TRUE(device->switch_to_profile(p1.UUID, 0));
    ASSERT_EQ(spy->appears, 1);
    ASSERT_TRUE(keypad->pin_action(at(p1, 0, 0))); // already live: pinning calls nothing more
    EXPECT_FALSE(keypad->pin_action(at(p1, 0, 0)));

    for (const auto *page : {&p0, &p1, &p0}) {
        ASSERT_TRUE(device->switch_to_profile(page->UUID, 0));
        EXPECT_EQ(keypad->find_pinned_action(pin).lock(), spy);
    }
    EXPECT_EQ(spy->appears, 1);
    EXPECT_EQ(spy->disappears, 0);

    ASSERT_TRUE(keypad->unpin_action(pin));
    EXPECT_EQ(spy->disappears, 1);
    EXPECT_FALSE(keypad->unpin_action(pin));
}

TEST_F(KeypadPins, TriggeringAPinnedActionTheUserHoldsDoesNothing)
{
    const uuids::uuid pin = uuids::random_uuid();
    store->get_action(at(p0, 0, 0))->permanentUUID = pin;
    auto spy = spy_at(p0, 0, 0);
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    ASSERT_TRUE(keypad->pin_action(at(p0, 0, 0)));

    press(0);
    ASSERT_EQ(spy->downs, 1);
    EXPECT_TRUE(keypad->trigger_pinned_action(pin));
    EXPECT_EQ(spy->downs, 1);
    release(0);
    EXPECT_TRUE(keypad->trigger_pinned_action(pin));
    EXPECT_EQ(spy->downs, 2);
    EXPECT_EQ(spy->ups, 2);
}

using KeypadPeers = DeviceViewModel;

TEST_F(KeypadPeers, EveryShownActionHearsOfAPressIncludingTheSource)
{
    auto source = spy_at(p0, 0, 0);
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    ASSERT_TRUE(keypad->action_at({3, 0}));

    keypad->on_peer_action_triggered(source, key_event(0, true), 1);
    EXPECT_EQ(source->peer_notes, 1);

    // An action shown at two keys hears it twice.
    keypad->address_mapping = [this](const tcv::Address &a) {
        return a.coordinates == tcv::Coordinates{4, 2} ? at(p0, 0, 0) : a;
    };
    ASSERT_TRUE(keypad->load_action({4, 2}));
    ASSERT_EQ(keypad->action_at({4, 2}), keypad->action_at({0, 0}));
    keypad->on_peer_action_triggered(source, key_event(0, true), 1);
    EXPECT_EQ(source->peer_notes, 3);
}

using KeypadMoves = DeviceViewModel;

TEST_F(KeypadMoves, MovingFromAnotherPageOntoTheShownPageRebindsOnlyTheTarget)
{
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    const auto first = keypad->action_at({0, 0});
    EXPECT_TRUE(keypad->move_action(at(p1, 0, 0), at(p0, 4, 1)));
    EXPECT_EQ(keypad->action_at({0, 0}), first);
    ASSERT_TRUE(keypad->action_at({4, 1}));
    EXPECT_EQ(keypad->action_at({4, 1})->address(), at(p0, 4, 1));
    EXPECT_FALSE(store->get_action(at(p1, 0, 0)));
}

TEST_F(KeypadMoves, DeletingAPinnedActionReleasesItsPin)
{
    const uuids::uuid pin = uuids::random_uuid();
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    ASSERT_TRUE(keypad->set_permanent_uuid({0, 0}, pin));
    EXPECT_TRUE(keypad->delete_action(at(p0, 0, 0)));
    EXPECT_TRUE(keypad->find_pinned_action(pin).expired());
    EXPECT_FALSE(keypad->action_at({0, 0}));
    EXPECT_FALSE(store->get_action(at(p0, 0, 0)));
}

// The set-up order the model core relies on: the kind is known when the kind's own set-up runs.
class SetupProbe : public Keypad {
public:
    using Keypad::Keypad;
    void init() override
    {
        kinds.push_back(static_cast<int>(address.controller));
        Keypad::init();
    }
    std::vector<int> kinds;
};

TEST_F(KeypadMoves, SetupRunsInitOnceWithTheKindKnown)
{
    SetupProbe probe("D1", tcv::hw::model_info(model_key).group(Controller::Keypad), store->device_map.at("D1"));
    probe.setup(plugins, store, factory, adapter);
    probe.setup(plugins, store, factory, adapter);
    EXPECT_EQ(probe.kinds, (std::vector<int>{1, 1}));
}

// A device that asks for its images again while its unit is not known gives no sizes (-1):
// the keys are then drawn at the model's own key size, and a pressed key is not mirrored.
TEST(KeypadUnknownUnit, ImagesUseTheModelsKeySize)
{
    testsupport::TempDir dir;
    for (const char *model : {"31VLW4401", "CADREL", "31VLH4401"}) {
        SCOPED_TRACE(model);
        tcv::dom::Device record;
        record.id = "U1";
        record.model = model;
        const auto &description = tcv::hw::model_info(model).group(Controller::Keypad);
        Keypad keypad("U1", description, record);
        auto adapter = std::make_shared<UploadAdapter>("U1", model);
        keypad.setup(nullptr, nullptr, nullptr, adapter);
        keypad.set_display_options(16, -1, -1, -1, -1);

        const auto config = keypad.device_composer().configuration();
        EXPECT_GT(config.keySize.width(), 0);
        EXPECT_GT(config.canvasSize.width(), 0);
        EXPECT_GT(config.scaledSize.width(), 0);
        EXPECT_GT(config.cornerRadius, 0.0);
        ASSERT_FALSE(adapter->batches().empty());
        const QImage image = pixels(adapter->batches().back().jobs.front());
        EXPECT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), description.keySize);
    }
}

} // namespace
