#include "core/base/util/zip_reader.h"
#include "core/base/util/zip_writer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <stop_token>

namespace fs = std::filesystem;
using namespace orv::zip;
using testsupport::read_file;
using testsupport::run_python;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// Runs a Python script with the given arguments and fails the test when it does not succeed.
std::string python(const std::string &script, const std::vector<std::string> &args)
{
    const auto result = run_python(script, args);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
}

// Python writes an archive from (name, kind, data) members: kind "f" a file, "d" a folder,
// "l" a symbolic link whose target is data, "s" a stored file.
void python_archive(const fs::path &archive, const std::vector<std::array<std::string, 3>> &members)
{
    std::vector<std::string> args{archive.string()};
    for (const auto &m : members)
        args.insert(args.end(), m.begin(), m.end());
    python(R"(
import sys, zipfile, stat
path, rest = sys.argv[1], sys.argv[2:]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(0, len(rest), 3):
        name, kind, data = rest[i:i + 3]
        info = zipfile.ZipInfo(name)
        info.create_system = 3
        if kind == "d":
            info.external_attr = ((stat.S_IFDIR | 0o755) << 16) | 0x10
        elif kind == "l":
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
        else:
            info.external_attr = (stat.S_IFREG | 0o644) << 16
        info.compress_type = zipfile.ZIP_STORED if kind == "s" else zipfile.ZIP_DEFLATED
        z.writestr(info, data.encode())
)",
           args);
}

std::string bytes_text(const result<std::vector<std::uint8_t>> &bytes)
{
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<error>";
}

const std::string big_text = [] {
    std::string s;
    for (int i = 0; i < 2000; ++i) // stays below the size limit of one command-line argument
        s += "line " + std::to_string(i) + " of a compressible text\n";
    return s;
}();

TEST(ZipError, TextsOfTheCodes)
{
    const std::map<int, std::string> texts{
        {0, "reader already opened"}, {1, "failed to open archive"}, {2, "read or extraction failed"},
        {3, "write operation failed"}, {4, "entry not found"}, {5, "incorrect password or encrypted archive"},
        {6, "unsupported compression method or feature"}, {7, "operation cancelled"},
        {8, "member or archive exceeds the size limit"}, {9, "unknown error"},
        {-1, "unknown error"}};
    for (const auto &[code, text] : texts)
        EXPECT_EQ(error_text(static_cast<error_code>(code)), text) << code;
}

TEST(ZipReader, ListsReadsAndExtractsAnArchiveFromPython)
{
    TempDir dir;
    const auto archive = dir / "in.zip";
    python_archive(archive, {{"folder/", "d", ""},
                             {"folder/stored.txt", "s", "stored bytes"},
                             {"folder/sub/deflated.txt", "f", big_text},
                             {"ünï/名前.txt", "f", "utf-8 name"},
                             {"win\\path.txt", "f", "backslashes"},
                             {"empty.txt", "s", ""}});
    Reader reader(archive);
    ASSERT_TRUE(reader.is_open());

    struct Expected {
        std::string name, archive_name;
        std::uint64_t size;
        bool is_directory;
    };
    const std::vector<Expected> expected{{"folder/", "folder/", 0, true},
                                         {"folder/stored.txt", "folder/stored.txt", 12, false},
                                         {"folder/sub/deflated.txt", "folder/sub/deflated.txt", big_text.size(), false},
                                         {"ünï/名前.txt", "ünï/名前.txt", 10, false},
                                         {"win/path.txt", "win\\path.txt", 11, false},
                                         {"empty.txt", "empty.txt", 0, false}};
    ASSERT_EQ(reader.entries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Entry &e = reader.entries()[i];
        EXPECT_EQ(e.name, expected[i].name);
        EXPECT_EQ(e.archive_name, expected[i].archive_name);
        EXPECT_EQ(e.size, expected[i].size) << e.name;
        EXPECT_EQ(e.is_directory, expected[i].is_directory) << e.name;
    }

    EXPECT_EQ(bytes_text(reader.read_entry("folder/sub/deflated.txt")), big_text);
    EXPECT_EQ(bytes_text(reader.read_entry("ünï/名前.txt")), "utf-8 name");
    EXPECT_EQ(bytes_text(reader.read_entry("win/path.txt")), "backslashes");
    EXPECT_EQ(bytes_text(reader.read_entry("empty.txt")), "");
    for (const std::string missing : {"win\\path.txt", "FOLDER/stored.txt", "nothing"}) {
        const auto read = reader.read_entry(missing);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, error_code::entry_not_found);
        EXPECT_EQ(read.error().subject, missing);
        EXPECT_EQ(read.error().message, "entry not found");
    }

    const auto out = dir / "out";
    ASSERT_TRUE(reader.extract_all(out));
    EXPECT_TRUE(fs::is_directory(out / "folder"));
    EXPECT_EQ(read_file(out / "folder" / "stored.txt"), "stored bytes");
    EXPECT_EQ(read_file(out / "folder" / "sub" / "deflated.txt"), big_text);
    EXPECT_EQ(read_file(out / "ünï" / "名前.txt"), "utf-8 name");
    EXPECT_EQ(read_file(out / "win" / "path.txt"), "backslashes");
    EXPECT_TRUE(fs::is_regular_file(out / "empty.txt"));
}

