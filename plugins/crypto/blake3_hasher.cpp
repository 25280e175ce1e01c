#include "plugins/crypto/blake3_hasher.h"

#include <blake3.h>

namespace tcv::crypto {

struct Blake3_Hasher::State {
    blake3_hasher hasher;
    ~State() { secure_wipe(&hasher, sizeof hasher); }
};

Blake3_Hasher::Blake3_Hasher() : m_state(std::make_unique<State>())
{
    blake3_hasher_init(&m_state->hasher);
}

Blake3_Hasher::~Blake3_Hasher() = default;

void Blake3_Hasher::update(const void *bytes, std::size_t length)
{
    if (length != 0)
        blake3_hasher_update(&m_state->hasher, bytes, length);
}

byte_array Blake3_Hasher::finalize() const
{
    byte_array digest(digest_size);
    blake3_hasher_finalize(&m_state->hasher, digest.data(), digest.size());
    return digest;
}

} // namespace tcv::crypto
