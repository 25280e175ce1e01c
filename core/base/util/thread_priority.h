#pragma once
// Scheduling priority of the calling thread.

namespace orv::threads::detail {
// The priority for a level within the policy's range [min, max], in sixths of the range.
int priority_for_level(int min, int max, int level);
} // namespace orv::threads::detail

// Sets the calling thread's priority within its current scheduling policy to a level from 0
// (the policy's minimum) to 6 (its maximum); higher levels are capped. Returns 0 or the error
// of the failing system call. Under Linux's default time-sharing policy the range is a single
// value, so the call succeeds without changing anything.
int set_thread_priority(int level);
