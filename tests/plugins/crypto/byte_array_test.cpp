#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/crypto/byte_array.h"

namespace {

// Records, for every block handed back, whether all its bytes were zero by then.
struct Freed {
    std::size_t blocks = 0;
    std::size_t bytes = 0;
    bool all_zero = true;
};
Freed g_freed;

template <typename T>
struct RecordingAllocator : std::allocator<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = RecordingAllocator<U>;
    };
    RecordingAllocator() = default;
    template <typename U>
    RecordingAllocator(const RecordingAllocator<U> &) noexcept
    {
    }
    void deallocate(T *p, std::size_t n)
    {
        const auto *bytes = reinterpret_cast<const unsigned char *>(p);
        g_freed.blocks += 1;
        g_freed.bytes += n * sizeof(T);
        g_freed.all_zero = g_freed.all_zero && std::all_of(bytes, bytes + n * sizeof(T), [](unsigned char b) { return b == 0; });
        std::allocator<T>::deallocate(p, n);
    }
};

using recorded_bytes = std::vector<std::uint8_t, tcv::crypto::zeroing_allocator<std::uint8_t, RecordingAllocator<std::uint8_t>>>;

} // namespace

TEST(ByteArray, WipesEveryBlockOverItsWholeCapacityBeforeFreeing)
{
    g_freed = {};
    {
        recorded_bytes bytes(64, 0x5A);
        bytes.resize(10); // the tail beyond the size still holds data and must be wiped too
        for (int i = 0; i < 1000; ++i) // growth frees the old blocks while they are full of data
            bytes.push_back(static_cast<std::uint8_t>(i | 1));
    }
    EXPECT_GE(g_freed.blocks, 2u);
    EXPECT_GE(g_freed.bytes, 64u + 1010u);
    EXPECT_TRUE(g_freed.all_zero);
}

TEST(ByteArray, IsAVectorOfBytesThatCopiesAndMovesNormally)
{
    tcv::crypto::byte_array a{1, 2, 3};
    tcv::crypto::byte_array b = a;
    const auto *storage = b.data();
    tcv::crypto::byte_array c = std::move(b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(c.data(), storage);
}
