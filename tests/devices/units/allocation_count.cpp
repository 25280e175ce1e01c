#include "tests/devices/units/allocation_count.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t allocations = 0;
thread_local int counters = 0;

void *allocate(std::size_t size)
{
    if (counters > 0)
        ++allocations;
    if (void *block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t size)
{
    return allocate(size);
}

void *operator new[](std::size_t size)
{
    return allocate(size);
}

void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete[](void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void *block, std::size_t) noexcept
{
    std::free(block);
}

namespace unittests {

AllocationCount::AllocationCount() : m_start(allocations)
{
    ++counters;
}

AllocationCount::~AllocationCount()
{
    --counters;
}

std::size_t AllocationCount::count() const
{
    return allocations - m_start;
}

} // namespace unittests
