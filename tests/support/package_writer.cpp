#include "support/package_writer.h"

#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include "plugins/crypto/package_format.h"

namespace testpkg {
namespace fmt_ = tcv::crypto::scheme::format;
using tcv::crypto::byte_array;

namespace {

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("package writer: ") + what);
}

using pkey_ptr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using pctx_ptr = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

KeyPair make_key(int type)
{
    pctx_ptr ctx(EVP_PKEY_CTX_new_id(type, nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY *raw = nullptr;
    check(ctx && EVP_PKEY_keygen_init(ctx.get()) == 1 && EVP_PKEY_keygen(ctx.get(), &raw) == 1, "keygen");
    pkey_ptr key(raw, EVP_PKEY_free);
    KeyPair pair{byte_array(32), byte_array(32)};
    std::size_t n = 32;
    check(EVP_PKEY_get_raw_private_key(key.get(), pair.private_key.data(), &n) == 1 && n == 32, "private");
    n = 32;
    check(EVP_PKEY_get_raw_public_key(key.get(), pair.public_key.data(), &n) == 1 && n == 32, "public");
    return pair;
}

void put16(std::string &out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<char>(v >> 8);
    out[at + 1] = static_cast<char>(v & 0xff);
}

std::string sign(std::string_view signed_part, const byte_array &signer_private)
{
    byte_array digest(64);
    unsigned int n = 0;
    check(EVP_Digest(signed_part.data(), signed_part.size(), digest.data(), &n, EVP_sha512(), nullptr) == 1,
          "sha512");
    std::string message(fmt_::signature_context);
    message.append(digest.begin(), digest.end());

    pkey_ptr key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, signer_private.data(), 32),
                 EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    check(key && ctx && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1
              && EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                                reinterpret_cast<const unsigned char *>(message.data()), message.size())
                     == 1,
          "sign");
    return signature;
}

byte_array x25519(const byte_array &private_key, const byte_array &public_key)
{
    pkey_ptr mine(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, private_key.data(), 32), EVP_PKEY_free);
    pkey_ptr theirs(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, public_key.data(), 32), EVP_PKEY_free);
    pctx_ptr derive(mine ? EVP_PKEY_CTX_new(mine.get(), nullptr) : nullptr, EVP_PKEY_CTX_free);
    byte_array secret(32);
    std::size_t length = secret.size();
    check(derive && theirs && EVP_PKEY_derive_init(derive.get()) == 1
              && EVP_PKEY_derive_set_peer(derive.get(), theirs.get()) == 1
              && EVP_PKEY_derive(derive.get(), secret.data(), &length) == 1,
          "x25519");
    return secret;
}

// The AES key followed by the nonce base.
byte_array content_key(const byte_array &secret, const byte_array &salt, const byte_array &ephemeral_public,
                       const byte_array &recipient_public)
{
    std::string info(fmt_::content_info);
    info.append(ephemeral_public.begin(), ephemeral_public.end());
    info.append(recipient_public.begin(), recipient_public.end());
    pctx_ptr hkdf(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr), EVP_PKEY_CTX_free);
    byte_array okm(44);
    std::size_t okm_length = okm.size();
    check(hkdf && EVP_PKEY_derive_init(hkdf.get()) == 1 && EVP_PKEY_CTX_set_hkdf_md(hkdf.get(), EVP_sha256()) == 1
              && EVP_PKEY_CTX_set1_hkdf_salt(hkdf.get(), salt.data(), int(salt.size())) == 1
              && EVP_PKEY_CTX_set1_hkdf_key(hkdf.get(), secret.data(), int(secret.size())) == 1
              && EVP_PKEY_CTX_add1_hkdf_info(hkdf.get(), reinterpret_cast<const unsigned char *>(info.data()),
                                             int(info.size()))
                     == 1
              && EVP_PKEY_derive(hkdf.get(), okm.data(), &okm_length) == 1,
          "hkdf");
    return okm;
}

