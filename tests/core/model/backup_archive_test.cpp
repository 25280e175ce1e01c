#include "core/model/dom/backup_archive.h"
#include "core/model/dom/backup_zip.h"
#include "core/base/util/temp_paths.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// The messages logged under the backup module since the last call, as "level: message".
class BackupLog {
public:
    BackupLog() { testsupport::take_logged_records(); }

    std::vector<std::string> take() const
    {
        std::vector<std::string> messages;
        for (const auto &line : testsupport::take_logged_json(spdlog::level::info))
            if (line.value("module", "") == "Backup")
                messages.push_back(line.value("level", "") + ": " + line.value("message", ""));
        return messages;
    }
};

std::string hex(const std::string &bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Every file and folder below root (links not followed): files with their content in hexadecimal,
// folders as "<dir>".
std::map<std::string, std::string> tree(const fs::path &root)
{
    std::map<std::string, std::string> items;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        items[entry.path().lexically_relative(root).generic_string()] =
            entry.is_directory() ? std::string("<dir>") : hex(read_file(entry.path()));
    return items;
}

// The members of an archive as Python's zipfile reads them: name to content in hexadecimal
// ("<dir>" for folders).
std::map<std::string, std::string> python_members(const fs::path &archive)
{
    const auto result = testsupport::run_python(R"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    print(json.dumps({i.filename: "<dir>" if i.is_dir() else z.read(i).hex() for i in z.infolist()}))
)",
                                                {archive.string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::map<std::string, std::string> members;
    if (result.exit_code != 0)
        return members;
    const json listed = json::parse(result.out);
    for (const auto &[name, content] : listed.items())
        members[name] = content.get<std::string>();
    return members;
}

// The same tree as archive member names: folders end in "/".
std::map<std::string, std::string> as_members(const std::map<std::string, std::string> &items,
                                              const std::string &prefix)
{
    std::map<std::string, std::string> members{{prefix + "/", "<dir>"}};
    for (const auto &[name, content] : items)
        members[prefix + "/" + name + (content == "<dir>" ? "/" : "")] = content;
    return members;
}

// Points the application's temporary folder at a test folder for the test's lifetime.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(temp);
        tcv::temp_folder_override = temp;
    }
    void TearDown() override { tcv::temp_folder_override.clear(); }

    bool temp_is_empty() const { return fs::is_empty(temp); }

    // A profiles folder with two profiles and a resources folder with two resources.
    void make_live_folders()
    {
        const std::string profile = "9A1B6E8E-33A5-4E0B-9E43-2D0D6C1A7F10.taProfile";
        write_file(profiles / profile / "manifest.json", R"({"Name":"Default","Version":"3.0"})");
        write_file(profiles / profile / "Profiles" / "5C4C2D0E-2F44-4E3E-8B74-0A1F4F3B3C11" / "manifest.json",
                   R"({"Controllers":[]})");
        write_file(profiles / profile / "Profiles" / "5C4C2D0E-2F44-4E3E-8B74-0A1F4F3B3C11" / "Images" /
                       "0123456789ABCDEFGHJKMNPQRSTZ.png",
                   std::string("\x89PNG\r\n\x1a\n", 8));
        write_file(profiles / "0E7C1A64-5B1D-4C55-A5D4-7D2F3B9A1E22.taProfile" / "manifest.json",
                   R"({"Name":"Second"})");
        fs::create_directories(profiles / "0E7C1A64-5B1D-4C55-A5D4-7D2F3B9A1E22.taProfile" / "Profiles");
        write_file(resources / "manifest.json", R"({"Resources":{}})");
        write_file(resources / "3f0b8a5e-7d1c-4c1e-9a52-2b7d0c4e6f13" / "sound.wav", "RIFF....WAVE");
    }

    TempDir dir;
    fs::path temp = dir / "tmp";
    fs::path profiles = dir / "live" / "ProfilesV3";
    fs::path resources = dir / "live" / "Resources";
};

TEST_F(BackupTest, BackupHoldsBothFoldersAndLeavesTheLiveOnesAsTheyWere)
{
    make_live_folders();
    // A link in the live folder is not followed out of it.
    write_file(dir / "private" / "secret.txt", "do not copy");
    fs::create_symlink(dir / "private" / "secret.txt", profiles / "secret.txt");
    fs::create_directory_symlink(dir / "private", resources / "private");
    const auto live_profiles = tree(profiles);
    const auto live_resources = tree(resources);

    BackupLog log;
    const fs::path archive = dir / "out" / "Backup 2024-05-01.tactivaProfilesBackup";
    fs::create_directories(archive.parent_path());
    ASSERT_TRUE(tcv::packaging::create_backup(profiles, resources, archive));
    EXPECT_TRUE(log.take().empty());

    auto expected = as_members(live_profiles, "Profiles");
    expected.erase("Profiles/secret.txt");
    for (const auto &member : as_members(live_resources, "Resources"))
        if (!member.first.starts_with("Resources/private"))
            expected.insert(member);
    EXPECT_EQ(python_members(archive), expected);
    EXPECT_EQ(std::system(("unzip -l '" + archive.string() + "' > /dev/null").c_str()), 0);

    EXPECT_EQ(tree(profiles), live_profiles);
    EXPECT_EQ(tree(resources), live_resources);
    EXPECT_TRUE(temp_is_empty());
    EXPECT_EQ(tree(archive.parent_path()).size(), 1u); // no partial file left beside it
}

