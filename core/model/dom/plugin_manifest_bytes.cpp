// Looking into a package before it is installed: the plug-in record its manifest bytes describe.

#include <memory>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/model/dom/plugin_import.h"
#include "core/base/logging/logging.h"
#include "core/base/util/bounded_json.h"
#include "plugins/crypto/package_reader.h"
#include "plugins/crypto/protected_data.h"

namespace tcv::dom::plugin {
namespace {

using nlohmann::json;

constexpr const char *peek_signature =
    "std::optional<tcv::dom::Plugin> tcv::dom::plugin::import_plugin(std::span<const std::uint8_t>, bool)";

template <typename Bytes>
std::string_view as_text(const Bytes &bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

} // namespace

namespace pvt {

bool is_protected_manifest(std::span<const std::uint8_t> bytes)
{
    crypto::scheme::MemoryStream probe(bytes.data(), bytes.size());
    return crypto::scheme::is_protected_stream(probe);
}

json parse_protected_manifest(std::span<const std::uint8_t> bytes, const std::string &name)
{
    // The reader owns its own stream over the caller's bytes; nothing is copied.
    auto reader = crypto::scheme::open_package_reader(
        std::make_unique<crypto::scheme::MemoryStream>(bytes.data(), bytes.size()));
    if (!reader)
        throw std::runtime_error("Failed to setup private manifest reader");
    // Wiped on release, on the failure paths too. The parse error says where the fault is but
    // quotes none of the decrypted text, so the log never holds any of it.
    const crypto::byte_array content = crypto::scheme::read_all(*reader);
    std::string error;
    auto value = tcv::parse_bounded_json(as_text(content), &error);
    if (!value)
        throw json::parse_error::create(101, 0, "protected manifest '" + name + "': " + error, nullptr);
    return std::move(*value);
}

} // namespace pvt

std::optional<Plugin> import_plugin(std::span<const std::uint8_t> manifest, bool user_installed)
{
    try {
        const json value = pvt::is_protected_manifest(manifest) ? pvt::parse_protected_manifest(manifest, "manifest")
                                                                : tcv::parse_bounded_json(as_text(manifest));
        return pvt::plugin_from_manifest(value, {}, user_installed);
    } catch (const std::exception &e) {
        logging::log(1, "DOM", peek_signature, logging::msg_type::text, "Failed to peek plugin manifest: {}",
                     e.what());
    }
    return std::nullopt;
}

} // namespace tcv::dom::plugin
