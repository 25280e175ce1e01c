#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "core/model/dom/plugin_import.h"
#include "support/log_capture.h"
#include "plugins/crypto/plugin_package_keys.h"
#include "plugins/crypto/package_format.h"

using namespace tcv;
using nlohmann::json;

namespace {

std::span<const std::uint8_t> bytes_of(const std::string &text)
{
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

// Imports the bytes, checking that they are left as they were.
std::optional<dom::Plugin> peek(const std::string &bytes, bool user_installed = true)
{
    const std::string before = bytes;
    auto plugin = dom::plugin::import_plugin(bytes_of(bytes), user_installed);
    EXPECT_EQ(bytes, before) << "the caller's bytes changed";
    return plugin;
}

class ProtectedManifest : public testing::Test {
protected:
    TestPackageKeys keys;
};

} // namespace

TEST_F(ProtectedManifest, ReadsPlainJsonOfAnyLength)
{
    const std::string shorter = R"({"UUID":"Com.Example.A"})";
    ASSERT_LT(shorter.size(), 32u);
    const std::string longer =
        R"({"UUID": "com.example.b", "Name": "B", "Icon": "icon", "Actions": [{"UUID": "com.example.b.go"}]})";

    const auto a = peek(shorter, false);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->UUID, "com.example.a");
    EXPECT_FALSE(a->user_installed);
    EXPECT_EQ(a->path, "");

    const auto b = peek(longer);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->UUID, "com.example.b");
    EXPECT_TRUE(b->user_installed);
    EXPECT_EQ(b->Icon, "icon") << "no folder: paths stay as written";
    ASSERT_EQ(b->Actions.size(), 1u);
    EXPECT_FALSE(b->Actions[0].Plugin) << "no origins are set";

    for (const char *text : {"[1, 2, 3]", R"({"Name": "No identifier"})"}) {
        SCOPED_TRACE(text);
        const auto plugin = peek(text);
        ASSERT_TRUE(plugin);
        EXPECT_EQ(plugin->UUID, "");
    }
}

TEST_F(ProtectedManifest, DecryptsAProtectedManifestWithoutTheFolderChecks)
{
    // Neither SDK version, identity nor checksums are demanded when peeking.
    const std::string bytes = keys.package(R"({"UUID": "Com.Example.Sealed", "SDKVersion": 1, "Secrets": {"a": 1}})");
    const auto plugin = peek(bytes);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->UUID, "com.example.sealed");
    EXPECT_EQ(plugin->SDKVersion, 1);
    EXPECT_FALSE(plugin->Marketplace);
    EXPECT_TRUE(plugin->secrets->value().is_null()) << "secrets are not loaded when peeking";
}

TEST_F(ProtectedManifest, FailuresGiveNothingAndOneWarning)
{
    const std::string manifest = R"({"UUID": "com.example.sealed"})";
    std::string tampered = keys.package(manifest);
    tampered[crypto::scheme::format::content_offset + 3] ^= 0x01;

    // A package whose second chunk was changed and then signed again by the trusted signer: it is
    // accepted at set-up, but its content cannot be read.
    std::string large(crypto::scheme::format::chunk_size + 100, ' ');
    large.replace(0, manifest.size(), manifest);
    std::string unreadable = keys.package(large);
    unreadable[crypto::scheme::format::content_offset + crypto::scheme::format::chunk_size
               + crypto::scheme::format::tag_size + 5] ^= 0x01;
    testpkg::resign(unreadable, keys.signer.private_key);

    struct Case {
        const char *name;
        std::string bytes;
        const char *reason;
        bool setup_error;
    };
    const Case cases[] = {
        {"empty input", "", "[json.exception.parse_error.101] parse error", false},
        {"plain text that is not JSON", "{\"UUID\": \"x\" // comment\n}", "[json.exception.parse_error", false},
        {"unknown cipher", keys.package(manifest, {.cipher_id = 9}), "Failed to setup private manifest reader", true},
        {"untrusted signer", keys.package_from_stranger(manifest), "Failed to setup private manifest reader", true},
        {"tampered content", tampered, "Failed to setup private manifest reader", true},
        {"content unreadable after set-up", unreadable, "[json.exception.parse_error.101] parse error", false},
        {"decrypted content not JSON", keys.package("{\"UUID\": "), "[json.exception.parse_error", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogScope log;
        EXPECT_FALSE(peek(c.bytes));
        const std::string text = log.text();
        EXPECT_EQ(log.count("Failed to peek plugin manifest: "), 1u) << text;
        EXPECT_EQ(log.count(std::string("Failed to peek plugin manifest: ") + c.reason), 1u) << text;
        EXPECT_EQ(log.count("Setup error: "), c.setup_error ? 1u : 0u) << text;
    }
}