TEST_F(BackupTest, BackupOfEmptyFoldersHasNoFileEntries)
{
    fs::create_directories(profiles);
    fs::create_directories(resources);
    const fs::path archive = dir / "empty.tactivaProfilesBackup";
    ASSERT_TRUE(tcv::packaging::create_backup(profiles, resources, archive));
    EXPECT_EQ(python_members(archive),
              (std::map<std::string, std::string>{{"Profiles/", "<dir>"}, {"Resources/", "<dir>"}}));
    EXPECT_TRUE(temp_is_empty());
}

TEST_F(BackupTest, BackupReplacesAnEarlierArchiveAtTheSamePath)
{
    make_live_folders();
    const fs::path archive = dir / "daily.tactivaProfilesBackup";
    write_file(archive, "an older backup");
    ASSERT_TRUE(tcv::packaging::create_backup(profiles, resources, archive));
    EXPECT_EQ(python_members(archive).count("Resources/manifest.json"), 1u);
}

TEST_F(BackupTest, TargetInMissingFolderIsNotOpened)
{
    make_live_folders();
    BackupLog log;
    const fs::path archive = dir / "no such folder" / "backup.tactivaProfilesBackup";
    EXPECT_FALSE(tcv::packaging::create_backup(profiles, resources, archive));
    EXPECT_EQ(log.take(), std::vector<std::string>{"error: Backup error: Failed to open archive"});
    EXPECT_FALSE(fs::exists(archive.parent_path()));
    EXPECT_TRUE(temp_is_empty());
}

TEST_F(BackupTest, SourceThatIsNotAFolderWritesNoBackup)
{
    make_live_folders();
    write_file(dir / "a file", "x");
    const fs::path archive = dir / "backup.tactivaProfilesBackup";
    const struct {
        fs::path profiles, resources;
    } cases[] = {
        {dir / "missing", resources},
        {profiles, dir / "missing"},
        {dir / "a file", resources},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profiles.string() + " | " + c.resources.string());
        BackupLog log;
        EXPECT_FALSE(tcv::packaging::create_backup(c.profiles, c.resources, archive));
        const auto messages = log.take();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].starts_with("error: Failed to clone data to tmp location for export: "))
            << messages[0];
        EXPECT_FALSE(fs::exists(archive));
        EXPECT_TRUE(temp_is_empty());
    }
}

TEST_F(BackupTest, UnusableTemporaryFolderWritesNoBackup)
{
    make_live_folders();
    write_file(dir / "blocked", "a file where the temporary folder should go");
    tcv::temp_folder_override = dir / "blocked";
    BackupLog log;
    const fs::path archive = dir / "backup.tactivaProfilesBackup";
    EXPECT_FALSE(tcv::packaging::create_backup(profiles, resources, archive));
    const auto messages = log.take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("error: Failed to clone data to tmp location for export: "));
    EXPECT_FALSE(fs::exists(archive));
}

TEST_F(BackupTest, FailedWriteKeepsWhatWasAtTheTarget)
{
    const fs::path archive = dir / "export.tactivaProfile";
    write_file(archive, "the earlier export");
    EXPECT_EQ(tcv::packaging::write_archive(dir / "missing", archive), "Failed to write data to archive");
    EXPECT_EQ(read_file(archive), "the earlier export");
    EXPECT_EQ(tree(dir.path()).size(), 2u); // the archive and the temporary folder, nothing partial

    // A folder in the archive's place is not replaced.
    write_file(dir / "source" / "file.txt", "data");
    fs::create_directory(dir / "folder-target");
    EXPECT_EQ(tcv::packaging::write_archive(dir / "source", dir / "folder-target"), "Failed to write data to archive");
    EXPECT_TRUE(fs::is_empty(dir / "folder-target"));
    EXPECT_EQ(tree(dir.path()).size(), 5u); // tmp, the archive, source with its file, the folder
}

TEST_F(BackupTest, ExtractedBackupEqualsTheFoldersItWasTakenFrom)
{
    make_live_folders();
    const fs::path archive = dir / "backup.zip";
    ASSERT_TRUE(tcv::packaging::create_backup(profiles, resources, archive));
    const fs::path target = dir / "restore";
    ASSERT_EQ(tcv::packaging::extract_archive(archive, target), std::nullopt);
    EXPECT_EQ(tree(target / "Profiles"), tree(profiles));
    EXPECT_EQ(tree(target / "Resources"), tree(resources));
}

TEST_F(BackupTest, ExtractRefusesWhatIsNotASafeArchive)
{
    write_file(dir / "not-a-zip.tactivaProfilesBackup", "PK but not really a zip file");
    const fs::path target = dir / "restore";
    EXPECT_EQ(tcv::packaging::extract_archive(dir / "not-a-zip.tactivaProfilesBackup", target),
              "Failed to open archive");
    EXPECT_EQ(tcv::packaging::extract_archive(dir / "missing.zip", target), "Failed to open archive");
    EXPECT_FALSE(fs::exists(target));

    // An entry that climbs out of the target folder fails the whole extraction.
    const fs::path evil = dir / "evil.zip";
    const auto made = testsupport::run_python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("Profiles/manifest.json", "{}")
    z.writestr("../escaped.txt", "outside")
)",
                                              {evil.string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    EXPECT_EQ(tcv::packaging::extract_archive(evil, target), "Failed to extract data from archive");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
}

} // namespace
