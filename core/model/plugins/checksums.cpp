#include "core/model/plugins/checksums.h"

#include "core/base/logging/logging.h"
#include "plugins/crypto/blake3_hasher.h"
#include "plugins/crypto/byte_array.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace tcv::plugins {

namespace {

constexpr std::size_t chunk_size = 1024 * 1024;

// A failed check; the message is the reason that goes into the log.
struct check_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string system_reason(const char *what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

bool in_alphabet(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Standard Base64 with everything outside the alphabet skipped (line breaks, blanks, padding).
// A trailing lone character carries less than a byte and is dropped.
crypto::byte_array decode_base64(const std::string &text)
{
    crypto::byte_array symbols;
    symbols.reserve(text.size() + 4);
    for (const char c : text)
        if (in_alphabet(static_cast<unsigned char>(c)))
            symbols.push_back(static_cast<std::uint8_t>(c));
    if (symbols.size() % 4 == 1)
        symbols.pop_back();
    const std::size_t padding = (4 - symbols.size() % 4) % 4;
    symbols.insert(symbols.end(), padding, '=');

    crypto::byte_array bytes(symbols.size() / 4 * 3);
    if (symbols.empty())
        return bytes;
    const int decoded = EVP_DecodeBlock(bytes.data(), symbols.data(), static_cast<int>(symbols.size()));
    if (decoded < 0)
        throw check_failure("hash mismatch");
    // EVP_DecodeBlock counts the padding as zero bytes.
    bytes.resize(static_cast<std::size_t>(decoded) - padding);
    return bytes;
}

struct file_closer {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

crypto::byte_array hash_file(const fs::path &path)
{
    // Anything but a regular file (a pipe, a device, a folder) has no fixed content to check, and
    // opening a pipe would wait for a writer.
    if (!fs::is_regular_file(path))
        throw check_failure("not a regular file");

    errno = 0;
    std::unique_ptr<std::FILE, file_closer> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw check_failure(system_reason("cannot open file", errno));

    crypto::Blake3_Hasher hasher;
    crypto::byte_array buffer(chunk_size, 0);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got > 0)
            hasher.update(buffer.data(), got);
        if (got < buffer.size()) {
            if (std::ferror(file.get()))
                throw check_failure(system_reason("cannot read file", errno));
            break;
        }
    }
    return hasher.finalize();
}

void check(const dom::FileChecksum &checksum)
{
    const fs::path path(checksum.Path);
    if (!fs::exists(path))
        throw check_failure("missing file");
    const crypto::byte_array digest = hash_file(fs::canonical(path));
    const crypto::byte_array expected = decode_base64(checksum.Hash);
    if (expected.size() != digest.size() || CRYPTO_memcmp(expected.data(), digest.data(), digest.size()) != 0)
        throw check_failure("hash mismatch");
}

} // namespace

bool verify_checksum(const dom::FileChecksum &checksum)
{
    std::string reason;
    try {
        check(checksum);
        return true;
    } catch (const std::exception &e) {
        reason = e.what();
    } catch (...) {
        reason = "unknown error";
    }
    try {
        logging::log(0, "tcv_plugins", __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("checksum error: %s - %s", reason.c_str(), checksum.Path.c_str()));
    } catch (...) {
    }
    return false;
}

} // namespace tcv::plugins
