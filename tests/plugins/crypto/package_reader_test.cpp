#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include <openssl/evp.h>

#include "support/log_capture.h"
#include "support/package_writer.h"
#include "plugins/crypto/package_format.h"
#include "plugins/crypto/package_reader.h"
#include "plugins/crypto/protected_data.h"
#include "support/test_support.h"
#include "test_streams.h"

using namespace tcv::crypto;
using namespace tcv::crypto::scheme;

namespace {

std::string random_text(std::size_t size, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    for (auto &c : out)
        c = static_cast<char>(gen());
    return out;
}

std::string as_string(const byte_array &bytes) { return std::string(bytes.begin(), bytes.end()); }

class PackageReaderTest : public testing::Test {
protected:
    testpkg::KeyPair recipient = testpkg::make_x25519_key();
    testpkg::KeyPair signer = testpkg::make_ed25519_key();

    decryption_settings decryption() const { return {recipient.private_key}; }
    signature_settings trusted() const { return {{signer.public_key}}; }

    std::string package(std::string_view plain, const testpkg::WriteOptions &options = {}) const
    {
        return testpkg::write_package(plain, recipient.public_key, signer.private_key, options);
    }

    // The bytes must outlive the reader: the memory stream does not copy them.
    std::unique_ptr<Reader> open(const std::string &bytes) const
    {
        return open_package_reader(std::make_unique<MemoryStream>(bytes.data(), bytes.size()), decryption(),
                                   trusted());
    }
};

constexpr std::size_t chunk = format::chunk_size;

} // namespace

TEST_F(PackageReaderTest, RoundTripsContentOfEverySizeAndReadsAtAnyOffset)
{
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, chunk - 1, chunk, chunk + 1, 3 * chunk + 17}) {
        SCOPED_TRACE(size);
        const std::string plain = random_text(size, unsigned(size));
        const std::string bytes = package(plain);
        EXPECT_EQ(bytes.size(), format::package_length(size));
        {
            MemoryStream probe(bytes.data(), bytes.size());
            EXPECT_TRUE(is_protected_stream(probe));
        }
        auto reader = open(bytes);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->plain_size(), size);
        EXPECT_EQ(as_string(read_all(*reader)), plain);

        std::mt19937 gen(7);
        for (int i = 0; i < 20 && size > 0; ++i) {
            const std::size_t offset = gen() % size;
            const std::size_t length = gen() % (size - offset + 1);
            byte_array part(length);
            ASSERT_TRUE(reader->read(offset, part));
            EXPECT_EQ(as_string(part), plain.substr(offset, length)) << offset << "+" << length;
        }
        byte_array past_end(2);
        EXPECT_FALSE(reader->read(size, past_end));
        byte_array nothing;
        EXPECT_TRUE(reader->read(size, nothing));
    }
}

TEST_F(PackageReaderTest, ReadsAcrossChunkBoundariesFromAFile)
{
    const std::string plain = random_text(2 * chunk + 100, 3);
    testsupport::TempDir dir;
    testsupport::write_file(dir / "manifest.json", package(plain));
    ASSERT_TRUE(is_protected_file(dir / "manifest.json"));
    auto reader = open_package_reader(std::make_unique<FileStream>(dir / "manifest.json"), decryption(), trusted());
    ASSERT_TRUE(reader);
    byte_array span(chunk + 10);
    ASSERT_TRUE(reader->read(chunk - 5, span));
    EXPECT_EQ(as_string(span), plain.substr(chunk - 5, chunk + 10));
    EXPECT_EQ(as_string(read_all(*reader)), plain);
}

