#pragma once
// The secrets of a plug-in: a JSON object kept encrypted in a memory vault, decrypted only for
// the moment of a read.

#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace tcv::dom {

class protected_json {
public:
    // An empty holder: its value reads as null.
    protected_json();
    // Stores the compact text of a JSON object; any other value, or a failure while storing,
    // leaves the holder empty.
    explicit protected_json(const nlohmann::json &value);

    // The stored object, or null when nothing is stored; a discarded value if the stored text no
    // longer parses.
    nlohmann::json value() const;

    struct protected_json_private;

private:
    std::shared_ptr<protected_json_private> d; // shared by copies
};

// Copies of a plug-in record share one holder.
using Secrets = std::shared_ptr<protected_json>;

// A new holder made from a JSON value as the constructor above does.
Secrets make_protected_json(const nlohmann::json &value);

} // namespace tcv::dom
