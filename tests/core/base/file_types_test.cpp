#include <filesystem>

#include <gtest/gtest.h>

#include "core/base/util/file_types.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

TEST(FileTypes, ExtensionComparesIgnoringAsciiCase)
{
    const struct {
        const char *path, *extension;
        bool match;
    } cases[] = {
        {"archive.tar.gz", ".gz", true},
        {"archive.tar.gz", ".tar.gz", false},
        {"Song.MP3", ".mp3", true},
        {"song.mp3", ".MP3", true},
        {"noextension", "", true},
        {"noextension", ".", false},
        {".hidden", "", true},
        {".hidden", ".hidden", false},
        {"dir.d/file", "", true},
        {"trailing.", ".", true},
        {"caf\xc3\xa9.\xc3\x89X", ".\xc3\xa9x", false},
        {"caf\xc3\xa9.\xc3\x89X", ".\xc3\x89x", true},
        {"x.png", ".pn", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tcv::has_extension(c.path, c.extension), c.match) << c.path << " " << c.extension;
}

TEST(FileTypes, ExtensionListsKeepTheirOrder)
{
    EXPECT_EQ(tcv::audio_extensions(),
              (std::vector<std::string>{".mp3", ".wav", ".m4a", ".m4b", ".m4p", ".mov", ".mp4", ".aiff",
                                        ".caf", ".flac", ".tactivaAudio"}));
    const auto still = tcv::image_extensions(false);
    const auto animated = tcv::image_extensions(true);
    EXPECT_EQ(still.size(), 10u);
    ASSERT_EQ(animated.size(), 11u);
    EXPECT_EQ(animated.back(), ".gif");
    EXPECT_TRUE(std::equal(still.begin(), still.end(), animated.begin()));
    EXPECT_EQ(std::count(still.begin(), still.end(), ".tiff"), 1);
    EXPECT_EQ(std::count(still.begin(), still.end(), ".tif"), 0);
}

TEST(FileTypes, KindsOfExistingFiles)
{
    testsupport::TempDir dir;
    for (const char *name : {"Song.MP3", "take.tactivaaudio", "run.PY", "notes.txt", "Go.tactivaAction"})
        testsupport::write_file(dir / name, "x");
    fs::create_directory(dir / "Package.tactivaAction");
    const auto path = [&](const char *name) { return (dir / name).string(); };

    EXPECT_TRUE(tcv::is_audio_file(path("Song.MP3")));
    EXPECT_TRUE(tcv::is_audio_file(path("take.tactivaaudio")));
    EXPECT_FALSE(tcv::is_audio_file(path("song.mp3"))) << "missing";
    EXPECT_FALSE(tcv::is_audio_file(path("notes.txt")));
    EXPECT_TRUE(tcv::is_audio_file(path("Song.MP3") + std::string("\0.txt", 5))) << "cut at the zero byte";

    EXPECT_TRUE(tcv::is_script_file(path("run.PY")));
    EXPECT_FALSE(tcv::is_script_file(path("Song.MP3")));
    EXPECT_FALSE(tcv::is_script_file(path("missing.sh")));

    EXPECT_TRUE(tcv::is_action_file(path("Go.tactivaAction")));
    EXPECT_TRUE(tcv::is_action_file(path("Package.tactivaAction")));
    EXPECT_FALSE(tcv::is_action_file(path("Other.tactivaAction")));
    EXPECT_TRUE(tcv::exists_with_extension(path("notes.txt"), ".TXT"));
    EXPECT_FALSE(tcv::exists_with_extension(path("notes.txt"), ".md"));
    EXPECT_FALSE(tcv::exists_with_extension("", ""));
}

TEST(FileTypes, ApplicationsAndPlainFolders)
{
    testsupport::TempDir dir;
    const auto path = [&](const char *name) { return (dir / name).string(); };
    fs::create_directory(dir / "Editor.APP");
    fs::create_directory(dir / "Photos");
    fs::create_symlink(dir / "Editor.APP", dir / "Link.app");
    for (const char *name : {"tool", "tool.sh", "data"})
        testsupport::write_file(dir / name, "#!/bin/sh\n");
    const auto executable = fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(dir / "tool", executable);
    fs::permissions(dir / "tool.sh", executable);

    const struct {
        const char *name;
        bool application, plain_folder;
    } cases[] = {
        {"Editor.APP", true, false}, {"Link.app", true, false}, {"Missing.app", false, false},
        {"Photos", false, true},     {"tool", true, false},     {"tool.sh", false, false},
        {"data", false, false},      {"missing", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tcv::is_application(path(c.name)), c.application) << c.name;
        EXPECT_EQ(tcv::is_plain_folder(path(c.name)), c.plain_folder) << c.name;
    }
}

TEST(FileTypes, TitleFromFileName)
{
    const struct {
        std::string name, title;
    } cases[] = {
        {"Drum roll.wav", "Drum\nroll"},
        {"Applause123.mp3", "Applause1."},
        {"My favourite song.mp3", "My\nfavourite"},
        {"a  b  c.png", "a\nb"},
        {"Abcdefghijkl", "Abcdefghi."},
        {"Abcdefghij.png", "Abcdefghij"},
        {"/music/Loud noises.tar.gz", "Loud\nnoises.tar"},
        {"  leading.wav", "leading"},
        {"   .png", "   "},
        {".png", ".png"},
        {"", ""},
        {"folder/", "folder/"},
        // Ten characters are kept whole even when they take more bytes in UTF-8.
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.mp3",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
        // A character outside the basic plane is not cut in half.
        {"abcdefgh\xf0\x9f\x98\x80xyz.wav", "abcdefgh."},
        {"abcdefg\xf0\x9f\x98\x80xyz.wav", "abcdefg\xf0\x9f\x98\x80."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tcv::title_from_file_name(c.name), c.title) << c.name;
}
