#pragma once
// The application's package keys for tests of code that opens packages with no key overrides: a
// key file made of fresh test keys, named by TACTIVA_PACKAGE_KEYS while the object lives.

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "support/package_writer.h"
#include "support/test_support.h"

class TestPackageKeys {
public:
    TestPackageKeys()
    {
        if (const char *old = std::getenv(variable))
            m_old = old;
        testsupport::write_file(m_dir / "package-keys.json",
                                R"({"recipient_private_key": ")" + testpkg::to_base64(recipient.private_key)
                                    + R"(", "trusted_signers": [")" + testpkg::to_base64(signer.public_key)
                                    + R"("]})");
        ::setenv(variable, (m_dir / "package-keys.json").c_str(), 1);
    }
    ~TestPackageKeys()
    {
        if (m_old)
            ::setenv(variable, m_old->c_str(), 1);
        else
            ::unsetenv(variable);
    }
    TestPackageKeys(const TestPackageKeys &) = delete;
    TestPackageKeys &operator=(const TestPackageKeys &) = delete;

    // Protected package data that the application accepts.
    std::string package(std::string_view plain, const testpkg::WriteOptions &options = {}) const
    {
        return testpkg::write_package(plain, recipient.public_key, signer.private_key, options);
    }
    // Well-formed package data signed by a key the application does not trust.
    std::string package_from_stranger(std::string_view plain) const
    {
        return testpkg::write_package(plain, recipient.public_key, stranger.private_key);
    }

    testpkg::KeyPair recipient = testpkg::make_x25519_key();
    testpkg::KeyPair signer = testpkg::make_ed25519_key();
    testpkg::KeyPair stranger = testpkg::make_ed25519_key();

private:
    static constexpr const char *variable = "TACTIVA_PACKAGE_KEYS";
    testsupport::TempDir m_dir;
    std::optional<std::string> m_old;
};