TEST_F(PackageReaderTest, RejectsEveryBadHeaderSignatureOrKeyWithASetupError)
{
    const std::string plain = random_text(chunk + 500, 11);
    const auto other_recipient = testpkg::make_x25519_key();
    const auto other_signer = testpkg::make_ed25519_key();
    const std::size_t header = format::prologue_size;
    const std::size_t content = format::content_offset;

    struct Case {
        const char *name;
        std::function<std::string()> make;
        std::function<std::unique_ptr<Reader>(const std::string &)> open;
        const char *reason;
    };
    const auto with_keys = [this](const byte_array &recipient_key, const byte_array &signer_key) {
        return [recipient_key, signer_key](const std::string &bytes) {
            return open_package_reader(std::make_unique<MemoryStream>(bytes.data(), bytes.size()),
                                       decryption_settings{recipient_key}, signature_settings{{signer_key}});
        };
    };
    const auto mine = [this](const std::string &bytes) { return open(bytes); };
    const auto flipped = [&](std::size_t at) {
        return [&, at] {
            auto bytes = package(plain);
            bytes[at] ^= 0x01;
            return bytes;
        };
    };
    const auto resigned = [&](std::function<void(std::string &)> edit) {
        return [&, edit] {
            auto bytes = package(plain);
            edit(bytes);
            testpkg::resign(bytes, signer.private_key);
            return bytes;
        };
    };

    const Case cases[] = {
        {"unknown cipher scheme (signed)", resigned([&](std::string &b) { b[header + 1] = 7; }), mine,
         "unknown cipher scheme 7"},
        {"signature scheme 0, 'none'", [&] { return package(plain, {.signature_id = 0}); }, mine,
         "unknown signature scheme 0"},
        {"unknown signature scheme", [&] { return package(plain, {.signature_id = 2}); }, mine,
         "unknown signature scheme 2"},
        {"unsupported version", [&] { return package(plain, {.version = 2}); }, mine, "unsupported format version 2"},
        {"truncated header", [&] { return package(plain).substr(0, header + 40); }, mine, "truncated header"},
        {"truncated content", [&] { return package(plain).substr(0, content + 100); }, mine, "length"},
        {"one byte missing", [&] { auto b = package(plain); b.pop_back(); return b; }, mine, "length"},
        {"plain size edited", flipped(header + format::plain_size_offset + 7), mine, "length"},
        {"salt byte flipped", flipped(header + format::salt_offset), mine, "signature"},
        {"ciphertext byte flipped", flipped(content + 10), mine, "signature"},
        {"tag byte flipped", flipped(content + chunk + 3), mine, "signature"},
        {"last ciphertext byte flipped", flipped(content + chunk + 16 + 499), mine, "signature"},
        {"signature byte flipped", [&] { auto b = package(plain); b.back() ^= 0x80; return b; }, mine, "signature"},
        {"untrusted signer", [&] { return package(plain); }, with_keys(recipient.private_key, other_signer.public_key),
         "signature"},
        {"no trusted signer", [&] { return package(plain); },
         [this](const std::string &bytes) {
             return open_package_reader(std::make_unique<MemoryStream>(bytes.data(), bytes.size()), decryption(),
                                        signature_settings{});
         },
         "no trusted signer"},
        {"wrong recipient key", [&] { return package(plain); },
         with_keys(other_recipient.private_key, signer.public_key), "recipient key"},
        {"first chunk altered but signed", resigned([&](std::string &b) { b[content] ^= 0x01; }), mine,
         "recipient key"},
        {"not protected at all", [] { return std::string(200, '{'); }, mine, "not protected package data"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.make();
        testsupport::LogScope log;
        EXPECT_EQ(c.open(bytes), nullptr);
        const auto &text = log.text();
        EXPECT_NE(text.find("Setup error: "), std::string::npos) << text;
        EXPECT_NE(text.find("Reader"), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
}

TEST_F(PackageReaderTest, ContentThatFailsAfterSetupGivesNoPlaintext)
{
    // A trusted signer signed a package whose second chunk does not authenticate: set-up succeeds on
    // the first chunk, every read that touches the second fails.
    const std::string plain = random_text(chunk + 300, 5);
    std::string bytes = package(plain);
    bytes[format::content_offset + chunk + format::tag_size + 7] ^= 0x40;
    testpkg::resign(bytes, signer.private_key);
    auto reader = open(bytes);
    ASSERT_TRUE(reader);

    testsupport::LogScope log;
    EXPECT_TRUE(read_all(*reader).empty());
    byte_array first(100);
    EXPECT_TRUE(reader->read(0, first));
    EXPECT_EQ(as_string(first), plain.substr(0, 100));
    byte_array across(200, 0xEE);
    EXPECT_FALSE(reader->read(chunk - 100, across));
    EXPECT_EQ(across, byte_array(200, 0)) << "a failed read leaves nothing in the buffer";
    EXPECT_EQ(log.text().find("Setup error"), std::string::npos);
}

TEST_F(PackageReaderTest, ContentChangedOnDiskAfterVerificationIsNotReleased)
{
    // The change authenticates under the content key (anyone holding the recipient key can make
    // one), so only the reader's pin of the verified chunks refuses it.
    const std::string plain = random_text(chunk + 300, 9);
    const std::string original = package(plain);
    testsupport::TempDir dir;
    testsupport::write_file(dir / "manifest.json", original);
    auto reader = open_package_reader(std::make_unique<FileStream>(dir / "manifest.json"), decryption(), trusted());
    ASSERT_TRUE(reader);

    std::string changed = original;
    testpkg::reseal_chunk(changed, 1, std::string(300, 'A'), recipient.private_key);
    ASSERT_NE(changed, original);
    {
        std::fstream file(dir / "manifest.json", std::ios::in | std::ios::out | std::ios::binary);
        file.write(changed.data(), std::streamsize(changed.size()));
    }
    EXPECT_TRUE(read_all(*reader).empty());
    byte_array first(10);
    EXPECT_TRUE(reader->read(0, first)) << "the untouched first chunk still reads";

    // The resealed chunk really does authenticate: re-signed by the trusted signer it reads fine.
    testpkg::resign(changed, signer.private_key);
    auto fresh = open(changed);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(as_string(read_all(*fresh)), plain.substr(0, chunk) + std::string(300, 'A'));
}

TEST_F(PackageReaderTest, ReaderOwnsTheStream)
{
    const std::string bytes = package("{\"UUID\": \"com.example.owned\"}");
    bool destroyed = false;
    auto reader = open_package_reader(std::make_unique<ObservedStream>(bytes, 0, &destroyed), decryption(), trusted());
    ASSERT_TRUE(reader);
    EXPECT_FALSE(destroyed);
    reader.reset();
    EXPECT_TRUE(destroyed);

    destroyed = false;
    const std::string bad = bytes.substr(0, 50);
    testsupport::LogScope log;
    EXPECT_EQ(open_package_reader(std::make_unique<ObservedStream>(bad, 0, &destroyed), decryption(), trusted()),
              nullptr);
    EXPECT_TRUE(destroyed) << "a refused stream is released, not leaked";
}

namespace {

class ScriptedReader final : public Reader {
public:
    enum class Mode { fill, fail_after_filling, throw_error };
    explicit ScriptedReader(Mode mode) : m_mode(mode) {}
    std::uint64_t plain_size() const override { return 5; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override
    {
        EXPECT_EQ(offset, 0u);
        EXPECT_EQ(out.size(), 5u);
        for (auto b : out)
            EXPECT_EQ(b, 0) << "read_all hands over a zero-filled buffer";
        if (m_mode == Mode::throw_error)
            throw std::runtime_error("disk on fire");
        std::fill(out.begin(), out.end(), 'x');
        return m_mode == Mode::fill;
    }

private:
    Mode m_mode;
};

} // namespace

TEST(ReadAll, ReturnsTheContentOrNothingAndPassesExceptionsOn)
{
    ScriptedReader good(ScriptedReader::Mode::fill);
    EXPECT_EQ(as_string(read_all(good)), "xxxxx");
    ScriptedReader failing(ScriptedReader::Mode::fail_after_filling);
    EXPECT_TRUE(read_all(failing).empty());
    ScriptedReader throwing(ScriptedReader::Mode::throw_error);
    EXPECT_THROW(read_all(throwing), std::runtime_error);
}

TEST_F(PackageReaderTest, ReadsAPackageMadeByAnIndependentImplementation)
{
    // The layout as documented, written with Python's cryptography package.
    const char *script = R"PY(
import sys, base64, os, hashlib, struct
try:
    from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
    from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
    from cryptography.hazmat.primitives.ciphers.aead import AESGCM
    from cryptography.hazmat.primitives.kdf.hkdf import HKDF
    from cryptography.hazmat.primitives import hashes, serialization
except ImportError:
    print("SKIP"); sys.exit(0)
recipient = X25519PublicKey.from_public_bytes(base64.b64decode(sys.argv[1]))
signer = Ed25519PrivateKey.from_private_bytes(base64.b64decode(sys.argv[2]))
plain = bytes((i * 7 + 3) % 256 for i in range(70000))
raw = serialization.Encoding.Raw, serialization.PublicFormat.Raw
eph = X25519PrivateKey.generate(); eph_pub = eph.public_key().public_bytes(*raw)
salt = os.urandom(32)
head = b"TCVPKG" + struct.pack(">H", 1) + bytes(24)
head += struct.pack(">HHIQ", 1, 1, 0, len(plain)) + eph_pub + salt
okm = HKDF(hashes.SHA256(), 44, salt, b"TCVPKG v1 content key" + eph_pub + recipient.public_bytes(*raw)).derive(eph.exchange(recipient))
key, base = okm[:32], okm[32:]
out = head
for i in range(max(1, -(-len(plain) // 65536))):
    nonce = base[:4] + (int.from_bytes(base[4:], "big") ^ i).to_bytes(8, "big")
    out += AESGCM(key).encrypt(nonce, plain[i * 65536:(i + 1) * 65536], head)
out += signer.sign(b"TCVPKG v1 signature" + hashlib.sha512(out).digest())
sys.stdout.write(base64.b64encode(out).decode())
)PY";
    const auto result = testsupport::run_python(
        script, {testpkg::to_base64(recipient.public_key), testpkg::to_base64(signer.private_key)});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    if (result.out == "SKIP\n")
        GTEST_SKIP() << "python3 has no cryptography package";

    byte_array decoded(result.out.size());
    const int n = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char *>(result.out.data()),
                                  int(result.out.size()));
    ASSERT_GT(n, 0);
    std::string bytes(decoded.begin(), decoded.begin() + n);
    bytes.resize(format::package_length(70000)); // EVP_DecodeBlock counts padding as bytes
    auto reader = open(bytes);
    ASSERT_TRUE(reader);
    const auto content = read_all(*reader);
    ASSERT_EQ(content.size(), 70000u);
    for (std::size_t i = 0; i < content.size(); ++i)
        ASSERT_EQ(content[i], (i * 7 + 3) % 256) << i;
}