std::string seal_chunk(const byte_array &okm, std::string_view aad, std::uint64_t index, std::string_view part)
{
    unsigned char nonce[12];
    std::copy(okm.begin() + 32, okm.end(), nonce);
    for (int i = 0; i < 8; ++i)
        nonce[11 - i] ^= static_cast<unsigned char>(index >> (8 * i));
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::string sealed(part.size() + 16, '\0');
    int n = 0;
    int total = 0;
    check(EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, okm.data(), nonce) == 1
              && EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(aad.data()),
                                   int(aad.size()))
                     == 1,
          "gcm init");
    if (!part.empty())
        check(EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(sealed.data()), &total,
                                reinterpret_cast<const unsigned char *>(part.data()), int(part.size()))
                  == 1,
              "gcm update");
    check(EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(sealed.data()) + total, &n) == 1
              && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + part.size()) == 1,
          "gcm final");
    return sealed;
}

byte_array header_bytes(const std::string &package, std::size_t offset, std::size_t size)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(package.data()) + fmt_::prologue_size + offset;
    return byte_array(p, p + size);
}

} // namespace

KeyPair make_x25519_key() { return make_key(EVP_PKEY_X25519); }
KeyPair make_ed25519_key() { return make_key(EVP_PKEY_ED25519); }

std::string write_package(std::string_view plain, const byte_array &recipient_public,
                          const byte_array &signer_private, const WriteOptions &options)
{
    std::string out(fmt_::content_offset, '\0');
    std::copy(fmt_::identifier.begin(), fmt_::identifier.end(), out.begin());
    put16(out, 6, options.version);
    const std::size_t h = fmt_::prologue_size;
    put16(out, h + fmt_::cipher_id_offset, options.cipher_id);
    put16(out, h + fmt_::signature_id_offset, options.signature_id);
    for (int i = 0; i < 8; ++i)
        out[h + fmt_::plain_size_offset + i] = static_cast<char>(std::uint64_t(plain.size()) >> (56 - 8 * i));

    const KeyPair ephemeral = make_x25519_key();
    std::copy(ephemeral.public_key.begin(), ephemeral.public_key.end(), out.begin() + h + fmt_::ephemeral_key_offset);
    byte_array salt(fmt_::salt_size);
    check(RAND_bytes(salt.data(), int(salt.size())) == 1, "salt");
    std::copy(salt.begin(), salt.end(), out.begin() + h + fmt_::salt_offset);

    const byte_array secret = x25519(ephemeral.private_key, recipient_public);
    const byte_array okm = content_key(secret, salt, ephemeral.public_key, recipient_public);
    const std::string aad = out;
    const std::uint64_t chunks = fmt_::chunk_count(plain.size());
    for (std::uint64_t index = 0; index < chunks; ++index)
        out += seal_chunk(okm, aad, index, plain.substr(std::size_t(index * fmt_::chunk_size), fmt_::chunk_size));
    out += sign(out, signer_private);
    return out;
}

void reseal_chunk(std::string &package, std::uint64_t index, std::string_view plain,
                  const byte_array &recipient_private)
{
    const auto ephemeral_public = header_bytes(package, fmt_::ephemeral_key_offset, 32);
    const auto salt = header_bytes(package, fmt_::salt_offset, fmt_::salt_size);
    // X25519 is symmetric: the recipient's private key with the ephemeral public key gives the same secret.
    pkey_ptr key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, recipient_private.data(), 32), EVP_PKEY_free);
    byte_array recipient_public(32);
    std::size_t n = 32;
    check(key && EVP_PKEY_get_raw_public_key(key.get(), recipient_public.data(), &n) == 1, "public");
    const auto okm = content_key(x25519(recipient_private, ephemeral_public), salt, ephemeral_public, recipient_public);
    const std::string aad = package.substr(0, fmt_::content_offset);
    const std::string sealed = seal_chunk(okm, aad, index, plain);
    package.replace(fmt_::content_offset + index * (fmt_::chunk_size + fmt_::tag_size), sealed.size(), sealed);
}

void resign(std::string &package, const byte_array &signer_private)
{
    package.resize(package.size() - fmt_::ed25519_signature_size);
    package += sign(package, signer_private);
}

std::string to_base64(const byte_array &bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), bytes.data(), int(bytes.size()));
    out.resize(std::size_t(n));
    return out;
}

} // namespace testpkg
