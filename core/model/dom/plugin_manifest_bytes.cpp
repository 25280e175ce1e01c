// Looking into a package before it is installed: the plug-in record its manifest bytes describe.

#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/model/dom/plugin_import.h"
#include "core/base/logging/logging.h"
#include "plugins/crypto/package_reader.h"
#include "plugins/crypto/protected_data.h"

namespace tcv::dom::plugin {
namespace {

using nlohmann::json;

constexpr const char *peek_signature =
    "std::optional<tcv::dom::Plugin> tcv::dom::plugin::import_plugin(std::span<const std::uint8_t>, bool)";

json parse_protected(std::span<const std::uint8_t> bytes)
{
    // The reader owns its own stream over the caller's bytes; nothing is copied.
    auto reader = crypto::scheme::open_package_reader(
        std::make_unique<crypto::scheme::MemoryStream>(bytes.data(), bytes.size()));
    if (!reader)
        throw std::runtime_error("Failed to setup private manifest reader");
    // Wiped on release, on the failure paths too.
    const crypto::byte_array content = crypto::scheme::read_all(*reader);
    return json::parse(content.begin(), content.end(), nullptr, true, false);
}

} // namespace

std::optional<Plugin> import_plugin(std::span<const std::uint8_t> manifest, bool user_installed)
{
    try {
        crypto::scheme::MemoryStream probe(manifest.data(), manifest.size());
        const json value = crypto::scheme::is_protected_stream(probe)
                               ? parse_protected(manifest)
                               : json::parse(manifest.begin(), manifest.end(), nullptr, true, false);
        return pvt::plugin_from_manifest(value, {}, user_installed);
    } catch (const std::exception &e) {
        logging::log(1, "DOM", peek_signature, logging::msg_type::text, "Failed to peek plugin manifest: {}",
                     e.what());
    }
    return std::nullopt;
}

} // namespace tcv::dom::plugin