TEST(ZipReader, OpenFailures)
{
    TempDir dir;
    Reader missing(dir / "missing.zip");
    EXPECT_FALSE(missing.is_open());
    auto reopened = missing.open(dir / "missing.zip");
    ASSERT_FALSE(reopened);
    EXPECT_EQ(reopened.error().code, error_code::open_failed);
    // A closed reader walks nothing and finds nothing.
    EXPECT_EQ(missing.for_each_entry([](const Entry &) -> result<void> { return {}; }).error().code,
              error_code::read_failed);
    EXPECT_EQ(missing.read_entry("x").error().code, error_code::entry_not_found);

    write_file(dir / "text.zip", "this is not an archive, only some text long enough to look");
    Reader not_zip(dir / "text.zip");
    EXPECT_FALSE(not_zip.is_open());
    EXPECT_EQ(not_zip.open(dir / "text.zip").error().code, error_code::open_failed);

    python("import sys, zipfile\nzipfile.ZipFile(sys.argv[1], 'w').close()", {(dir / "empty.zip").string()});
    Reader empty(dir / "empty.zip");
    EXPECT_FALSE(empty.is_open());
    EXPECT_EQ(empty.open(dir / "empty.zip").error().code, error_code::read_failed);
    EXPECT_FALSE(empty.is_open());
}

TEST(ZipReader, OpenOnAnOpenReaderKeepsTheFirstArchive)
{
    TempDir dir;
    python_archive(dir / "a.zip", {{"a.txt", "f", "a"}});
    python_archive(dir / "b.zip", {{"b.txt", "f", "b"}});
    Reader reader(dir / "a.zip");
    const auto again = reader.open(dir / "b.zip");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, error_code::already_open);
    EXPECT_EQ(again.error().message, "reader already opened");
    ASSERT_EQ(reader.entries().size(), 1u);
    EXPECT_EQ(reader.entries()[0].name, "a.txt");
    EXPECT_TRUE(reader.close());
    EXPECT_TRUE(reader.entries().empty());
    EXPECT_TRUE(reader.open(dir / "b.zip"));
    EXPECT_EQ(reader.entries()[0].name, "b.txt");
}

TEST(ZipReader, CorruptedDataIsAReadFailure)
{
    TempDir dir;
    const auto archive = dir / "crc.zip";
    python_archive(archive, {{"a.txt", "s", "payload-payload-payload"}});
    std::string bytes = read_file(archive);
    const auto at = bytes.find("payload");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'P';
    write_file(archive, bytes);

    Reader reader(archive);
    ASSERT_TRUE(reader.is_open());
    EXPECT_EQ(reader.read_entry("a.txt").error().code, error_code::read_failed);
    const auto extracted = reader.extract_all(dir / "out");
    ASSERT_FALSE(extracted);
    EXPECT_EQ(extracted.error().code, error_code::read_failed);
    EXPECT_EQ(extracted.error().subject, "a.txt");
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(ZipReader, EncryptedMemberNeedsAPassword)
{
    TempDir dir;
    const auto archive = dir / "locked.zip";
    python_archive(archive, {{"secret.txt", "s", "not really encrypted"}});
    // Set the "encrypted" flag in the local and the central header; no password is ever given.
    python(R"(
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for signature, flag_offset in ((b"PK\x03\x04", 6), (b"PK\x01\x02", 8)):
    at = data.find(signature)
    data[at + flag_offset] |= 1
open(sys.argv[1], "wb").write(data)
)",
           {archive.string()});
    Reader reader(archive);
    ASSERT_TRUE(reader.is_open());
    const auto read = reader.read_entry("secret.txt");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, error_code::bad_password);
    EXPECT_EQ(read.error().message, "incorrect password or encrypted archive");
}

