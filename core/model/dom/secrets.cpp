#include "core/model/dom/secrets.h"

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "plugins/crypto/memory_vault.h"

namespace tcv::dom {

struct protected_json::protected_json_private {
    std::shared_ptr<crypto::memory_vault> vault = std::make_shared<crypto::memory_vault>();
};

protected_json::protected_json() : d(std::make_shared<protected_json_private>()) {}

protected_json::protected_json(const nlohmann::json &value) : protected_json()
{
    if (!value.is_object())
        return;
    try {
        std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        d->vault->store(text);
        crypto::secure_wipe(text.data(), text.size());
    } catch (const std::exception &) {
        // The holder stays empty: a secrets object that cannot be written is not kept at all.
    }
}

nlohmann::json protected_json::value() const
{
    std::lock_guard lock(*d->vault);
    if (!d->vault->has_data())
        return nullptr;
    const crypto::byte_array text = d->vault->restore();
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

Secrets make_protected_json(const nlohmann::json &value)
{
    return std::make_shared<protected_json>(value);
}

} // namespace tcv::dom
