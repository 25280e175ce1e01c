#pragma once
// Keeps a secret encrypted in memory, so that it lies in the clear only for the moment of a read.
// The key lives in the same process: this is obfuscation against memory dumps and stray copies, not
// protection from code running in the process.

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "plugins/crypto/byte_array.h"

namespace tcv::crypto {

class memory_vault {
public:
    memory_vault();
    ~memory_vault();
    memory_vault(const memory_vault &) = delete;
    memory_vault &operator=(const memory_vault &) = delete;

    // Unique within the process; names the vault's key in the process-wide key table.
    std::uint64_t id() const noexcept { return m_id; }

    // Encrypts and keeps the bytes, replacing what was kept. Empty input keeps nothing. A failure is
    // logged and leaves the vault empty.
    void store(std::span<const std::uint8_t> bytes);
    void store(std::string_view text);

    // The kept bytes; empty when nothing is kept or decryption fails (logged).
    byte_array restore() const;
    std::string restore_string() const;
    bool has_data() const;

    // The vault is lockable, so a caller can test has_data() and restore in one step.
    void lock() const { m_mutex.lock(); }
    void unlock() const { m_mutex.unlock(); }
    bool try_lock() const { return m_mutex.try_lock(); }

private:
    friend struct memory_vault_test_access;

    const std::uint64_t m_id;
    mutable std::recursive_mutex m_mutex;
    byte_array m_sealed; // nonce, ciphertext, tag
};

} // namespace tcv::crypto
