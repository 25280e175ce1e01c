#pragma once
// The process-wide table of memory vault keys. Internal to the crypto layer.

#include <cstdint>

#include "plugins/crypto/byte_array.h"

namespace tcv::crypto::detail {

// Creates a random key for the id; false when the random generator fails.
bool create_vault_key(std::uint64_t id);
// Copies the id's key into `key`; false when there is none.
bool vault_key(std::uint64_t id, byte_array &key);
void erase_vault_key(std::uint64_t id);

} // namespace tcv::crypto::detail
