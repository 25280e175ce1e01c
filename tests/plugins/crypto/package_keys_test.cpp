#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/log_capture.h"
#include "support/package_writer.h"
#include "plugins/crypto/package_keys.h"
#include "plugins/crypto/package_reader.h"
#include "support/test_support.h"

using namespace tcv::crypto;
using namespace tcv::crypto::scheme;

namespace {

// Sets or clears the key file variable for one test and puts the old value back.
class KeyFileVariable {
public:
    explicit KeyFileVariable(const std::optional<std::string> &value)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~KeyFileVariable()
    {
        if (m_old)
            ::setenv(name, m_old->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    static constexpr const char *name = "TACTIVA_PACKAGE_KEYS";
    std::optional<std::string> m_old;
};

std::string key_file(const std::string &recipient, const std::string &signers)
{
    return R"({"recipient_private_key": ")" + recipient + R"(", "trusted_signers": )" + signers + "}";
}

} // namespace

TEST(PackageKeys, KeyFileLiesInTheResourcesBesideTheExecutableUnlessOverridden)
{
    {
        KeyFileVariable unset(std::nullopt);
        EXPECT_EQ(package_keys_path(),
                  std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "resources"
                      / "package-keys.json");
    }
    KeyFileVariable set(std::string("/somewhere/keys.json"));
    EXPECT_EQ(package_keys_path(), std::filesystem::path("/somewhere/keys.json"));
}

TEST(PackageKeys, ApplicationKeysFromTheKeyFileOpenPackages)
{
    const auto recipient = testpkg::make_x25519_key();
    const auto signer = testpkg::make_ed25519_key();
    const auto other = testpkg::make_ed25519_key();
    testsupport::TempDir dir;
    testsupport::write_file(dir / "package-keys.json",
                            key_file(testpkg::to_base64(recipient.private_key),
                                     "[\"" + testpkg::to_base64(other.public_key) + "\", \""
                                         + testpkg::to_base64(signer.public_key) + "\"]"));
    KeyFileVariable variable((dir / "package-keys.json").string());

    const std::string bytes = testpkg::write_package("{\"Name\": \"x\"}", recipient.public_key, signer.private_key);
    auto reader = open_package_reader(std::make_unique<MemoryStream>(bytes.data(), bytes.size()));
    ASSERT_TRUE(reader);
    const auto content = read_all(*reader);
    EXPECT_EQ(std::string(content.begin(), content.end()), "{\"Name\": \"x\"}");
}

TEST(PackageKeys, MissingOrMalformedKeyMaterialFailsTheSetUpCleanly)
{
    const auto recipient = testpkg::make_x25519_key();
    const auto signer = testpkg::make_ed25519_key();
    const std::string good_recipient = testpkg::to_base64(recipient.private_key);
    const std::string good_signers = "[\"" + testpkg::to_base64(signer.public_key) + "\"]";
    const struct {
        const char *name;
        std::optional<std::string> file; // nullopt: no file at the named path
        const char *reason;
    } cases[] = {
        {"no key file", std::nullopt, "cannot read package key file"},
        {"not JSON", "recipient_private_key=abc", "is not a JSON object"},
        {"no recipient key", R"({"trusted_signers": []})", "recipient_private_key is missing"},
        {"short recipient key", key_file("AAAA", good_signers), "recipient_private_key has the wrong length"},
        {"recipient key not Base64", key_file(std::string(44, '*'), good_signers), "recipient_private_key is not Base64"},
        {"no signers", key_file(good_recipient, "[]"), "trusted_signers must be a non-empty list"},
        {"signers not a list", key_file(good_recipient, "\"" + testpkg::to_base64(signer.public_key) + "\""),
         "trusted_signers must be a non-empty list"},
        {"signer of the wrong length", key_file(good_recipient, "[\"" + good_recipient.substr(0, 40) + "\"]"),
         "trusted_signers has the wrong length"},
    };
    const std::string bytes = testpkg::write_package("{}", recipient.public_key, signer.private_key);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        if (c.file)
            testsupport::write_file(dir / "package-keys.json", *c.file);
        KeyFileVariable variable((dir / "package-keys.json").string());

        EXPECT_THROW(load_package_keys(package_keys_path()), std::runtime_error);
        testsupport::LogScope log;
        EXPECT_EQ(open_package_reader(std::make_unique<MemoryStream>(bytes.data(), bytes.size())), nullptr);
        const auto &text = log.text();
        EXPECT_NE(text.find("Setup error: "), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(text.find(good_recipient), std::string::npos) << "key bytes never reach the log";
    }
}
