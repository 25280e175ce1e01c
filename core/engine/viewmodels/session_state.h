#pragma once
// Whether the user session was active when an input event arrived: 1 while the screen is
// unlocked and the user is on the console, 0 otherwise. Presses during an inactive session are
// not handed to actions.

namespace tcv {

using SessionState = int;

inline constexpr SessionState session_inactive = 0;
inline constexpr SessionState session_active = 1;

} // namespace tcv