// Everything in the temporary folder apart from the archive and the extraction folder.
std::vector<std::string> strays(const TempDir &dir)
{
    std::vector<std::string> found;
    for (const auto &item : fs::recursive_directory_iterator(dir.path())) {
        const auto name = item.path().filename().string();
        if (name != "in.zip")
            found.push_back(item.path().string());
    }
    return found;
}

TEST(ZipReader, RefusesMembersThatLeaveTheTargetFolder)
{
    struct Case {
        const char *label;
        std::vector<std::array<std::string, 3>> members;
        std::string refused;
    };
    TempDir dir;
    const std::string absolute = (dir / "abs-evil.txt").string();
    const std::vector<Case> cases{
        {"parent", {{"ok.txt", "f", "fine"}, {"../evil.txt", "f", "x"}}, "../evil.txt"},
        {"nested parent", {{"ok.txt", "f", "fine"}, {"a/../../evil.txt", "f", "x"}}, "a/../../evil.txt"},
        {"backslash parent", {{"ok.txt", "f", "fine"}, {"..\\evil.txt", "f", "x"}}, "../evil.txt"},
        {"absolute", {{"ok.txt", "f", "fine"}, {absolute, "f", "x"}}, absolute},
        {"file named as the folder", {{"ok.txt", "f", "fine"}, {"sub/..", "f", "x"}}, "sub/.."},
        {"link up", {{"ok.txt", "f", "fine"}, {"up", "l", "../"}}, "up"},
        {"absolute link", {{"ok.txt", "f", "fine"}, {"etc", "l", dir.path().string()}}, "etc"},
        // Each link is inside when made; together they lead out, and a member then writes through them.
        {"link chain", {{"p", "l", "q/.."}, {"q", "l", "."}, {"p/evil.txt", "f", "x"}}, "p/evil.txt"},
        {"link chain alone", {{"p", "l", "q/.."}, {"q", "l", "."}}, "p"},
        {"write through link", {{"out", "l", "sub/../.."}, {"out/evil.txt", "f", "x"}}, "out"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        python_archive(dir / "in.zip", c.members);
        Reader reader(dir / "in.zip");
        ASSERT_TRUE(reader.is_open());
        const auto base = dir / "target";
        const auto extracted = reader.extract_all(base);
        ASSERT_FALSE(extracted);
        EXPECT_EQ(extracted.error().code, error_code::read_failed);
        EXPECT_EQ(extracted.error().subject, c.refused);
        EXPECT_NE(extracted.error().message.find("outside the target folder"), std::string::npos)
            << extracted.error().message;
        EXPECT_EQ(strays(dir), std::vector<std::string>{}); // no half-extracted folder, nothing outside
    }
}

TEST(ZipReader, ExtractsLinksThatStayInside)
{
    TempDir dir;
    python_archive(dir / "in.zip", {{"./", "d", ""},
                                    {"real/file.txt", "f", "content"},
                                    {"alias.txt", "l", "real/file.txt"},
                                    {"sub/up", "l", "../real"},
                                    {"run.sh", "f", "#!/bin/sh\n"}});
    // Mark the script executable the way a Unix archiver records it.
    python(R"(
import sys, zipfile, stat, shutil
src, dst = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(src) as a, zipfile.ZipFile(dst, "w") as b:
    for info in a.infolist():
        if info.filename == "run.sh":
            info.external_attr = (stat.S_IFREG | 0o755) << 16
        b.writestr(info, a.read(info.filename))
)",
           {(dir / "in.zip").string(), (dir / "exec.zip").string()});
    Reader reader(dir / "exec.zip");
    const auto out = dir / "out";
    ASSERT_TRUE(reader.extract_all(out));
    EXPECT_TRUE(fs::is_symlink(out / "alias.txt"));
    EXPECT_EQ(fs::read_symlink(out / "alias.txt"), "real/file.txt");
    EXPECT_EQ(read_file(out / "alias.txt"), "content");
    EXPECT_EQ(read_file(out / "sub" / "up" / "file.txt"), "content");
    EXPECT_NE(fs::status(out / "run.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST(ZipReader, FilterAndCancellation)
{
    TempDir dir;
    python_archive(dir / "in.zip", {{"a.txt", "f", "a"}, {"b.txt", "f", "b"}, {"c.txt", "f", "c"}});
    Reader reader(dir / "in.zip");

    EXPECT_TRUE(reader.extract_all(dir / "none", [](const Entry &) { return false; }));
    EXPECT_FALSE(fs::exists(dir / "none"));

    ASSERT_TRUE(reader.extract_all(dir / "some", [](const Entry &e) { return e.name != "b.txt"; }));
    EXPECT_TRUE(fs::exists(dir / "some" / "a.txt"));
    EXPECT_FALSE(fs::exists(dir / "some" / "b.txt"));
    EXPECT_TRUE(fs::exists(dir / "some" / "c.txt"));

    // A stop requested while the first member is handled takes effect before the second.
    std::stop_source stop;
    std::vector<std::string> seen;
    const auto cancelled = reader.extract_all(
        dir / "cancelled",
        [&](const Entry &e) {
            seen.push_back(e.name);
            stop.request_stop();
            return true;
        },
        stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().code, error_code::cancelled);
    EXPECT_EQ(cancelled.error().message, "operation cancelled");
    EXPECT_EQ(seen, std::vector<std::string>{"a.txt"});
    EXPECT_FALSE(fs::exists(dir / "cancelled"));

    std::vector<std::string> walked;
    const auto walk = reader.for_each_entry([&](const Entry &e) -> result<void> {
        walked.push_back(e.name);
        if (e.name == "b.txt")
            return std::unexpected(make_error(error_code::write_failed, "mine"));
        return {};
    });
    ASSERT_FALSE(walk);
    EXPECT_EQ(walk.error().subject, "mine");
    EXPECT_EQ(walked, (std::vector<std::string>{"a.txt", "b.txt"}));
}

constexpr std::uint64_t mib = 1024 * 1024;

// Python writes an archive of one deflated member holding `size` zero bytes whose headers list
// `declared` as its size (zip64 fields when it does not fit in 32 bits), however untrue.
void zero_member_archive(const fs::path &archive, const std::string &name, std::uint64_t size, std::uint64_t declared)
{
    python(R"(
import sys, zlib, struct
path, name, size, declared = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3]), int(sys.argv[4])
co = zlib.compressobj(9, zlib.DEFLATED, -15)
crc, parts, chunk = 0, [], bytes(1 << 20)
while size:
    block = chunk[:min(size, len(chunk))]
    crc = zlib.crc32(block, crc)
    parts.append(co.compress(block))
    size -= len(block)
parts.append(co.flush())
data = b"".join(parts)
zip64 = declared >= 0xFFFFFFFF
extra = struct.pack("<HHQQ", 1, 16, declared, len(data)) if zip64 else b""
usize, csize = (0xFFFFFFFF, 0xFFFFFFFF) if zip64 else (declared, len(data))
local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 45, 0, 8, 0, 0x21, crc, csize, usize, len(name), len(extra))
central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 0x031e, 45, 0, 8, 0, 0x21, crc, csize, usize,
                      len(name), len(extra), 0, 0, 0, 0o100644 << 16, 0)
local += name + extra
central += name + extra
eocd = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 1, 1, len(central), len(local) + len(data), 0)
open(path, "wb").write(local + data + central + eocd)
)",
           {archive.string(), name, std::to_string(size), std::to_string(declared)});
}

