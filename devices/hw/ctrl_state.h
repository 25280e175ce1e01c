#pragma once
// The controller-state record of an input event. A unit's read fills it with a raw report (a
// selector, the payload length and the payload); the polling steps turn that into events in the
// same layout (an event kind, a key, dial or gesture index, and the event payload). The device
// layer passes events on whole; the device view models read them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <QMetaType>

namespace tcv::hw {

// Event kinds in `type`.
namespace event_type {
inline constexpr std::uint16_t Key = 256;
inline constexpr std::uint16_t TouchStrip = 258;
inline constexpr std::uint16_t Dial = 259;
inline constexpr std::uint16_t BessaPanel = 507;
inline constexpr std::uint16_t QuilPanel = 508;
inline constexpr std::uint16_t Page = 509;
} // namespace event_type

// `index` of a touch-strip event.
namespace touch_kind {
inline constexpr std::int32_t Tap = 0;
inline constexpr std::int32_t LongTouch = 1;
inline constexpr std::int32_t Swipe = 2;
} // namespace touch_kind

// `index` of a page event.
namespace page_command {
inline constexpr std::int32_t Previous = 0;
inline constexpr std::int32_t Next = 1;
inline constexpr std::int32_t GoTo = 3;
} // namespace page_command

struct ctrlState_t {
    static constexpr std::size_t data_size = 512;

    std::uint16_t type = 0;  // selector of a raw report, event kind of an event
    std::int32_t index = 0;  // payload length of a raw report; key, dial, touch kind or page command
    std::uint8_t data[data_size] = {};

    // A value of the payload in host byte order; out-of-range offsets read as zero and write nothing.
    template <typename T>
    T get(std::size_t offset) const noexcept
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T v{};
        if (offset <= data_size && sizeof(T) <= data_size - offset)
            std::memcpy(&v, data + offset, sizeof(T));
        return v;
    }
    template <typename T>
    void set(std::size_t offset, T v) noexcept
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (offset <= data_size && sizeof(T) <= data_size - offset)
            std::memcpy(data + offset, &v, sizeof(T));
    }

    // Key and page events: byte 0 is 1 while pressed.
    bool pressed() const noexcept { return data[0] == 1; }
    void setPressed(bool down) noexcept { data[0] = down ? 1 : 0; }

    // Dial events: a 16-bit event (0 press or release, 1 rotation), byte 2 set while the dial is
    // held down, and signed ticks (negative counter-clockwise; 0 for presses and releases).
    std::uint16_t dialEvent() const noexcept { return get<std::uint16_t>(0); }
    bool dialPressed() const noexcept { return data[2] == 1; }
    std::int32_t dialTicks() const noexcept { return get<std::int32_t>(4); }

    // Touch-strip taps and long touches: the 16-bit touch point.
    std::uint16_t touchX() const noexcept { return get<std::uint16_t>(0); }
    std::uint16_t touchY() const noexcept { return get<std::uint16_t>(2); }
    // Touch-strip swipes: direction 1 left, 2 right, 3 up, 4 down, then start and end points.
    std::uint32_t swipeDirection() const noexcept { return get<std::uint32_t>(0); }
    std::uint16_t swipeStartX() const noexcept { return get<std::uint16_t>(4); }
    std::uint16_t swipeStartY() const noexcept { return get<std::uint16_t>(6); }
    std::uint16_t swipeEndX() const noexcept { return get<std::uint16_t>(8); }
    std::uint16_t swipeEndY() const noexcept { return get<std::uint16_t>(10); }

    // Page events: the target page of the go-to command.
    std::int32_t pageTarget() const noexcept { return get<std::int32_t>(4); }
};

// Producers and peers rely on this layout: type at 0, index at 4, payload at 8.
static_assert(sizeof(ctrlState_t) == 520);
static_assert(offsetof(ctrlState_t, index) == 4);
static_assert(offsetof(ctrlState_t, data) == 8);

} // namespace tcv::hw

Q_DECLARE_METATYPE(tcv::hw::ctrlState_t)
