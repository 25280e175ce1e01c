#include "core/model/plugins/checksums.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// The messages logged under the checksum module since the last call.
class ChecksumLog {
public:
    ChecksumLog() { testsupport::take_logged_records(); }

    std::vector<std::string> take() const
    {
        std::vector<std::string> messages;
        for (const auto &line : testsupport::take_logged_json(spdlog::level::info))
            if (line.value("module", "") == "tcv_plugins") {
                EXPECT_EQ(line.value("level", ""), "error");
                messages.push_back(line.value("message", ""));
            }
        return messages;
    }
};

// The Base64 of the digest that b3sum reports for the file: an independent BLAKE3.
std::string b3sum_base64(const fs::path &file)
{
    const auto result = testsupport::run_python(R"(
import base64, subprocess, sys
digest = subprocess.run(["b3sum", "--raw", sys.argv[1]], check=True, capture_output=True).stdout
print(base64.b64encode(digest).decode(), end="")
)",
                                                {file.string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out.size(), 44u);
    return result.out;
}

std::string random_bytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(generator() & 0xff);
    return bytes;
}

tcv::dom::FileChecksum entry(const fs::path &file, std::string hash)
{
    return {file.string(), std::move(hash), true};
}

constexpr std::size_t MiB = 1024 * 1024;

TEST(PluginChecksums, DigestsMatchB3sumAcrossChunkBoundaries)
{
    TempDir dir;
    ChecksumLog log;
    const std::vector<std::size_t> sizes{0, 3, MiB - 1, MiB, MiB + 1, 3 * MiB + MiB / 2};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const fs::path file = dir / ("file-" + std::to_string(size) + ".bin");
        write_file(file, random_bytes(size, static_cast<unsigned>(size)));
        EXPECT_TRUE(tcv::plugins::verify_checksum(entry(file, b3sum_base64(file))));
    }
    EXPECT_TRUE(log.take().empty());
}

TEST(PluginChecksums, KnownDigestsAndLenientBase64)
{
    TempDir dir;
    write_file(dir / "empty", "");
    write_file(dir / "abc", "abc");
    // BLAKE3("") = af1349b9..., BLAKE3("abc") = 6437b3ac..., in standard Base64.
    const std::string empty_hash = "rxNJufX5oaagQE3qNtzJSZvLJcmtwRK3zJqTyuQfMmI=";
    const std::string abc_hash = "ZDezrDhGUTP/tjt1JzqNtUjFWEZdedsD/TWcbNW9nYU=";
    EXPECT_EQ(b3sum_base64(dir / "empty"), empty_hash);
    EXPECT_EQ(b3sum_base64(dir / "abc"), abc_hash);

    ChecksumLog log;
    EXPECT_TRUE(tcv::plugins::verify_checksum(entry(dir / "empty", empty_hash)));
    // Line breaks, blanks and missing padding are outside the alphabet and do not matter.
    EXPECT_TRUE(tcv::plugins::verify_checksum(entry(dir / "abc", "ZDezrDhGUTP/tjt1JzqN\r\ntUjFWEZdedsD/TWc\nbNW9 nYU")));
    EXPECT_TRUE(tcv::plugins::verify_checksum(entry(dir / "abc", "\tZDezrDhGUTP/tjt1JzqNtUjFWEZdedsD/TWcbNW9nYU=\n")));
    EXPECT_TRUE(log.take().empty());
}

TEST(PluginChecksums, SymbolicLinkHashesItsTarget)
{
    TempDir dir;
    write_file(dir / "real" / "plugin.js", "console.log('hi')\n");
    fs::create_directory_symlink(dir / "real", dir / "linked");
    fs::create_symlink(dir / "linked" / "plugin.js", dir / "plugin-link.js");
    const std::string hash = b3sum_base64(dir / "real" / "plugin.js");
    EXPECT_TRUE(tcv::plugins::verify_checksum(entry(dir / "plugin-link.js", hash)));
}

TEST(PluginChecksums, ChangedOrMissingFileFailsWithItsReason)
{
    TempDir dir;
    const fs::path file = dir / "bin" / "plugin";
    write_file(file, random_bytes(MiB + 17, 7));
    const std::string hash = b3sum_base64(file);

    // One byte changed after the first chunk.
    std::string changed = testsupport::read_file(file);
    changed[MiB + 5] = static_cast<char>(changed[MiB + 5] ^ 1);
    write_file(file, changed);

    ChecksumLog log;
    EXPECT_FALSE(tcv::plugins::verify_checksum(entry(file, hash)));
    EXPECT_FALSE(tcv::plugins::verify_checksum(entry(dir / "bin" / "gone", hash)));
    EXPECT_FALSE(tcv::plugins::verify_checksum(entry(fs::path(), hash)));
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    EXPECT_FALSE(tcv::plugins::verify_checksum(entry(dir / "dangling", hash)));
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "checksum error: hash mismatch - " + file.string(),
                              "checksum error: missing file - " + (dir / "bin" / "gone").string(),
                              "checksum error: missing file - ",
                              "checksum error: missing file - " + (dir / "dangling").string(),
                          }));
}

