#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "plugins/crypto/data_stream.h"
#include "plugins/crypto/protected_data.h"
#include "support/test_support.h"
#include "test_streams.h"

using namespace tcv::crypto::scheme;

namespace {

std::string prologue(std::string_view id = "TCVPKG", std::string_view version = std::string_view("\0\1", 2))
{
    std::string out(id);
    out += version;
    out.resize(32, '\0');
    return out;
}

} // namespace

TEST(ProtectedStream, TellsProtectedDataByIdentifierAndVersion)
{
    const std::string json = R"({"UUID": "com.example.plugin", "Name": "Example"})";
    const struct {
        const char *name;
        std::string bytes;
        bool protected_data;
    } cases[] = {
        {"empty", "", false},
        {"31 bytes of a valid prologue", prologue().substr(0, 31), false},
        {"exact prologue", prologue(), true},
        {"prologue and more", prologue() + "header and content", true},
        {"other identifier", prologue("TCVPKH"), false},
        {"other version", prologue("TCVPKG", std::string_view("\0\2", 2)), false},
        {"version in the other byte order", prologue("TCVPKG", std::string_view("\1\0", 2)), false},
        {"plain JSON of 32 bytes or more", json, false},
    };
    for (const auto &c : cases) {
        MemoryStream stream(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(is_protected_stream(stream), c.protected_data) << c.name;
    }
}

TEST(ProtectedStream, ReadsOnlyThePrologueAndRestoresThePosition)
{
    const std::string bytes = prologue() + std::string(1000, 'x');
    ObservedStream stream(bytes);
    stream.seek(517);
    EXPECT_TRUE(is_protected_stream(stream));
    EXPECT_EQ(stream.position(), 517u);
    EXPECT_EQ(stream.bytes_read, 32u);

    ObservedStream short_stream("tiny");
    EXPECT_FALSE(is_protected_stream(short_stream));
    EXPECT_EQ(short_stream.bytes_read, 0u);
}

TEST(ProtectedStream, ShortReadOfThePrologueIsAnError)
{
    const std::string bytes = prologue().substr(0, 20);
    ObservedStream stream(bytes, /*claimed_length=*/40);
    stream.seek(3);
    try {
        is_protected_stream(stream);
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Invalid prologue data");
    }
    EXPECT_EQ(stream.position(), 3u);
}

TEST(ProtectedFile, OpensTheFileAndAppliesTheStreamTest)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir / "protected", prologue() + "rest");
    testsupport::write_file(dir / "plain.json", R"({"UUID": "com.example.a-plugin-with-a-long-name"})");
    testsupport::write_file(dir / "short", "TCVPKG");
    EXPECT_TRUE(is_protected_file(dir / "protected"));
    EXPECT_FALSE(is_protected_file(dir / "plain.json"));
    EXPECT_FALSE(is_protected_file(dir / "short"));
    EXPECT_THROW(is_protected_file(dir / "missing.json"), std::ios_base::failure);
}

TEST(MemoryStream, ReadsTheCallersBytesInPlace)
{
    const std::string bytes = "0123456789";
    auto stream = std::make_unique<MemoryStream>(bytes.data(), bytes.size());
    EXPECT_EQ(stream->data(), reinterpret_cast<const std::uint8_t *>(bytes.data()));
    char buffer[8] = {};
    stream->seek(6);
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 0u);
    stream->seek(100);
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 0u);
    std::unique_ptr<DataStream> owned = std::move(stream); // usable as an owned base-class stream
    EXPECT_EQ(owned->length(), 10u);
}

TEST(FileStream, ReadsSeeksAndReportsTheEndAsAShortRead)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir / "data", "abcdefghij");
    FileStream stream(dir / "data");
    EXPECT_EQ(stream.length(), 10u);
    char buffer[8] = {};
    EXPECT_EQ(stream.read(buffer, 3), 3u);
    EXPECT_EQ(stream.position(), 3u);
    stream.seek(7);
    EXPECT_EQ(stream.read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "hij");
    stream.seek(2); // reading on after the end was hit
    EXPECT_EQ(stream.read(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "cd");
}
