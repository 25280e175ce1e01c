#pragma once
// BLAKE3 in plain hash mode (no key, no key derivation).

#include <cstddef>
#include <memory>

#include "plugins/crypto/byte_array.h"

namespace tcv::crypto {

class Blake3_Hasher {
public:
    static constexpr std::size_t digest_size = 32;

    Blake3_Hasher();
    ~Blake3_Hasher();
    Blake3_Hasher(const Blake3_Hasher &) = delete;
    Blake3_Hasher &operator=(const Blake3_Hasher &) = delete;

    // Feeds bytes in order; calls may split the input anywhere.
    void update(const void *bytes, std::size_t length);
    // The digest of everything fed so far; more input may follow.
    byte_array finalize() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tcv::crypto
