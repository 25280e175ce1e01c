// Reading whole profile folders of formats 1.0, 2.0 and 3.0 through the version dispatch.
#include <functional>

#include <gtest/gtest.h>

#include "core/model/dom/profile_folder.h"
#include "import_support.h"

using namespace importtest;

namespace {

std::string prune_message(const uuids::uuid &page)
{
    return fmt::format("Prune orphaned page or folder '{}' for umbrella '{}'", page, Sample::profile);
}

// The orphans set aside by reads of profiles in the root.
std::vector<fs::path> set_aside(const fs::path &root)
{
    std::vector<fs::path> found;
    if (!fs::exists(root / "Orphans"))
        return found;
    for (const auto &entry : fs::recursive_directory_iterator(root / "Orphans"))
        if (entry.path().filename() == "manifest.json")
            found.push_back(entry.path().parent_path());
    return found;
}

struct ImportSampleProfile : ::testing::TestWithParam<Format> {};

std::string format_name(const ::testing::TestParamInfo<Format> &info)
{
    const char *names[] = {"v10", "v20", "v30"};
    return names[static_cast<int>(info.param)];
}

} // namespace

TEST_P(ImportSampleProfile, ReadsIntoTheSameTreeAndSetsOrphansAside)
{
    testsupport::TempDir root;
    const fs::path profile = write_sample(root.path(), GetParam());
    const fs::path orphan = sample_page_folder(profile, GetParam(), Sample::orphan);
    Records records;

    const auto umbrella = tcv::import_umbrella(profile);

    ASSERT_TRUE(umbrella.has_value());
    EXPECT_EQ(shape(*umbrella), expected_sample_shape());
    EXPECT_EQ(umbrella->UUID, Sample::profile);
    EXPECT_EQ(umbrella->folder, profile);
    EXPECT_EQ(umbrella->needs_conversion, GetParam() != Format::v30);
    EXPECT_TRUE(umbrella->Pages.Default.is_nil());

    // The folder reached only from inside the multi-action stays; the unreached page is moved
    // aside, content and all, not deleted.
    EXPECT_TRUE(fs::exists(sample_page_folder(profile, GetParam(), Sample::folder_g)));
    EXPECT_FALSE(fs::exists(orphan));
    const auto moved = set_aside(root.path());
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].filename(), orphan.filename());
    EXPECT_EQ(moved[0].parent_path().filename(), profile.filename());
    EXPECT_NE(testsupport::read_file(moved[0] / "manifest.json").find("com.example.orphan"), std::string::npos);
    EXPECT_TRUE(records.has("info", prune_message(Sample::orphan)));
    EXPECT_TRUE(records.messages("error").empty());
}

