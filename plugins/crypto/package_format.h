#pragma once
// Every constant of the protected package format, in one place.
//
// Layout (all integers big-endian):
//
//   offset 0     prologue, 32 bytes
//                  0..5   identifier "TCVPKG"
//                  6..7   format version (1)
//                  8..31  reserved, zero
//   offset 32    header, 80 bytes
//                  0..1   cipher scheme id
//                  2..3   signature scheme id
//                  4..7   reserved, zero
//                  8..15  plain size in bytes
//                  16..47 ephemeral X25519 public key of the producer
//                  48..79 HKDF salt (random per package)
//   offset 112   content: the plain bytes cut into chunks of `chunk_size` (the last one shorter; empty
//                content is one empty chunk), each stored as its AES-256-GCM ciphertext followed by its
//                16-byte tag
//   end - 64     Ed25519 signature
//
// Cipher scheme 1: shared secret = X25519(recipient private key, ephemeral public key);
//   HKDF-SHA256(secret, salt, info = content_info || ephemeral public key || recipient public key)
//   gives 44 bytes: the AES-256 key, then a 12-byte nonce base. Chunk i uses the nonce base with its
//   last 8 bytes XORed with i (big-endian), and the prologue and header (112 bytes) as associated data.
// Signature scheme 1: Ed25519 over signature_context || SHA-512(every byte before the signature).
//   Signing a digest lets the reader verify a package of any size in one streaming pass.
//
// A reader verifies the signature against a trusted signer key before it decrypts anything.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tcv::crypto::scheme::format {

inline constexpr std::array<std::uint8_t, 6> identifier{'T', 'C', 'V', 'P', 'K', 'G'};
inline constexpr std::uint16_t version = 1;

inline constexpr std::size_t prologue_size = 32;
inline constexpr std::size_t header_size = 80;
inline constexpr std::size_t content_offset = prologue_size + header_size;

// Offsets inside the header.
inline constexpr std::size_t cipher_id_offset = 0;
inline constexpr std::size_t signature_id_offset = 2;
inline constexpr std::size_t reserved_offset = 4;
inline constexpr std::size_t plain_size_offset = 8;
inline constexpr std::size_t ephemeral_key_offset = 16;
inline constexpr std::size_t salt_offset = 48;

inline constexpr std::uint16_t cipher_x25519_hkdf_sha256_aes256gcm = 1;
inline constexpr std::uint16_t signature_ed25519 = 1;

inline constexpr std::size_t x25519_key_size = 32;
inline constexpr std::size_t ed25519_key_size = 32;
inline constexpr std::size_t ed25519_signature_size = 64;
inline constexpr std::size_t salt_size = 32;
inline constexpr std::size_t aes_key_size = 32;
inline constexpr std::size_t nonce_size = 12;
inline constexpr std::size_t tag_size = 16;
inline constexpr std::size_t chunk_size = 64 * 1024;
inline constexpr std::size_t chunk_digest_size = 32; // SHA-256, pins chunks between verify and read

// Large enough for any plug-in package, small enough that no size arithmetic can overflow.
inline constexpr std::uint64_t max_plain_size = std::uint64_t{1} << 40;

inline constexpr std::string_view content_info = "TCVPKG v1 content key";
inline constexpr std::string_view signature_context = "TCVPKG v1 signature";

// Chunks that hold `plain_size` bytes: at least one, so that even empty content carries a tag.
constexpr std::uint64_t chunk_count(std::uint64_t plain_size) noexcept
{
    return plain_size == 0 ? 1 : (plain_size + chunk_size - 1) / chunk_size;
}

// Total length of a package holding `plain_size` bytes (plain_size must not exceed max_plain_size).
constexpr std::uint64_t package_length(std::uint64_t plain_size) noexcept
{
    return content_offset + plain_size + chunk_count(plain_size) * tag_size + ed25519_signature_size;
}

} // namespace tcv::crypto::scheme::format
