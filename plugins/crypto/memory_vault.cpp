#include "plugins/crypto/memory_vault.h"

#include <array>
#include <atomic>
#include <stdexcept>

#include "core/base/logging/logging.h"
#include "plugins/crypto/detail/openssl_primitives.h"
#include "plugins/crypto/detail/vault_keys.h"

namespace tcv::crypto {
namespace {

constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;

std::uint64_t next_id()
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// The vault id as associated data: a sealed blob only opens in the vault that made it.
std::array<std::uint8_t, 8> id_bytes(std::uint64_t id)
{
    std::array<std::uint8_t, 8> out{};
    for (int i = 0; i < 8; ++i)
        out[7 - i] = static_cast<std::uint8_t>(id >> (8 * i));
    return out;
}

byte_array key_of(std::uint64_t id)
{
    byte_array key;
    if (!detail::vault_key(id, key))
        throw std::runtime_error("vault key not found");
    return key;
}

} // namespace

memory_vault::memory_vault() : m_id(next_id())
{
    // A failure here shows up, and is logged, at the first store.
    detail::create_vault_key(m_id);
}

memory_vault::~memory_vault() { detail::erase_vault_key(m_id); }

void memory_vault::store(std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    m_sealed.clear();
    if (bytes.empty())
        return;
    try {
        const auto key = key_of(m_id);
        byte_array sealed(nonce_size + bytes.size() + tag_size);
        const std::span<std::uint8_t> nonce(sealed.data(), nonce_size);
        if (!detail::random_bytes(nonce))
            throw std::runtime_error(detail::openssl_error("random generator failed"));
        const std::span<std::uint8_t, tag_size> tag(sealed.data() + nonce_size + bytes.size(), tag_size);
        if (!detail::aes256gcm_seal(key, nonce, id_bytes(m_id), bytes, sealed.data() + nonce_size, tag))
            throw std::runtime_error(detail::openssl_error("encryption failed"));
        m_sealed = std::move(sealed);
    } catch (const std::exception &e) {
        logging::log(0, "memory_vault", __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("memory encryption error: %s", e.what()));
    }
}

void memory_vault::store(std::string_view text)
{
    store(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
}

byte_array memory_vault::restore() const
{
    std::lock_guard lock(m_mutex);
    if (m_sealed.empty())
        return {};
    try {
        if (m_sealed.size() < nonce_size + tag_size)
            throw std::runtime_error("sealed data too short");
        const auto key = key_of(m_id);
        const std::size_t size = m_sealed.size() - nonce_size - tag_size;
        const detail::bytes_view sealed(m_sealed);
        byte_array plain(size);
        const std::span<const std::uint8_t, tag_size> tag(m_sealed.data() + nonce_size + size, tag_size);
        if (!detail::aes256gcm_open(key, sealed.first(nonce_size), id_bytes(m_id), sealed.subspan(nonce_size, size),
                                    tag, plain.data()))
            throw std::runtime_error(detail::openssl_error("authentication failed"));
        return plain;
    } catch (const std::exception &e) {
        logging::log(0, "memory_vault", __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("memory restoring error: %s", e.what()));
        return {};
    }
}

std::string memory_vault::restore_string() const
{
    const auto bytes = restore();
    return std::string(bytes.begin(), bytes.end());
}

bool memory_vault::has_data() const
{
    std::lock_guard lock(m_mutex);
    return !m_sealed.empty();
}

} // namespace tcv::crypto