TEST(ZipReader, RefusesMembersBeyondTheSizeBound)
{
    struct Case {
        const char *label;
        std::uint64_t size, declared;
        error_code refused;
    };
    // Each archive is a few hundred KiB; what it holds would fill the disk.
    const std::vector<Case> cases{
        {"listed truly", 300 * mib, 300 * mib, error_code::too_large},
        {"listed small", 300 * mib, 1000, error_code::read_failed},
        {"listed huge", 1000, std::uint64_t{1} << 62, error_code::too_large},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        zero_member_archive(dir / "in.zip", "bomb.bin", c.size, c.declared);
        Reader reader(dir / "in.zip");
        ASSERT_TRUE(reader.is_open());
        const auto extracted = reader.extract_all(dir / "target");
        ASSERT_FALSE(extracted);
        EXPECT_EQ(extracted.error().code, c.refused);
        EXPECT_EQ(extracted.error().subject, "bomb.bin");
        EXPECT_EQ(strays(dir), std::vector<std::string>{});
        // Read into memory, the same member is refused without reserving what it lists.
        EXPECT_EQ(reader.read_entry("bomb.bin").error().code, c.refused);
    }
}

TEST(ZipReader, ReadEntryIsBoundedByTheManifestSize)
{
    TempDir dir;
    const std::uint64_t size = tcv::limits::manifest_bytes + 1;
    zero_member_archive(dir / "in.zip", "package.json", size, size);
    Reader reader(dir / "in.zip");
    EXPECT_EQ(reader.read_entry("package.json").error().code, error_code::too_large);
    const auto read = reader.read_entry("package.json", size);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), size);
}

