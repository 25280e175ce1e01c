#include "plugins/crypto/detail/vault_keys.h"

#include <mutex>
#include <unordered_map>

#include "plugins/crypto/detail/openssl_primitives.h"

namespace tcv::crypto::detail {
namespace {

struct KeyTable {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, byte_array> keys;
};

KeyTable &table()
{
    static KeyTable instance;
    return instance;
}

} // namespace

bool create_vault_key(std::uint64_t id)
{
    byte_array key(32);
    if (!random_bytes(key))
        return false;
    auto &t = table();
    std::lock_guard lock(t.mutex);
    t.keys[id] = std::move(key);
    return true;
}

bool vault_key(std::uint64_t id, byte_array &key)
{
    auto &t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.keys.find(id);
    if (it == t.keys.end())
        return false;
    key = it->second;
    return true;
}

void erase_vault_key(std::uint64_t id)
{
    auto &t = table();
    std::lock_guard lock(t.mutex);
    t.keys.erase(id);
}

} // namespace tcv::crypto::detail
