#pragma once
// The OpenSSL primitives the crypto layer is built from, behind plain byte-range calls.
// Internal to the crypto layer.

#include <cstdint>
#include <span>
#include <string>

#include "plugins/crypto/byte_array.h"

namespace tcv::crypto::detail {

using bytes_view = std::span<const std::uint8_t>;

// The text of OpenSSL's oldest queued error (clearing the queue), or `fallback` when there is none.
std::string openssl_error(const char *fallback);

// AES-256-GCM with a 12-byte nonce and a 16-byte tag. `out` has room for the input's length.
// open() wipes `out` when the tag does not check out, so unverified bytes never leave it.
bool aes256gcm_seal(bytes_view key, bytes_view nonce, bytes_view aad, bytes_view plain, std::uint8_t *out,
                    std::span<std::uint8_t, 16> tag);
bool aes256gcm_open(bytes_view key, bytes_view nonce, bytes_view aad, bytes_view cipher,
                    std::span<const std::uint8_t, 16> tag, std::uint8_t *out);

// X25519. Both throw std::runtime_error on an invalid key or a degenerate (all-zero) shared secret.
byte_array x25519_public_key(bytes_view private_key);
byte_array x25519_shared_secret(bytes_view private_key, bytes_view peer_public_key);

// HKDF-SHA256; throws std::runtime_error on failure.
byte_array hkdf_sha256(bytes_view secret, bytes_view salt, bytes_view info, std::size_t length);

// Ed25519 (pure) verification; false for any invalid key or signature.
bool ed25519_verify(bytes_view public_key, bytes_view message, bytes_view signature);

// Cryptographically strong random bytes; false when the generator fails.
bool random_bytes(std::span<std::uint8_t> out);

} // namespace tcv::crypto::detail
