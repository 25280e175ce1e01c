#include "core/base/util/file_names.h"
#include "core/base/util/path_checks.h"
#include "core/base/util/temp_paths.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Restores the process-wide override after each test.
class TempFolder : public testing::Test {
protected:
    void TearDown() override { tcv::temp_folder_override.clear(); }
    testsupport::TempDir dir;
};

TEST_F(TempFolder, DefaultsToTheSystemTemporaryFolder)
{
    std::error_code ec;
    EXPECT_EQ(tcv::temp_folder(ec), fs::temp_directory_path());
    EXPECT_FALSE(ec);
}

TEST_F(TempFolder, OverrideIsCreated)
{
    tcv::temp_folder_override = dir / "a" / "com.orvane.tactiva";
    std::error_code ec;
    EXPECT_EQ(tcv::temp_folder(ec), tcv::temp_folder_override);
    EXPECT_FALSE(ec);
    EXPECT_TRUE(fs::is_directory(tcv::temp_folder_override));
}

TEST_F(TempFolder, UnusableOverrideReportsAnError)
{
    testsupport::write_file(dir / "file", "x");
    tcv::temp_folder_override = dir / "file" / "sub";
    std::error_code ec;
    EXPECT_EQ(tcv::temp_folder(ec), fs::path());
    EXPECT_TRUE(ec);
    EXPECT_THROW(tcv::make_temp_directory(), fs::filesystem_error);
}

TEST_F(TempFolder, MakeTempDirectoryGivesFreshFolders)
{
    tcv::temp_folder_override = dir / "tmp";
    const fs::path a = tcv::make_temp_directory();
    const fs::path b = tcv::make_temp_directory();
    EXPECT_NE(a, b);
    for (const fs::path &p : {a, b}) {
        EXPECT_TRUE(fs::is_directory(p));
        EXPECT_EQ(p.parent_path(), tcv::temp_folder_override);
    }
}

TEST(UuidString, FormAndSuffix)
{
    const std::string name = tcv::make_uuid_string(".png");
    EXPECT_EQ(name.size(), 40u);
    EXPECT_TRUE(std::regex_match(
        name, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.png")));
    EXPECT_EQ(tcv::make_uuid_string().size(), 36u);
    EXPECT_NE(tcv::make_uuid_string(), tcv::make_uuid_string());
}

TEST(PathChecks, HiddenAndResourceNames)
{
    EXPECT_TRUE(tcv::is_hidden_name("/a/.DS_Store"));
    EXPECT_TRUE(tcv::is_hidden_name(".git"));
    EXPECT_FALSE(tcv::is_hidden_name("/a/.b/c"));
    EXPECT_FALSE(tcv::is_hidden_name(""));

    EXPECT_TRUE(tcv::is_resource_path(":/"));
    EXPECT_TRUE(tcv::is_resource_path(":/images/a.png"));
    EXPECT_FALSE(tcv::is_resource_path(":"));
    EXPECT_FALSE(tcv::is_resource_path("/usr/share"));
    EXPECT_FALSE(tcv::is_resource_path(""));
}

TEST(PathChecks, FolderHasNoHiddenEntries)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "empty");
    EXPECT_TRUE(tcv::folder_has_no_hidden_entries(dir / "empty"));

    testsupport::write_file(dir / "plain" / "a.txt", "x");
    fs::create_directories(dir / "plain" / "sub" / ".hidden-below");
    EXPECT_TRUE(tcv::folder_has_no_hidden_entries(dir / "plain"));

    testsupport::write_file(dir / "plain" / ".DS_Store", "x");
    EXPECT_FALSE(tcv::folder_has_no_hidden_entries(dir / "plain"));

    auto expect_error = [](const fs::path &p, const char *text, std::errc code) {
        try {
            tcv::folder_has_no_hidden_entries(p);
            ADD_FAILURE() << "no error for " << p;
        } catch (const fs::filesystem_error &e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
            EXPECT_EQ(e.path1(), p);
            EXPECT_EQ(e.code(), std::make_error_code(code));
        }
    };
    expect_error(dir / "missing", "file not found", std::errc::no_such_file_or_directory);
    expect_error(dir / "plain" / "a.txt", "invalid entry", std::errc::not_a_directory);
}

