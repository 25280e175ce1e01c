#pragma once
// The byte vector of the crypto layer: its storage is wiped before it goes back to the heap.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tcv::crypto {

// Overwrites the range with zeros in a way the compiler cannot drop.
void secure_wipe(void *data, std::size_t length) noexcept;

// Wipes every block over its whole allocated size (the vector's capacity, not just its size) before
// handing it to the base allocator, so decrypted content never stays in freed memory, not even after
// the vector grew and moved.
template <typename T, typename Base = std::allocator<T>>
struct zeroing_allocator : Base {
    using value_type = T;
    using base_traits = std::allocator_traits<Base>;

    template <typename U>
    struct rebind {
        using other = zeroing_allocator<U, typename base_traits::template rebind_alloc<U>>;
    };

    zeroing_allocator() noexcept = default;
    template <typename U, typename B>
    zeroing_allocator(const zeroing_allocator<U, B> &other) noexcept : Base(static_cast<const B &>(other))
    {
    }

    T *allocate(std::size_t n) { return base_traits::allocate(static_cast<Base &>(*this), n); }
    void deallocate(T *p, std::size_t n) noexcept
    {
        secure_wipe(p, n * sizeof(T));
        base_traits::deallocate(static_cast<Base &>(*this), p, n);
    }

    template <typename U, typename B>
    bool operator==(const zeroing_allocator<U, B> &other) const noexcept
    {
        return static_cast<const Base &>(*this) == static_cast<const B &>(other);
    }
};

using byte_array = std::vector<std::uint8_t, zeroing_allocator<std::uint8_t>>;

} // namespace tcv::crypto
