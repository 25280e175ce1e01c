#pragma once
// Short and long presses: actions that act on release tell them apart by how long the key was held.

#include <chrono>

namespace tcv::actions {

inline constexpr std::chrono::milliseconds long_press_threshold{500};

// A press held for exactly the threshold still counts as short.
constexpr bool is_short_press(std::chrono::nanoseconds held)
{
    return held <= long_press_threshold;
}

} // namespace tcv::actions