TEST(ZipReader, ExtractionStopsAtTheBounds)
{
    struct Case {
        const char *label;
        Limits limits;
        std::string only;    // the one member extracted; empty: all
        std::string refused; // empty: the extraction succeeds
    };
    // Four members of one MiB each.
    const std::vector<Case> cases{
        {"exactly at both bounds", {mib, 4 * mib}, "", ""},
        {"member over its bound", {mib - 1, 4 * mib}, "", "m0"},
        {"sum over the total", {mib, 3 * mib - 1}, "", "m2"},
        {"members left out do not count", {mib, mib}, "m3", ""},
    };
    TempDir dir;
    python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(4):
        z.writestr("m%d" % i, bytes(1 << 20))
)",
           {(dir / "in.zip").string()});
    Reader reader(dir / "in.zip");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const auto extracted = reader.extract_all(
            dir / "target", [&](const Entry &e) { return c.only.empty() || e.name == c.only; }, {}, c.limits);
        if (c.refused.empty()) {
            ASSERT_TRUE(extracted) << extracted.error().message;
            EXPECT_EQ(fs::file_size(dir / "target" / "m3"), mib);
            fs::remove_all(dir / "target");
            continue;
        }
        ASSERT_FALSE(extracted);
        EXPECT_EQ(extracted.error().code, error_code::too_large);
        EXPECT_EQ(extracted.error().subject, c.refused);
        EXPECT_EQ(strays(dir), std::vector<std::string>{});
    }
}

TEST(ZipReader, RefusesTwoMembersOnOnePath)
{
    struct Case {
        std::vector<std::array<std::string, 3>> members;
        std::string refused; // empty: the archive opens
    };
    const std::vector<Case> cases{
        {{{"a", "f", "1"}, {"a", "f", "2"}}, "a"},
        {{{"./a", "f", "1"}, {"a", "f", "2"}}, "a"},
        {{{"d/x", "f", "1"}, {"d/./x", "f", "2"}}, "d/./x"},
        {{{"a", "f", "1"}, {"a/", "d", ""}}, "a/"},
        {{{"a/", "d", ""}, {"a\\", "d", ""}}, "a/"},
        {{{"a", "f", "1"}, {"A", "f", "2"}, {"a/b", "f", "3"}, {"ab", "f", "4"}}, ""},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.members[1][0]);
        python_archive(dir / "in.zip", c.members);
        Reader reader(dir / "missing.zip");
        const auto opened = reader.open(dir / "in.zip");
        EXPECT_EQ(opened.has_value(), c.refused.empty());
        EXPECT_EQ(reader.is_open(), c.refused.empty());
        if (!opened) {
            EXPECT_EQ(opened.error().code, error_code::open_failed);
            EXPECT_EQ(opened.error().subject, c.refused);
            EXPECT_TRUE(reader.entries().empty());
        }
    }
}

TEST(ZipReader, ExtractedModesAreNormalized)
{
    TempDir dir;
    // Member names are the mode the archive records; "none" records no Unix mode at all.
    const std::map<std::string, unsigned> expected{
        {"f0644", 0644}, {"f0600", 0644}, {"f0666", 0644}, {"f0777", 0755}, {"f0100", 0755},
        {"f0001", 0755}, {"f4755", 0755}, {"f2755", 0755}, {"f6777", 0755}, {"f1644", 0644},
        {"f0000", 0644}, {"none", 0644},  {"d0777/", 0755}, {"d0700/", 0755}, {"d1777/", 0755},
    };
    std::vector<std::string> args{(dir / "in.zip").string()};
    for (const auto &[name, mode] : expected)
        args.push_back(name);
    python(R"(
import sys, zipfile, stat
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for name in sys.argv[2:]:
        info = zipfile.ZipInfo(name)
        if name != "none":
            info.create_system = 3
            kind = stat.S_IFDIR if name.endswith("/") else stat.S_IFREG
            info.external_attr = (kind | int(name[1:5], 8)) << 16
        else:
            info.create_system = 0
        z.writestr(info, b"" if name.endswith("/") else b"x")
)",
           args);
    Reader reader(dir / "in.zip");
    ASSERT_TRUE(reader.extract_all(dir / "out"));
    for (const auto &[name, mode] : expected) {
        const auto perms = fs::status(dir / "out" / name).permissions();
        EXPECT_EQ(static_cast<unsigned>(perms), mode) << name;
    }
}

