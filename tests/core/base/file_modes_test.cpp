#include "core/base/util/file_modes.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

TEST(FileModes, NormalizeModeOfCopiedFiles)
{
    TempDir dir;
    struct Case {
        const char *name;
        unsigned before, after;
    };
    const std::vector<Case> files{{"setuid", 04777, 0755}, {"private", 0600, 0644}, {"owner-exec", 0700, 0755},
                                  {"group-write", 0664, 0644}};
    for (const auto &f : files) {
        write_file(dir / f.name, "x");
        fs::permissions(dir / f.name, fs::perms(f.before), fs::perm_options::replace);
    }
    fs::create_directory(dir / "folder");
    fs::permissions(dir / "folder", fs::perms(01777), fs::perm_options::replace);
    // A link is left alone, and so is the file it points to.
    write_file(dir / "target", "t");
    fs::permissions(dir / "target", fs::perms(0600), fs::perm_options::replace);
    fs::create_symlink(dir / "target", dir / "link");

    for (const char *name : {"setuid", "private", "owner-exec", "group-write", "folder", "link"}) {
        std::error_code ec;
        tcv::normalize_mode(dir / name, ec);
        EXPECT_FALSE(ec) << name << ": " << ec.message();
    }
    for (const auto &f : files)
        EXPECT_EQ(static_cast<unsigned>(fs::status(dir / f.name).permissions()), f.after) << f.name;
    EXPECT_EQ(static_cast<unsigned>(fs::status(dir / "folder").permissions()), 0755u);
    EXPECT_EQ(static_cast<unsigned>(fs::status(dir / "target").permissions()), 0600u);

    std::error_code ec;
    tcv::normalize_mode(dir / "missing", ec);
    EXPECT_TRUE(ec);
}

} // namespace
