#include <gtest/gtest.h>

#include <cstring>

#include "devices/hw/ctrl_state.h"

namespace {

using tcv::hw::ctrlState_t;
namespace event_type = tcv::hw::event_type;

// Payloads written byte by byte, as the polling steps and the virtual-device units fill them.
TEST(ControllerState, EventPayloadsReadBack)
{
    ctrlState_t key;
    key.type = event_type::Key;
    key.index = 14;
    key.data[0] = 1;
    EXPECT_TRUE(key.pressed());
    key.setPressed(false);
    EXPECT_FALSE(key.pressed());
    EXPECT_EQ(key.data[0], 0);

    ctrlState_t dial;
    dial.type = event_type::Dial;
    dial.index = 3;
    const std::uint16_t rotation = 1;
    const std::int32_t ticks = -3;
    std::memcpy(dial.data, &rotation, 2);
    dial.data[2] = 1;
    std::memcpy(dial.data + 4, &ticks, 4);
    EXPECT_EQ(dial.dialEvent(), 1);
    EXPECT_TRUE(dial.dialPressed());
    EXPECT_EQ(dial.dialTicks(), -3);

    ctrlState_t tap;
    tap.type = event_type::TouchStrip;
    tap.index = tcv::hw::touch_kind::LongTouch;
    tap.set<std::uint16_t>(0, 640);
    tap.set<std::uint16_t>(2, 57);
    EXPECT_EQ(tap.touchX(), 640);
    EXPECT_EQ(tap.touchY(), 57);

    ctrlState_t swipe;
    swipe.index = tcv::hw::touch_kind::Swipe;
    const std::uint16_t points[] = {10, 20, 300, 40};
    swipe.set<std::uint32_t>(0, 2);
    std::memcpy(swipe.data + 4, points, sizeof points);
    EXPECT_EQ(swipe.swipeDirection(), 2u);
    EXPECT_EQ(swipe.swipeStartX(), 10);
    EXPECT_EQ(swipe.swipeStartY(), 20);
    EXPECT_EQ(swipe.swipeEndX(), 300);
    EXPECT_EQ(swipe.swipeEndY(), 40);

    ctrlState_t page;
    page.type = event_type::Page;
    page.index = tcv::hw::page_command::GoTo;
    page.data[0] = 1;
    page.set<std::int32_t>(4, 7);
    EXPECT_TRUE(page.pressed());
    EXPECT_EQ(page.pageTarget(), 7);
}

TEST(ControllerState, CopiesCarryTheWholePayload)
{
    ctrlState_t state;
    state.type = 638;
    state.index = 512;
    for (std::size_t i = 0; i < ctrlState_t::data_size; ++i)
        state.data[i] = static_cast<std::uint8_t>(i * 7);
    const ctrlState_t copy = state;
    EXPECT_EQ(copy.type, 638);
    EXPECT_EQ(copy.index, 512);
    EXPECT_EQ(std::memcmp(copy.data, state.data, sizeof state.data), 0);
}

TEST(ControllerState, PayloadAccessOutsideTheRecordIsRefused)
{
    ctrlState_t state;
    std::memset(state.data, 0xAB, sizeof state.data);
    EXPECT_EQ(state.get<std::uint32_t>(508), 0xABABABABu);
    EXPECT_EQ(state.get<std::uint32_t>(509), 0u);
    EXPECT_EQ(state.get<std::uint32_t>(SIZE_MAX - 1), 0u);
    state.set<std::uint64_t>(505, ~0ull);
    state.set<std::uint8_t>(512, 0);
    EXPECT_EQ(state.data[511], 0xAB);
}

} // namespace
