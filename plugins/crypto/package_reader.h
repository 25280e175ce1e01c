#pragma once
// Opens protected package data (signed and encrypted) and reads its plain content.
//
// When the data is accepted:
//   open_package_reader() returns a reader only after it checked the prologue and header, verified
//   the Ed25519 signature over header and ciphertext against a trusted signer, and authenticated the
//   first chunk with the recipient key. Anything wrong up to there (unknown format version or scheme
//   id, truncated data, missing or wrong key material, a bad signature, a tampered byte) gives no
//   reader, after the debug record "Setup error: %s" in the module "Reader".
//
// After that:
//   Reader::read() fails (returns false, nothing usable in the buffer) when the data changed since it
//   was verified or a chunk does not authenticate; read_all() then returns empty bytes. An exception
//   of the underlying stream (a real I/O error) passes to the caller.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "plugins/crypto/byte_array.h"
#include "plugins/crypto/data_stream.h"
#include "plugins/crypto/package_keys.h"

namespace tcv::crypto::scheme {

class Reader {
public:
    virtual ~Reader() = default;
    // Total size of the plain content.
    virtual std::uint64_t plain_size() const = 0;
    // Reads exactly out.size() plain bytes starting at `offset`. False when the range is not inside
    // the content or the content cannot be read; `out` is then wiped. Not safe for concurrent calls.
    virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

// Takes the stream over. The settings replace the application's own keys (from its key file) for
// tests and tools; the manifest imports leave them empty.
std::unique_ptr<Reader> open_package_reader(std::unique_ptr<DataStream> stream,
                                            std::optional<decryption_settings> decryption = std::nullopt,
                                            std::optional<signature_settings> signature = std::nullopt);

// The whole plain content, or empty bytes when the reader reports a failed read.
byte_array read_all(Reader &reader);

} // namespace tcv::crypto::scheme
