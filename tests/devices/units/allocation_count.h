#pragma once
// Counts the calls of the global operator new made by the current thread while a counter is alive.
// The replacement operators live in allocation_count.cpp of test_devices.

#include <cstddef>

namespace unittests {

class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount &) = delete;
    AllocationCount &operator=(const AllocationCount &) = delete;

    std::size_t count() const;

private:
    std::size_t m_start;
};

} // namespace unittests
