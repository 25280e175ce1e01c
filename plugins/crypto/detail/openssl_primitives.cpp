#include "plugins/crypto/detail/openssl_primitives.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

namespace tcv::crypto::detail {
namespace {

struct Free {
    void operator()(EVP_PKEY *p) const noexcept { EVP_PKEY_free(p); }
    void operator()(EVP_PKEY_CTX *p) const noexcept { EVP_PKEY_CTX_free(p); }
    void operator()(EVP_CIPHER_CTX *p) const noexcept { EVP_CIPHER_CTX_free(p); }
    void operator()(EVP_MD_CTX *p) const noexcept { EVP_MD_CTX_free(p); }
    void operator()(EVP_KDF *p) const noexcept { EVP_KDF_free(p); }
    void operator()(EVP_KDF_CTX *p) const noexcept { EVP_KDF_CTX_free(p); }
};
template <typename T>
using owned = std::unique_ptr<T, Free>;

bool fits_int(std::size_t n) { return n <= static_cast<std::size_t>(INT_MAX); }

owned<EVP_PKEY> raw_private_key(int type, bytes_view key)
{
    return owned<EVP_PKEY>(EVP_PKEY_new_raw_private_key(type, nullptr, key.data(), key.size()));
}

owned<EVP_PKEY> raw_public_key(int type, bytes_view key)
{
    return owned<EVP_PKEY>(EVP_PKEY_new_raw_public_key(type, nullptr, key.data(), key.size()));
}

owned<EVP_CIPHER_CTX> gcm_context(bool encrypt, bytes_view key, bytes_view nonce, bytes_view aad)
{
    if (key.size() != 32 || nonce.size() != 12 || !fits_int(aad.size()))
        return nullptr;
    owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1
        || EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data(), encrypt) != 1)
        return nullptr;
    if (!aad.empty()
        && EVP_CipherUpdate(ctx.get(), nullptr, &length, aad.data(), static_cast<int>(aad.size())) != 1)
        return nullptr;
    return ctx;
}

} // namespace

std::string openssl_error(const char *fallback)
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return fallback;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

bool aes256gcm_seal(bytes_view key, bytes_view nonce, bytes_view aad, bytes_view plain, std::uint8_t *out,
                    std::span<std::uint8_t, 16> tag)
{
    auto ctx = gcm_context(true, key, nonce, aad);
    if (!ctx || !fits_int(plain.size()))
        return false;
    int length = 0;
    if (!plain.empty()
        && EVP_EncryptUpdate(ctx.get(), out, &length, plain.data(), static_cast<int>(plain.size())) != 1)
        return false;
    return EVP_EncryptFinal_ex(ctx.get(), out + length, &length) == 1
           && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, tag.data()) == 1;
}

bool aes256gcm_open(bytes_view key, bytes_view nonce, bytes_view aad, bytes_view cipher,
                    std::span<const std::uint8_t, 16> tag, std::uint8_t *out)
{
    auto ctx = gcm_context(false, key, nonce, aad);
    if (!ctx || !fits_int(cipher.size()))
        return false;
    int length = 0;
    bool ok = cipher.empty()
              || EVP_DecryptUpdate(ctx.get(), out, &length, cipher.data(), static_cast<int>(cipher.size())) == 1;
    ok = ok
         && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, const_cast<std::uint8_t *>(tag.data())) == 1
         && EVP_DecryptFinal_ex(ctx.get(), out + length, &length) == 1;
    if (!ok)
        secure_wipe(out, cipher.size());
    return ok;
}

byte_array x25519_public_key(bytes_view private_key)
{
    auto key = raw_private_key(EVP_PKEY_X25519, private_key);
    byte_array out(32);
    std::size_t length = out.size();
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), out.data(), &length) != 1 || length != out.size())
        throw std::runtime_error("invalid X25519 private key");
    return out;
}

byte_array x25519_shared_secret(bytes_view private_key, bytes_view peer_public_key)
{
    auto key = raw_private_key(EVP_PKEY_X25519, private_key);
    auto peer = raw_public_key(EVP_PKEY_X25519, peer_public_key);
    if (!key || !peer)
        throw std::runtime_error("invalid X25519 key");
    owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    byte_array secret(32);
    std::size_t length = secret.size();
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1
        || EVP_PKEY_derive(ctx.get(), secret.data(), &length) != 1 || length != secret.size())
        throw std::runtime_error("X25519 key agreement failed: " + openssl_error("no detail"));
    // A low-order peer key gives an all-zero secret that anyone can compute.
    if (std::all_of(secret.begin(), secret.end(), [](std::uint8_t b) { return b == 0; }))
        throw std::runtime_error("X25519 key agreement gave a degenerate secret");
    return secret;
}

byte_array hkdf_sha256(bytes_view secret, bytes_view salt, bytes_view info, std::size_t length)
{
    owned<EVP_KDF> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    owned<EVP_KDF_CTX> ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t *>(secret.data()),
                                          secret.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t *>(salt.data()),
                                          salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<std::uint8_t *>(info.data()),
                                          info.size()),
        OSSL_PARAM_construct_end(),
    };
    byte_array out(length);
    if (!ctx || EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1)
        throw std::runtime_error("HKDF-SHA256 failed: " + openssl_error("no detail"));
    return out;
}

bool ed25519_verify(bytes_view public_key, bytes_view message, bytes_view signature)
{
    auto key = raw_public_key(EVP_PKEY_ED25519, public_key);
    owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    const bool ok = key && ctx && signature.size() == 64
                    && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1
                    && EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(),
                                        message.size())
                           == 1;
    ERR_clear_error();
    return ok;
}

bool random_bytes(std::span<std::uint8_t> out)
{
    return fits_int(out.size()) && RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

} // namespace tcv::crypto::detail
