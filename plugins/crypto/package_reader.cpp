#include "plugins/crypto/package_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "core/base/logging/logging.h"
#include "plugins/crypto/detail/openssl_primitives.h"
#include "plugins/crypto/package_format.h"

namespace tcv::crypto::scheme {
namespace {

using detail::bytes_view;
using digest = std::array<std::uint8_t, format::chunk_digest_size>;

std::uint16_t be16(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

std::uint64_t be64(const std::uint8_t *p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
}

bool all_zero(bytes_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Reads exactly out.size() bytes at `position`; false on a short read.
bool read_at(DataStream &stream, std::uint64_t position, std::span<std::uint8_t> out)
{
    stream.seek(position);
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t n = stream.read(out.data() + done, out.size() - done);
        if (n == 0)
            return false;
        done += n;
    }
    return true;
}

class Sha {
public:
    explicit Sha(const EVP_MD *md) : m_ctx(EVP_MD_CTX_new())
    {
        if (!m_ctx || EVP_DigestInit_ex(m_ctx, md, nullptr) != 1)
            throw std::runtime_error("cannot set up " + std::string(EVP_MD_get0_name(md)));
    }
    ~Sha() { EVP_MD_CTX_free(m_ctx); }
    Sha(const Sha &) = delete;
    Sha &operator=(const Sha &) = delete;

    void update(bytes_view bytes)
    {
        if (EVP_DigestUpdate(m_ctx, bytes.data(), bytes.size()) != 1)
            throw std::runtime_error("digest update failed");
    }
    byte_array finish()
    {
        byte_array out(EVP_MAX_MD_SIZE);
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(m_ctx, out.data(), &length) != 1)
            throw std::runtime_error("digest failed");
        out.resize(length);
        return out;
    }

private:
    EVP_MD_CTX *m_ctx;
};

digest chunk_digest(bytes_view bytes)
{
    digest out{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr) != 1
        || length != out.size())
        throw std::runtime_error("chunk digest failed");
    return out;
}

// What the setup learned from prologue and header.
struct Layout {
    std::array<std::uint8_t, format::content_offset> head{}; // prologue and header: the chunks' AAD
    std::uint64_t plain_size = 0;
    std::uint64_t chunks = 0;

    bytes_view ephemeral_key() const
    {
        return bytes_view(head).subspan(format::prologue_size + format::ephemeral_key_offset,
                                        format::x25519_key_size);
    }
    bytes_view salt() const
    {
        return bytes_view(head).subspan(format::prologue_size + format::salt_offset, format::salt_size);
    }
    std::size_t chunk_plain_size(std::uint64_t index) const
    {
        if (index + 1 < chunks)
            return format::chunk_size;
        return static_cast<std::size_t>(plain_size - index * format::chunk_size);
    }
    std::uint64_t chunk_position(std::uint64_t index) const
    {
        return format::content_offset + index * (format::chunk_size + format::tag_size);
    }
};

Layout read_layout(DataStream &stream)
{
    Layout layout;
    if (stream.length() < format::content_offset || !read_at(stream, 0, layout.head))
        throw std::runtime_error("truncated header");
    const auto *prologue = layout.head.data();
    if (!std::equal(format::identifier.begin(), format::identifier.end(), prologue))
        throw std::runtime_error("not protected package data");
    if (const auto version = be16(prologue + 6); version != format::version)
        throw std::runtime_error(fmt::format("unsupported format version {}", version));
    if (!all_zero(bytes_view(layout.head).subspan(8, format::prologue_size - 8)))
        throw std::runtime_error("reserved prologue bytes are set");

    const auto *header = prologue + format::prologue_size;
    if (const auto id = be16(header + format::cipher_id_offset);
        id != format::cipher_x25519_hkdf_sha256_aes256gcm)
        throw std::runtime_error(fmt::format("unknown cipher scheme {}", id));
    if (const auto id = be16(header + format::signature_id_offset); id != format::signature_ed25519)
        throw std::runtime_error(fmt::format("unknown signature scheme {}", id));
    if (!all_zero(bytes_view(header + format::reserved_offset, 4)))
        throw std::runtime_error("reserved header bytes are set");

    layout.plain_size = be64(header + format::plain_size_offset);
    if (layout.plain_size > format::max_plain_size)
        throw std::runtime_error("content size out of range");
    if (stream.length() != format::package_length(layout.plain_size))
        throw std::runtime_error("data length does not match its header");
    layout.chunks = format::chunk_count(layout.plain_size);
    return layout;
}

struct Keys {
    decryption_settings decryption;
    signature_settings signature;
};

Keys resolve_keys(std::optional<decryption_settings> decryption, std::optional<signature_settings> signature)
{
    Keys keys;
    if (!decryption || !signature) {
        auto loaded = load_package_keys(package_keys_path());
        keys.decryption = std::move(loaded.decryption);
        keys.signature = std::move(loaded.signature);
    }
    if (decryption)
        keys.decryption = std::move(*decryption);
    if (signature)
        keys.signature = std::move(*signature);
    if (keys.decryption.recipient_private_key.size() != format::x25519_key_size)
        throw std::runtime_error("invalid recipient key");
    if (keys.signature.trusted_signers.empty())
        throw std::runtime_error("no trusted signer");
    return keys;
}

class PackageReader final : public Reader {
public:
    PackageReader(std::unique_ptr<DataStream> stream, const Layout &layout, std::vector<digest> pins,
                  byte_array key, byte_array nonce_base)
        : m_stream(std::move(stream)), m_layout(layout), m_pins(std::move(pins)), m_key(std::move(key)),
          m_nonce_base(std::move(nonce_base))
    {
    }

