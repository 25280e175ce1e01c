#pragma once
// Key material for opening protected packages. No key is built into the program: the application's
// keys come from a key file at run time, and tests hand theirs in through the reader's settings.

#include <filesystem>
#include <vector>

#include "plugins/crypto/byte_array.h"

namespace tcv::crypto::scheme {

// The recipient side of the cipher scheme: the raw 32-byte X25519 private key.
struct decryption_settings {
    byte_array recipient_private_key;
};

// The signers whose packages are accepted: raw 32-byte Ed25519 public keys. An empty list accepts
// nothing; there is no way to switch the signature check off.
struct signature_settings {
    std::vector<byte_array> trusted_signers;
};

struct package_keys {
    decryption_settings decryption;
    signature_settings signature;
};

// Where the application's key file lies: $TACTIVA_PACKAGE_KEYS when set, else "package-keys.json" in
// the resources folder beside the executable. Empty when neither can be named.
std::filesystem::path package_keys_path();

// Reads a key file of the form
//   {"recipient_private_key": "<Base64>", "trusted_signers": ["<Base64>", ...]}
// Throws std::runtime_error naming what is wrong (never the key bytes).
package_keys load_package_keys(const std::filesystem::path &path);

} // namespace tcv::crypto::scheme