TEST(PluginChecksums, HashThatIsNotTheDigestIsAMismatch)
{
    TempDir dir;
    const fs::path file = dir / "plugin.js";
    write_file(file, "abc");
    const std::string good = "ZDezrDhGUTP/tjt1JzqNtUjFWEZdedsD/TWcbNW9nYU=";
    const std::vector<std::string> bad{
        "",                                             // nothing
        "!!!! ???? ....",                               // nothing of the alphabet
        "ZDezrDhGUTP/tjt1JzqNtUjFWEZdedsD/TWcbNW9",     // 30 bytes: too short
        "ZDezrDhGUTP/tjt1JzqNtUjFWEZdedsD/TWcbNW9nQ==", // 31 bytes
        "ZDezrDhGUTP/tjt1JzqNtUjFWEZdedsD/TWcbNW9nYUA", // 33 bytes: the digest and one more
        "ZDezrDhGUTP/tjt1JzqNtUjFWEZdedsD/TWcbNW9nYE=", // one bit of the last byte differs
        "rxNJufX5oaagQE3qNtzJSZvLJcmtwRK3zJqTyuQfMmI=", // another file's digest
        "ZDezrDhGUTP_tjt1JzqNtUjFWEZdedsD_TWcbNW9nYU=", // URL-safe letter: skipped, so short
    };
    ChecksumLog log;
    ASSERT_TRUE(tcv::plugins::verify_checksum(entry(file, good)));
    for (const std::string &hash : bad) {
        SCOPED_TRACE(hash);
        EXPECT_FALSE(tcv::plugins::verify_checksum(entry(file, hash)));
        EXPECT_EQ(log.take(), std::vector<std::string>{"checksum error: hash mismatch - " + file.string()});
    }
}

TEST(PluginChecksums, UnreadableEntriesFailWithoutBlocking)
{
    TempDir dir;
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "loop-a", dir / "loop-b");
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    const std::string hash = "rxNJufX5oaagQE3qNtzJSZvLJcmtwRK3zJqTyuQfMmI=";

    ChecksumLog log;
    // Opening a pipe for reading would wait for a writer that never comes.
    auto checked = std::async(std::launch::async, [&] {
        return std::vector<bool>{tcv::plugins::verify_checksum(entry(dir / "folder", hash)),
                                 tcv::plugins::verify_checksum(entry(dir / "pipe", hash)),
                                 tcv::plugins::verify_checksum(entry(dir / "loop-a", hash))};
    });
    ASSERT_EQ(checked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(checked.get(), (std::vector<bool>{false, false, false}));

    const auto messages = log.take();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "checksum error: not a regular file - " + (dir / "folder").string());
    EXPECT_EQ(messages[1], "checksum error: not a regular file - " + (dir / "pipe").string());
    // The file system's own text for a symbolic link loop.
    EXPECT_TRUE(messages[2].starts_with("checksum error: filesystem error: ")) << messages[2];
    EXPECT_TRUE(messages[2].ends_with(" - " + (dir / "loop-a").string())) << messages[2];
}

// Runs the check as a user whom permissions bind: root reads every file, so under root the check
// runs in a child that has given its privileges up. 0 when the check held.
int exit_code_unprivileged(const std::function<bool()> &check)
{
    if (::geteuid() != 0)
        return check() ? 0 : 1;
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return 2;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0
            || ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0)
            ::_exit(3);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 4;
    return WEXITSTATUS(status);
}

TEST(PluginChecksums, FileWithoutReadPermissionFails)
{
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    const fs::path file = dir / "plugin.js";
    write_file(file, "abc");
    fs::permissions(file, fs::perms::none);
    ChecksumLog log;
    EXPECT_EQ(exit_code_unprivileged([&] {
                  return !tcv::plugins::verify_checksum(entry(file, "ZDezrDhGUTP/tjt1JzqNtUjFWEZdedsD/TWcbNW9nYU="))
                         && log.take() == std::vector<std::string>{"checksum error: cannot open file: Permission denied - "
                                                                   + file.string()};
              }),
              0)
        << "1: the check passed or logged otherwise, above 1: no unprivileged run";
    fs::permissions(file, fs::perms::owner_all);
}

} // namespace