TEST(PathChecks, StrictlyInsideComparesComponentsAsTheyAre)
{
    struct Case {
        const char *path;
        const char *folder;
        bool inside;
    };
    const Case cases[] = {
        {"/a/b", "/a/b", false},
        {"/a/b/c/d.png", "/a/b", true},
        {"/a/bc", "/a/b", false},
        {"/a/B/c", "/a/b", false},
        {"/a/b/c", "/a/b/", false}, // trailing separator: an empty last component
        {"a/b", "a", true},
        {"/a/b", "a", false},
        {"/a/b/../../etc/passwd", "/a/b", true}, // taken as it is: harmless only for relinking
    };
    for (const Case &c : cases)
        EXPECT_EQ(tcv::is_strictly_inside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(PathChecks, WriteGuardNormalisesAndRefusesParentComponents)
{
    struct Case {
        const char *path;
        const char *folder;
        bool inside;
    };
    const Case cases[] = {
        {"/s/Assets/x.png", "/s/Assets", true},
        {"/s/Assets/./x.png", "/s/Assets", true},
        {"/s//Assets/x.png", "/s/Assets/", true},
        {"/s/Assets", "/s/Assets", false},
        {"/s/Assets/.", "/s/Assets", false},
        {"/s/Assets/", "/s/Assets", false},
        {"/s/Assets/../../Documents/x", "/s/Assets", false},
        {"/s/Assets/sub/../x.png", "/s/Assets", false},
        {"/s/Assets/..", "/s/Assets", false},
        {"/s/AssetsX/y", "/s/Assets", false},
        {"", "/s/Assets", false},
        {"/s/Assets/x", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tcv::is_inside_for_write(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(PathChecks, RemovalGuardFollowsLinks)
{
    testsupport::TempDir dir;
    const fs::path assets = dir / "Assets";
    testsupport::write_file(assets / "own.png", "x");
    testsupport::write_file(dir / "Documents" / "private.txt", "secret");
    fs::create_directory_symlink(dir / "Documents", assets / "docs");
    fs::create_symlink(dir / "Documents" / "private.txt", assets / "link.txt");
    fs::create_directory_symlink(assets, dir / "assets-link");

    EXPECT_TRUE(tcv::is_inside_for_removal(assets / "own.png", assets));
    EXPECT_TRUE(tcv::is_inside_for_removal(assets / "not-there-yet.png", assets));
    // Through a link inside the folder the path leads out of it.
    EXPECT_FALSE(tcv::is_inside_for_removal(assets / "docs" / "private.txt", assets));
    EXPECT_FALSE(tcv::is_inside_for_removal(assets / "link.txt", assets));
    EXPECT_FALSE(tcv::is_inside_for_removal(assets / ".." / "Documents" / "private.txt", assets));
    // The same folder reached through a link still counts as inside.
    EXPECT_TRUE(tcv::is_inside_for_removal(dir / "assets-link" / "own.png", assets));
    EXPECT_FALSE(tcv::is_inside_for_removal(assets, assets));
    // The lexical guard alone does not see links; the removal guard must.
    EXPECT_TRUE(tcv::is_inside_for_write(assets / "docs" / "private.txt", assets));
}

TEST(PathChecks, RelativeToResolvesLinks)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "real" / "sub");
    fs::create_directory_symlink(dir / "real", dir / "alias");
    EXPECT_EQ(tcv::relative_to(dir / "alias" / "sub" / "x", dir / "real"), fs::path("sub/x"));
    EXPECT_EQ(tcv::relative_to(dir / "real" / "a" / ".." / "b", dir / "alias"), fs::path("b"));
}

TEST(FileNames, Sanitize)
{
    std::string name = " My:Profile\nName\t ";
    EXPECT_EQ(tcv::sanitize_file_name(name, '_'), "My_Profile Name");
    EXPECT_EQ(name, "My_Profile Name");

    std::string all = "a\"*/:<>?\\|b\xC3\xA9";
    EXPECT_EQ(tcv::sanitize_file_name(all, '-'), "a---------b\xC3\xA9");

    std::string with_zero("ab\0cd", 5);
    EXPECT_EQ(tcv::sanitize_file_name(with_zero, '_'), "ab");
    EXPECT_EQ(with_zero.size(), 5u);

    std::string blanks = "   ";
    EXPECT_EQ(tcv::sanitize_file_name(blanks, '_'), "");
}

TEST(FileNames, ReverseDnsIdentifiers)
{
    const char *valid[] = {"com.orvane.counter", "a.b", "com.my-company.x1", "A.B-C.d9"};
    for (const char *text : valid)
        EXPECT_TRUE(tcv::is_valid_reverse_dns_identifier(text)) << text;

    const std::string too_long = "a." + std::string(255, 'b');
    const std::string longest = "a." + std::string(254, 'b');
    EXPECT_TRUE(tcv::is_valid_reverse_dns_identifier(longest));
    const std::string invalid[] = {"",          "counter",   ".com.a",   "com.a.",    "-com.a",
                                   "com.a-",    "com..a",    "com.-a",   "com-.a",    "com--a.b",
                                   "com.a b",   "com.a_b",   "com.\xC3\xA9", too_long, "."};
    for (const std::string &text : invalid)
        EXPECT_FALSE(tcv::is_valid_reverse_dns_identifier(text)) << text;
}

} // namespace