TEST_P(ImportSampleProfile, OnePageThatFailsToReadLeavesTheOthersAndDeletesNothing)
{
    testsupport::TempDir root;
    const fs::path profile = write_sample(root.path(), GetParam());
    testsupport::write_file(sample_page_folder(profile, GetParam(), Sample::page2) / "manifest.json", "{\"Actions\": ");
    const auto before = snapshot(root.path());
    Records records;

    const auto umbrella = tcv::import_umbrella(profile);

    ASSERT_TRUE(umbrella.has_value());
    ASSERT_EQ(umbrella->Pages.Pages.size(), 1u);
    const auto &first = umbrella->Pages.profiles.at(umbrella->Pages.Pages[0]);
    EXPECT_EQ(shape(first), expected_sample_shape()["pages"][0]);
    EXPECT_EQ(records.messages("error", "ERROR JSON: ").size(), 1u);
    EXPECT_FALSE(records.has("info", prune_message(Sample::orphan)));
    EXPECT_FALSE(records.has("info", prune_message(Sample::folder_g)));
    EXPECT_EQ(snapshot(root.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Import, ImportSampleProfile, ::testing::Values(Format::v10, Format::v20, Format::v30),
                         format_name);

TEST(ImportUmbrella, DamagedManifestsAreReadFromTheirBackups)
{
    for (const auto format : {Format::v20, Format::v30}) {
        testsupport::TempDir root;
        const fs::path profile = write_sample(root.path(), format);
        // The profile manifest holds broken text; a page manifest cannot be read at all.
        fs::rename(profile / "manifest.json", profile / "manifest.json.bak");
        testsupport::write_file(profile / "manifest.json", "{\"Version\": \"3.");
        const fs::path page = sample_page_folder(profile, format, Sample::page1);
        fs::rename(page / "manifest.json", page / "manifest.json.bak");
        fs::create_directory(page / "manifest.json");

        const auto umbrella = tcv::import_umbrella(profile);

        ASSERT_TRUE(umbrella.has_value());
        EXPECT_EQ(shape(*umbrella), expected_sample_shape());
    }
}

TEST(ImportUmbrella, FailuresGiveNoProfileTheFixedRecordsAndTouchNothing)
{
    const std::string lower = uuids::to_string(Sample::profile);
    const std::string unknown = "RT ERROR: unknown version of profile: " + lower;
    struct Case {
        const char *name;
        std::function<fs::path(const fs::path &)> make; // returns the profile folder
        std::string message;                            // a prefix when it ends with ": "
        bool by_format_reader = false; // logged by the reader of the format, not by the dispatch
    };
    const auto sample_with = [](Format format, std::function<void(const fs::path &)> change) {
        return [=](const fs::path &root) {
            const auto profile = write_sample(root, format);
            change(profile);
            return profile;
        };
    };
    const auto version = [&](json value) {
        return sample_with(Format::v30, [value](const fs::path &profile) {
            auto manifest = json::parse(testsupport::read_file(profile / "manifest.json"));
            if (value.is_null())
                manifest.erase("Version");
            else
                manifest["Version"] = value;
            write_json(profile / "manifest.json", manifest);
        });
    };
    const std::vector<Case> cases{
        {"malformed folder name",
         [](const fs::path &root) {
             write_sample(root, Format::v30);
             fs::rename(root / (upper(Sample::profile) + ".taProfile"), root / "not-a-uuid.taProfile");
             return root / "not-a-uuid.taProfile";
         },
         "RT ERROR: umbrella has malformed uuid: not-a-uuid"},
        {"version 3.00", version("3.00"), unknown},
        {"version 3", version("3"), unknown},
        {"version number", version(3.0), unknown},
        {"no version", version(nullptr), unknown},
        {"no manifest", sample_with(Format::v30, [](const fs::path &p) { fs::remove(p / "manifest.json"); }),
         "ERROR I/O: "},
        {"manifest is no JSON",
         sample_with(Format::v30, [](const fs::path &p) { testsupport::write_file(p / "manifest.json", "Studio"); }),
         "ERROR JSON: "},
        {"no Profiles folder", sample_with(Format::v30, [](const fs::path &p) { fs::remove_all(p / "Profiles"); }),
         "RT ERROR: ", true},
        {"2.0 profile with 3.0 folder names",
         sample_with(Format::v30,
                     [](const fs::path &p) {
                         auto manifest = json::parse(testsupport::read_file(p / "manifest.json"));
                         manifest["Version"] = "2.0";
                         write_json(p / "manifest.json", manifest);
                     }),
         "RT ERROR: no pages in umbrella: " + lower, true},
        {"1.0 first page without actions",
         sample_with(Format::v10,
                     [](const fs::path &p) {
                         auto manifest = json::parse(testsupport::read_file(p / "manifest.json"));
                         manifest.erase("Actions");
                         write_json(p / "manifest.json", manifest);
                     }),
         "RT ERROR: failed to import first page"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir root;
        const fs::path profile = c.make(root.path());
        const auto before = snapshot(root.path());
        Records records;

        EXPECT_FALSE(tcv::import_umbrella(profile).has_value());

        const auto errors = records.messages("error", c.message);
        ASSERT_FALSE(errors.empty());
        if (!c.message.ends_with(": ")) {
            EXPECT_EQ(errors.back(), c.message);
        }
        if (!c.by_format_reader) {
            EXPECT_EQ(records.take().back()["func"],
                      "std::optional<dom::Umbrella> tcv::import_umbrella(const std::filesystem::path &)");
        }
        EXPECT_EQ(records.take().back()["module"], "DOM");
        EXPECT_EQ(snapshot(root.path()), before);
    }
}

TEST(ImportUmbrella, AcceptsATrailingSeparatorAndALowerCaseFolderName)
{
    testsupport::TempDir root;
    const fs::path profile = write_sample(root.path(), Format::v30);
    const fs::path lower = root / (uuids::to_string(Sample::profile) + ".taProfile");
    fs::rename(profile, lower);

    const auto umbrella = tcv::import_umbrella(lower.string() + "/");

    ASSERT_TRUE(umbrella.has_value());
    EXPECT_EQ(umbrella->UUID, Sample::profile);
    EXPECT_EQ(shape(*umbrella), expected_sample_shape());
}
