#include "plugins/crypto/package_keys.h"

#include <QCoreApplication>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "plugins/crypto/package_format.h"

namespace tcv::crypto::scheme {
namespace {

// Strict standard Base64 of exactly `size` bytes.
byte_array decode_key(const nlohmann::json &value, std::size_t size, const char *what)
{
    if (!value.is_string())
        throw std::runtime_error(std::string("package key file: ") + what + " is not a text");
    const auto &text = value.get_ref<const std::string &>();
    byte_array out(text.size() / 4 * 3 + 3);
    const int decoded = text.size() % 4 == 0 && !text.empty()
                            ? EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(text.data()),
                                              static_cast<int>(text.size()))
                            : -1;
    if (decoded < 0)
        throw std::runtime_error(std::string("package key file: ") + what + " is not Base64");
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t length = static_cast<std::size_t>(decoded);
    for (auto it = text.rbegin(); it != text.rend() && *it == '=' && length > 0; ++it)
        --length;
    if (length != size)
        throw std::runtime_error(std::string("package key file: ") + what + " has the wrong length");
    out.resize(size);
    return out;
}

} // namespace

std::filesystem::path package_keys_path()
{
    if (const char *overridden = std::getenv("TACTIVA_PACKAGE_KEYS"); overridden && *overridden)
        return std::filesystem::path(overridden);
    if (QCoreApplication::instance() == nullptr)
        return {};
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "resources"
           / "package-keys.json";
}

package_keys load_package_keys(const std::filesystem::path &path)
{
    if (path.empty())
        throw std::runtime_error("no package key file");
    std::ifstream file(path, std::ios_base::binary);
    if (!file)
        throw std::runtime_error("cannot read package key file " + path.string());
    const byte_array text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

    const auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!json.is_object())
        throw std::runtime_error("package key file " + path.string() + " is not a JSON object");

    package_keys keys;
    const auto recipient = json.find("recipient_private_key");
    if (recipient == json.end())
        throw std::runtime_error("package key file: recipient_private_key is missing");
    keys.decryption.recipient_private_key =
        decode_key(*recipient, format::x25519_key_size, "recipient_private_key");

    const auto signers = json.find("trusted_signers");
    if (signers == json.end() || !signers->is_array() || signers->empty())
        throw std::runtime_error("package key file: trusted_signers must be a non-empty list");
    for (const auto &signer : *signers)
        keys.signature.trusted_signers.push_back(
            decode_key(signer, format::ed25519_key_size, "trusted_signers"));
    return keys;
}

} // namespace tcv::crypto::scheme