// A small tree with a nested folder, a UTF-8 name, an executable file and a symbolic link.
fs::path make_tree(const TempDir &dir)
{
    const auto src = dir / "src";
    write_file(src / "a.txt", "alpha");
    write_file(src / "sub" / "big.txt", big_text);
    write_file(src / "sub" / "deeper" / "c.bin", std::string("\0\1\2", 3));
    write_file(src / "ünï" / "名前.txt", "utf-8");
    write_file(src / "tool.sh", "#!/bin/sh\n");
    fs::permissions(src / "tool.sh", fs::perms(0755));
    fs::create_symlink(src / "a.txt", src / "link.txt");
    fs::create_directory_symlink(dir.path(), src / "loop");
    return src;
}

// Python's view of an archive: one line per member with its name and method, and whether its
// content and Unix mode equal those of the file it came from below src.
std::string python_listing(const fs::path &archive, const fs::path &src)
{
    return python(R"(
import sys, os, zipfile
archive, src = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive) as z:
    assert z.testzip() is None
    for i in sorted(z.infolist(), key=lambda i: i.filename):
        path = os.path.join(src, i.filename)
        same = (i.external_attr >> 16) == os.stat(path).st_mode
        if not i.is_dir():
            same = same and z.read(i) == open(path, "rb").read()
        print(i.filename, i.compress_type, "same" if same else "DIFFERENT")
)",
                  {archive.string(), src.string()});
}

TEST(ZipWriter, ArchivesAreReadByPython)
{
    TempDir dir;
    const auto src = make_tree(dir);
    for (const auto &[compression, method] : {std::pair{1, "0"}, {0, "8"}, {2, "8"}, {4, "8"}}) {
        SCOPED_TRACE(compression);
        const auto archive = dir / ("out" + std::to_string(compression) + ".zip");
        Writer writer(archive, compression, false);
        ASSERT_TRUE(writer.is_open());
        ASSERT_TRUE(writer.add(src, src));
        ASSERT_TRUE(writer.close());

        // No member for the base itself, none for the links, folders before their contents.
        const std::string m = method;
        EXPECT_EQ(python_listing(archive, src), "a.txt " + m + " same\n"
                                                "sub/ 0 same\n"
                                                "sub/big.txt " + m + " same\n"
                                                "sub/deeper/ 0 same\n"
                                                "sub/deeper/c.bin " + m + " same\n"
                                                "tool.sh " + m + " same\n"
                                                "ünï/ 0 same\n"
                                                "ünï/名前.txt " + m + " same\n");
    }
}

TEST(ZipWriter, RoundTripThroughOurReader)
{
    TempDir dir;
    const auto src = make_tree(dir);
    const auto archive = dir / "round.zip";
    {
        Writer writer(archive, 3, false);
        ASSERT_TRUE(writer.add(src / "sub", src)); // the source folder itself is a member
    } // the destructor writes the archive
    Reader reader(archive);
    ASSERT_TRUE(reader.is_open());
    std::vector<std::string> names;
    for (const auto &e : reader.entries())
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"sub/", "sub/big.txt", "sub/deeper/", "sub/deeper/c.bin"}));
    ASSERT_TRUE(reader.extract_all(dir / "back"));
    EXPECT_EQ(read_file(dir / "back" / "sub" / "big.txt"), big_text);
    EXPECT_EQ(read_file(dir / "back" / "sub" / "deeper" / "c.bin"), std::string("\0\1\2", 3));
}

