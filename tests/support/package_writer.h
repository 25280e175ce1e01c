#pragma once
// Makes protected package data for the tests, with its own OpenSSL calls, so the reader is tested on
// real encrypted and signed input.

#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/crypto/byte_array.h"

namespace testpkg {

struct KeyPair {
    tcv::crypto::byte_array private_key;
    tcv::crypto::byte_array public_key;
};

KeyPair make_x25519_key();
KeyPair make_ed25519_key();

struct WriteOptions {
    std::uint16_t version = 1;
    std::uint16_t cipher_id = 1;
    std::uint16_t signature_id = 1;
};

std::string write_package(std::string_view plain, const tcv::crypto::byte_array &recipient_public,
                          const tcv::crypto::byte_array &signer_private, const WriteOptions &options = {});

// Re-encrypts chunk `index` with other plain bytes of the same length, under the package's own content
// key, as anyone holding the recipient's private key could. The signature is left as it was.
void reseal_chunk(std::string &package, std::uint64_t index, std::string_view plain,
                  const tcv::crypto::byte_array &recipient_private);

// Replaces the trailing signature with a fresh one over the (possibly edited) rest.
void resign(std::string &package, const tcv::crypto::byte_array &signer_private);

std::string to_base64(const tcv::crypto::byte_array &bytes);

} // namespace testpkg
