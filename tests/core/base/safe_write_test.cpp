#include "core/base/util/safe_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

namespace {

fs::path with_suffix(const fs::path &p, const char *suffix)
{
    return p.native() + suffix;
}

std::string big_content()
{
    std::string text(1 << 20, '\0');
    std::mt19937 random(3);
    for (char &c : text)
        c = char(random());
    return text;
}

class SafeWrite : public testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path target = dir / "manifest.json";

    // No temporary file and no backup beside the target.
    void expect_no_leftovers()
    {
        for (const auto &entry : fs::directory_iterator(target.parent_path()))
            EXPECT_TRUE(entry.path() == target || !entry.path().filename().native().starts_with("manifest.json."))
                << entry.path();
    }
};

TEST_F(SafeWrite, CreatesANewTarget)
{
    tcv::safe_write_file(std::string("{\"a\":\0}", 7), target);
    EXPECT_EQ(read_file(target), std::string("{\"a\":\0}", 7));
    expect_no_leftovers();
}

TEST_F(SafeWrite, ReplacesAnExistingTargetAndDropsAStaleBackup)
{
    write_file(target, "old content that is longer");
    write_file(with_suffix(target, ".bak"), "stale backup");
    tcv::safe_write_file("new", target);
    EXPECT_EQ(read_file(target), "new");
    expect_no_leftovers();

    tcv::safe_write_file("", target);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(SafeWrite, MissingFolderThrowsAndLeavesNothing)
{
    target = dir / "missing" / "manifest.json";
    EXPECT_THROW(tcv::safe_write_file("x", target), std::ios_base::failure);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// A file-size limit fails the write at the first byte, as a full disk would, or half-way, after
// the first bytes reached the disk. The limit applies to the whole process, so the write runs in a
// child.
TEST_F(SafeWrite, FailingWriteKeepsThePreviousContent)
{
    const std::string previous = "previous content";
    const std::string content = big_content();
    for (const rlim_t size : {rlim_t(0), rlim_t(64 * 1024)}) {
        SCOPED_TRACE(size);
        write_file(target, previous);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of killing us
            const rlimit limit{size, size};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            int code = 1;
            try {
                tcv::safe_write_file(content, target);
            } catch (const std::ios_base::failure &) {
                code = 0;
            } catch (...) {
                code = 2;
            }
            ::_exit(code);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no failure reported, 2: wrong exception";

        EXPECT_EQ(read_file(target), previous);
        expect_no_leftovers();
    }
}

TEST_F(SafeWrite, FailingSwapKeepsThePreviousContent)
{
    write_file(target, "previous");
    // A backup name taken by a folder that cannot simply be removed.
    write_file(with_suffix(target, ".bak") / "keep", "x");

    EXPECT_THROW(tcv::safe_write_file("new", target), fs::filesystem_error);

    EXPECT_EQ(read_file(target), "previous");
    EXPECT_EQ(read_file(with_suffix(target, ".bak") / "keep"), "x");
    fs::remove_all(with_suffix(target, ".bak"));
    expect_no_leftovers();
}

TEST_F(SafeWrite, ReplaceWithBackupNeedsARegularFileSource)
{
    write_file(target, "previous");
    fs::create_directories(dir / "folder");
    EXPECT_FALSE(tcv::replace_with_backup(dir / "folder", target));
    EXPECT_FALSE(tcv::replace_with_backup(dir / "missing", target));
    EXPECT_EQ(read_file(target), "previous");
    EXPECT_TRUE(fs::is_directory(dir / "folder"));

    write_file(dir / "new", "new");
    EXPECT_TRUE(tcv::replace_with_backup(dir / "new", target));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_FALSE(fs::exists(dir / "new"));
    expect_no_leftovers();
}

TEST_F(SafeWrite, ReplaceWithBackupAcrossVolumesReplacesInOneStep)
{
    const testsupport::OtherFileSystemDir other;
    if (other.path().empty())
        GTEST_SKIP() << "no second file system";
    write_file(target, "previous");
    write_file(other.path() / "new", "new");
    EXPECT_TRUE(tcv::replace_with_backup(other.path() / "new", target));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_FALSE(fs::exists(other.path() / "new"));
    expect_no_leftovers();
}

TEST(BackupPath, AppendsBak)
{
    EXPECT_EQ(tcv::backup_path_for("/a/manifest.json"), "/a/manifest.json.bak");
    EXPECT_EQ(tcv::backup_path_for(""), ".bak");
}

TEST(ReadFile, WholeFileOrFailure)
{
    testsupport::TempDir dir;
    const std::string bytes = big_content();
    write_file(dir / "data", bytes);
    write_file(dir / "empty", "");
    EXPECT_EQ(tcv::read_file(dir / "data"), bytes);
    EXPECT_EQ(tcv::read_file(dir / "empty"), "");
    EXPECT_THROW(tcv::read_file(dir / "missing"), std::ios_base::failure);
    EXPECT_THROW(tcv::read_file(dir.path()), std::ios_base::failure);
}

// A tree with a file, a sub-folder and three links: absolute into the tree, absolute out of it,
// and relative.
void make_tree(const fs::path &root, const fs::path &outside)
{
    write_file(root / "data" / "file.txt", "inside");
    write_file(outside, "outside");
    fs::create_symlink(root / "data" / "file.txt", root / "abs-inside");
    fs::create_symlink(outside, root / "data" / "abs-outside");
    fs::create_symlink("data/file.txt", root / "relative");
}

void expect_moved_tree(const fs::path &from, const fs::path &to, const fs::path &outside)
{
    EXPECT_FALSE(fs::exists(fs::symlink_status(from)));
    EXPECT_EQ(read_file(to / "data" / "file.txt"), "inside");
    ASSERT_TRUE(fs::is_symlink(to / "abs-inside"));
    EXPECT_EQ(fs::read_symlink(to / "abs-inside"), to / "data" / "file.txt");
    EXPECT_EQ(read_file(to / "abs-inside"), "inside");
    ASSERT_TRUE(fs::is_symlink(to / "data" / "abs-outside"));
    EXPECT_EQ(fs::read_symlink(to / "data" / "abs-outside"), outside);
    ASSERT_TRUE(fs::is_symlink(to / "relative"));
    EXPECT_EQ(fs::read_symlink(to / "relative"), fs::path("data/file.txt"));
}

TEST(MovePath, RenameKeepsLinksIntoTheTreeWorking)
{
    testsupport::TempDir dir;
    make_tree(dir / "from", dir / "outside.txt");
    EXPECT_TRUE(tcv::move_path(dir / "from", dir / "moved" ));
    expect_moved_tree(dir / "from", dir / "moved", dir / "outside.txt");
}

TEST(MovePath, AcrossVolumesCopiesLinksAsLinks)
{
    const testsupport::OtherFileSystemDir other;
    if (other.path().empty())
        GTEST_SKIP() << "no second file system";
    testsupport::TempDir dir;
    make_tree(other.path() / "from", dir / "outside.txt");
    EXPECT_TRUE(tcv::move_path(other.path() / "from", dir / "to"));
    expect_moved_tree(other.path() / "from", dir / "to", dir / "outside.txt");

    std::error_code ec;
    make_tree(other.path() / "again", dir / "outside.txt");
    EXPECT_TRUE(tcv::rename_path(other.path() / "again", dir / "again", ec));
    EXPECT_FALSE(ec);
    expect_moved_tree(other.path() / "again", dir / "again", dir / "outside.txt");
}

TEST(MovePath, IntoANonEmptyFolderMergesByCopying)
{
    testsupport::TempDir dir;
    write_file(dir / "from" / "new.txt", "new");
    write_file(dir / "to" / "old.txt", "old");
    EXPECT_TRUE(tcv::move_path(dir / "from", dir / "to"));
    EXPECT_EQ(read_file(dir / "to" / "new.txt"), "new");
    EXPECT_EQ(read_file(dir / "to" / "old.txt"), "old");
    EXPECT_FALSE(fs::exists(dir / "from"));
}

TEST(MovePath, ErrorsThrowOrFillTheErrorCode)
{
    testsupport::TempDir dir;
    EXPECT_THROW(tcv::move_path(dir / "missing", dir / "to"), fs::filesystem_error);

    std::error_code ec = std::make_error_code(std::errc::io_error);
    write_file(dir / "file", "x");
    EXPECT_TRUE(tcv::rename_path(dir / "file", dir / "renamed", ec));
    EXPECT_FALSE(ec);

    EXPECT_FALSE(tcv::rename_path(dir / "missing", dir / "to", ec));
    EXPECT_TRUE(ec);
    EXPECT_FALSE(fs::exists(dir / "to"));
}

TEST(MovePath, FailedCopyKeepsTheSource)
{
    const testsupport::OtherFileSystemDir other;
    if (other.path().empty())
        GTEST_SKIP() << "no second file system";
    testsupport::TempDir dir;
    // A named pipe cannot be copied, so the copy fails after it started.
    write_file(other.path() / "from" / "a.txt", "a");
    ASSERT_EQ(::mkfifo((other.path() / "from" / "pipe").c_str(), 0600), 0);

    std::error_code ec;
    EXPECT_FALSE(tcv::rename_path(other.path() / "from", dir / "to", ec));
    EXPECT_TRUE(ec);
    EXPECT_EQ(read_file(other.path() / "from" / "a.txt"), "a");

    fs::remove_all(dir / "to");
    EXPECT_THROW(tcv::move_path(other.path() / "from", dir / "to"), fs::filesystem_error);
    EXPECT_EQ(read_file(other.path() / "from" / "a.txt"), "a");
}

class ReplaceFolder : public testing::Test {
protected:
    testsupport::TempDir dir;

    std::vector<fs::path> entries() const
    {
        std::vector<fs::path> names;
        for (const auto &e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ReplaceFolder, MissingSourceChangesNothing)
{
    write_file(dir / "dest" / "old.txt", "old");
    EXPECT_FALSE(tcv::replace_folder(dir / "missing", dir / "dest"));
    EXPECT_EQ(read_file(dir / "dest" / "old.txt"), "old");
    EXPECT_EQ(entries(), std::vector<fs::path>{"dest"});
}

TEST_F(ReplaceFolder, MissingDestinationGetsItsParents)
{
    write_file(dir / "src" / "a.txt", "a");
    EXPECT_TRUE(tcv::replace_folder(dir / "src", dir / "x" / "y" / "dest"));
    EXPECT_EQ(read_file(dir / "x" / "y" / "dest" / "a.txt"), "a");
    EXPECT_FALSE(fs::exists(dir / "src"));
}

TEST_F(ReplaceFolder, SwapLeavesNoParkedFolder)
{
    write_file(dir / "src" / "new.txt", "new");
    write_file(dir / "dest" / "old.txt", "old");
    EXPECT_TRUE(tcv::replace_folder(dir / "src", dir / "dest/"));
    EXPECT_EQ(read_file(dir / "dest" / "new.txt"), "new");
    EXPECT_FALSE(fs::exists(dir / "dest" / "old.txt"));
    EXPECT_EQ(entries(), std::vector<fs::path>{"dest"});
}

TEST_F(ReplaceFolder, FailedMovePutsTheOldFolderBack)
{
    const testsupport::OtherFileSystemDir other;
    if (other.path().empty())
        GTEST_SKIP() << "no second file system";
    write_file(other.path() / "src" / "new.txt", "new");
    ASSERT_EQ(::mkfifo((other.path() / "src" / "pipe").c_str(), 0600), 0);
    write_file(dir / "dest" / "old.txt", "old");

    EXPECT_THROW(tcv::replace_folder(other.path() / "src", dir / "dest"), fs::filesystem_error);

    EXPECT_EQ(read_file(dir / "dest" / "old.txt"), "old");
    EXPECT_FALSE(fs::exists(dir / "dest" / "new.txt"));
    EXPECT_EQ(entries(), std::vector<fs::path>{"dest"});
    EXPECT_EQ(read_file(other.path() / "src" / "new.txt"), "new");
}

} // namespace
