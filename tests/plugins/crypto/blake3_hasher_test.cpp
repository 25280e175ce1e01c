#include <gtest/gtest.h>

#include <random>
#include <string>

#include "plugins/crypto/blake3_hasher.h"
#include "support/test_support.h"

using tcv::crypto::Blake3_Hasher;
using tcv::crypto::byte_array;

namespace {

std::string hex(const byte_array &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string digest_of(const std::string &data)
{
    Blake3_Hasher hasher;
    hasher.update(data.data(), data.size());
    return hex(hasher.finalize());
}

} // namespace

TEST(Blake3Hasher, MatchesTheReferenceVectors)
{
    EXPECT_EQ(digest_of(""), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
    EXPECT_EQ(digest_of("abc"), "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
    Blake3_Hasher nothing_fed;
    nothing_fed.update(nullptr, 0);
    EXPECT_EQ(nothing_fed.finalize().size(), 32u);
    EXPECT_EQ(hex(nothing_fed.finalize()), digest_of(""));
}

TEST(Blake3Hasher, ChunkedInputEqualsOneShotAndB3sum)
{
    std::mt19937 gen(42);
    std::string data(3 * 1024 * 1024 + 12345, '\0');
    for (auto &c : data)
        c = static_cast<char>(gen());

    const std::string one_shot = digest_of(data);
    Blake3_Hasher chunked;
    for (std::size_t at = 0; at < data.size(); at += 1024 * 1024)
        chunked.update(data.data() + at, std::min<std::size_t>(1024 * 1024, data.size() - at));
    EXPECT_EQ(hex(chunked.finalize()), one_shot);

    Blake3_Hasher ragged; // splits that fall inside BLAKE3's 1 KiB chunks and 64-byte blocks
    std::size_t at = 0;
    for (std::size_t step = 1; at < data.size(); step = step * 3 % 4099 + 1) {
        const std::size_t n = std::min(step, data.size() - at);
        ragged.update(data.data() + at, n);
        at += n;
    }
    EXPECT_EQ(hex(ragged.finalize()), one_shot);

    testsupport::TempDir dir;
    testsupport::write_file(dir / "data.bin", data);
    const auto b3sum = testsupport::run_python(
        "import subprocess, sys\n"
        "sys.stdout.write(subprocess.run(['b3sum', '--no-names', sys.argv[1]], capture_output=True, text=True,"
        " check=True).stdout.strip())\n",
        {(dir / "data.bin").string()});
    ASSERT_EQ(b3sum.exit_code, 0) << b3sum.err;
    EXPECT_EQ(b3sum.out, one_shot);
}