TEST(ZipWriter, FilterSkipsFoldersAndChoosesCompression)
{
    TempDir dir;
    const auto src = make_tree(dir);
    const auto archive = dir / "filtered.zip";
    Writer writer(archive, 0, false);
    std::vector<std::string> offered;
    const auto added = writer.add(src, src, [&](const fs::directory_entry &item, int &compression) {
        offered.push_back(item.path().filename().string());
        EXPECT_EQ(compression, 0); // starts at the writer's default
        if (item.path().filename() == "sub")
            return false;
        if (item.path().extension() == ".sh")
            compression = 1;
        return true;
    });
    ASSERT_TRUE(added);
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "big.txt"), 0); // nothing below a skipped folder
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "link.txt"), 0); // links are never offered
    EXPECT_EQ(python_listing(archive, src), "a.txt 8 same\n"
                                            "tool.sh 0 same\n"
                                            "ünï/ 0 same\n"
                                            "ünï/名前.txt 8 same\n");
}

TEST(ZipWriter, PathErrors)
{
    TempDir dir;
    const auto src = make_tree(dir);
    Writer writer(dir / "errors.zip", 0, false);
    struct Case {
        fs::path source, base;
        std::string subject, message;
    };
    fs::create_directory_symlink(src, dir / "src-link");
    const std::vector<Case> cases{
        {"relative/sub", "relative", "relative/sub", "source path is not absolute"},
        {dir / "elsewhere", src, (dir / "elsewhere").string(), "source path is not inside base path"},
        {src / ".." / "src-link", src, (src / ".." / "src-link").string(), "source path is not inside base path"},
        {dir / "src-link" / "sub", dir / "src-link", (dir / "src-link").string(), "base path is a symlink"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source.string());
        const auto added = writer.add(c.source, c.base);
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error().code, error_code::write_failed);
        EXPECT_EQ(added.error().subject, c.subject);
        EXPECT_EQ(added.error().message, c.message);
    }

    // A file given as the folder to walk: the listing fails with the system's text.
    const auto listed = writer.add(src / "a.txt", src / "a.txt");
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().code, error_code::write_failed);
    EXPECT_EQ(listed.error().subject, (src / "a.txt").string());
    EXPECT_EQ(listed.error().message, std::make_error_code(std::errc::not_a_directory).message());

    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(writer.add(src, src, {}, stop.get_token()).error().code, error_code::cancelled);
    EXPECT_EQ(writer.open(dir / "other.zip", false).error().code, error_code::already_open);
}

TEST(ZipWriter, BaseWithTrailingSeparator)
{
    TempDir dir;
    const auto src = make_tree(dir);
    const auto archive = dir / "slash.zip";
    Writer writer(archive, 0, false);
    ASSERT_TRUE(writer.add(src / "sub" / "deeper" / "", src / ""));
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(python_listing(archive, src), "sub/deeper/ 0 same\n"
                                            "sub/deeper/c.bin 8 same\n");
}

TEST(ZipWriter, ClosedWriterAndEmptyArchive)
{
    TempDir dir;
    write_file(dir / "text.zip", "not an archive at all, but long enough to be looked at");
    Writer broken(dir / "text.zip", 0, true);
    EXPECT_FALSE(broken.is_open());
    const auto added = broken.add(dir.path(), dir.path());
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().code, error_code::open_failed);
    EXPECT_EQ(added.error().message, "archive is not open");

    fs::create_directory(dir / "empty");
    {
        Writer writer(dir / "empty.zip", 0, false);
        ASSERT_TRUE(writer.add(dir / "empty", dir / "empty"));
    }
    EXPECT_EQ(python("import sys, zipfile\nprint(len(zipfile.ZipFile(sys.argv[1]).infolist()))",
                     {(dir / "empty.zip").string()}),
              "0\n");
}

TEST(ZipWriter, AppendKeepsExistingMembers)
{
    TempDir dir;
    write_file(dir / "one" / "first.txt", "1");
    write_file(dir / "two" / "second.txt", "2");
    const auto archive = dir / "append.zip";
    {
        Writer writer(archive, 0, false);
        ASSERT_TRUE(writer.add(dir / "one", dir / "one"));
    }
    {
        Writer writer(archive, 0, true);
        ASSERT_TRUE(writer.add(dir / "two", dir / "two"));
    }
    Reader reader(archive);
    EXPECT_EQ(bytes_text(reader.read_entry("first.txt")), "1");
    EXPECT_EQ(bytes_text(reader.read_entry("second.txt")), "2");
}

} // namespace
