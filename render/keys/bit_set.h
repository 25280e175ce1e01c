#pragma once
// A small set of bit positions over an unsigned word; the keys composer's render mask.

#include <type_traits>

namespace KeysComposer {

template <typename Word>
class BitSet {
    static_assert(std::is_unsigned_v<Word>);

public:
    constexpr BitSet() noexcept = default;
    constexpr BitSet(Word bits) noexcept : m_bits(bits) {}

    constexpr bool test(unsigned bit) const noexcept { return (m_bits >> bit) & Word(1); }
    constexpr BitSet &set(unsigned bit) noexcept
    {
        m_bits |= Word(1) << bit;
        return *this;
    }
    constexpr BitSet &reset(unsigned bit) noexcept
    {
        m_bits &= ~(Word(1) << bit);
        return *this;
    }
    constexpr bool none() const noexcept { return m_bits == 0; }
    constexpr Word value() const noexcept { return m_bits; }

    friend constexpr bool operator==(BitSet, BitSet) noexcept = default;

private:
    Word m_bits = 0;
};

} // namespace KeysComposer