    std::uint64_t plain_size() const override { return m_layout.plain_size; }

    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override
    {
        if (offset > m_layout.plain_size || out.size() > m_layout.plain_size - offset)
            return false;
        try {
            byte_array plain;
            std::size_t done = 0;
            while (done < out.size()) {
                const std::uint64_t position = offset + done;
                const std::size_t within = static_cast<std::size_t>(position % format::chunk_size);
                if (!load_chunk(position / format::chunk_size, plain)) {
                    secure_wipe(out.data(), out.size());
                    return false;
                }
                const std::size_t n = std::min(out.size() - done, plain.size() - within);
                std::memcpy(out.data() + done, plain.data() + within, n);
                done += n;
            }
            return true;
        } catch (...) {
            secure_wipe(out.data(), out.size());
            throw;
        }
    }

    // Reads chunk `index`, checks it is the one the signature covered, and decrypts it into `plain`.
    bool load_chunk(std::uint64_t index, byte_array &plain)
    {
        const std::size_t size = m_layout.chunk_plain_size(index);
        byte_array sealed(size + format::tag_size);
        if (!read_at(*m_stream, m_layout.chunk_position(index), sealed)
            || chunk_digest(sealed) != m_pins[static_cast<std::size_t>(index)])
            return false;
        std::array<std::uint8_t, format::nonce_size> nonce{};
        std::copy(m_nonce_base.begin(), m_nonce_base.end(), nonce.begin());
        for (int i = 0; i < 8; ++i)
            nonce[format::nonce_size - 1 - i] ^= static_cast<std::uint8_t>(index >> (8 * i));
        plain.resize(size);
        const std::span<const std::uint8_t, format::tag_size> tag(sealed.data() + size, format::tag_size);
        return detail::aes256gcm_open(m_key, nonce, m_layout.head, bytes_view(sealed).first(size), tag,
                                      plain.data());
    }

private:
    std::unique_ptr<DataStream> m_stream;
    Layout m_layout;
    std::vector<digest> m_pins;
    byte_array m_key;
    byte_array m_nonce_base;
};

// One streaming pass that checks the signature over everything before it and returns each chunk's pin.
std::vector<digest> verify_signature(DataStream &stream, const Layout &layout, const signature_settings &signers)
{
    std::vector<digest> pins;
    pins.reserve(static_cast<std::size_t>(layout.chunks));
    Sha sha512(EVP_sha512());
    sha512.update(layout.head);
    byte_array sealed;
    for (std::uint64_t index = 0; index < layout.chunks; ++index) {
        sealed.resize(layout.chunk_plain_size(index) + format::tag_size);
        if (!read_at(stream, layout.chunk_position(index), sealed))
            throw std::runtime_error("truncated content");
        sha512.update(sealed);
        pins.push_back(chunk_digest(sealed));
    }
    std::array<std::uint8_t, format::ed25519_signature_size> signature{};
    if (!read_at(stream, format::package_length(layout.plain_size) - signature.size(), signature))
        throw std::runtime_error("truncated signature");

    byte_array message(format::signature_context.begin(), format::signature_context.end());
    const auto content_digest = sha512.finish();
    message.insert(message.end(), content_digest.begin(), content_digest.end());
    const bool trusted = std::any_of(signers.trusted_signers.begin(), signers.trusted_signers.end(),
                                     [&](const byte_array &key) {
                                         return key.size() == format::ed25519_key_size
                                                && detail::ed25519_verify(key, message, signature);
                                     });
    if (!trusted)
        throw std::runtime_error("signature does not verify against a trusted signer");
    return pins;
}

std::unique_ptr<Reader> make_reader(std::unique_ptr<DataStream> stream, std::optional<decryption_settings> decryption,
                                    std::optional<signature_settings> signature)
{
    if (!stream)
        throw std::runtime_error("no data stream");
    const Layout layout = read_layout(*stream);
    const Keys keys = resolve_keys(std::move(decryption), std::move(signature));
    auto pins = verify_signature(*stream, layout, keys.signature);

    // Only now, with the signature checked, does any decryption happen.
    const auto &recipient = keys.decryption.recipient_private_key;
    const auto ephemeral = layout.ephemeral_key();
    const auto secret = detail::x25519_shared_secret(recipient, ephemeral);
    byte_array info(format::content_info.begin(), format::content_info.end());
    info.insert(info.end(), ephemeral.begin(), ephemeral.end());
    const auto recipient_public = detail::x25519_public_key(recipient);
    info.insert(info.end(), recipient_public.begin(), recipient_public.end());
    auto okm = detail::hkdf_sha256(secret, layout.salt(), info, format::aes_key_size + format::nonce_size);
    byte_array key(okm.begin(), okm.begin() + format::aes_key_size);
    byte_array nonce_base(okm.begin() + format::aes_key_size, okm.end());

    auto reader = std::make_unique<PackageReader>(std::move(stream), layout, std::move(pins),
                                                  std::move(key), std::move(nonce_base));
    // The content key is the same for every chunk: one authenticated chunk proves the recipient key.
    byte_array probe;
    if (!reader->load_chunk(0, probe))
        throw std::runtime_error("content does not decrypt with the recipient key");
    return reader;
}

} // namespace

std::unique_ptr<Reader> open_package_reader(std::unique_ptr<DataStream> stream,
                                            std::optional<decryption_settings> decryption,
                                            std::optional<signature_settings> signature)
{
    try {
        return make_reader(std::move(stream), std::move(decryption), std::move(signature));
    } catch (const std::exception &e) {
        logging::log(3, "Reader", __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("Setup error: %s", e.what()));
        return nullptr;
    }
}

byte_array read_all(Reader &reader)
{
    byte_array content(static_cast<std::size_t>(reader.plain_size()));
    if (!reader.read(0, content))
        return {};
    return content;
}

} // namespace tcv::crypto::scheme
