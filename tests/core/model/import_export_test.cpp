// Writing profile and page manifests, and a profile that is read, written in the current format and
// read again.
#include <functional>

#include <gtest/gtest.h>

#include "core/model/dom/image_path.h"
#include "core/model/dom/profile_folder.h"
#include "import_support.h"

using namespace importtest;

namespace {

const tcv::options_t readable{8};

// Gives the page and its folders folders of the current format below profiles, taking their
// images along as the profile store would.
void rehome(tcv::dom::Profile &page, const fs::path &profiles)
{
    page.folder = profiles / upper(page.UUID);
    fs::create_directories(page.folder);
    const auto relocate = [&](std::string &image) {
        if (image.empty())
            return;
        const fs::path target = page.folder / tcv::dom::relative_image_path(image);
        fs::create_directories(target.parent_path());
        fs::copy_file(image, target);
        image = target.string();
    };
    std::function<void(tcv::dom::Action &)> visit = [&](tcv::dom::Action &action) {
        for (auto &state : action.States)
            relocate(state.Image);
        for (auto &child : action.Actions)
            visit(child);
    };
    relocate(page.Icon);
    for (auto &[kind, controller] : page.Controllers)
        for (auto &[position, action] : controller.Actions)
            visit(action);
    for (auto &[id, folder] : page.children)
        rehome(folder, profiles);
}

bool export_pages(const tcv::dom::Profile &page, tcv::options_t options)
{
    bool ok = tcv::export_profile(page, options);
    for (const auto &[id, folder] : page.children)
        ok = export_pages(folder, options) && ok;
    return ok;
}

tcv::dom::Profile one_page(const fs::path &folder)
{
    tcv::dom::Profile page;
    page.UUID = Sample::page1;
    page.folder = folder;
    page.Name = "Main";
    page.Controllers[tcv::Controller::Keypad].Type = tcv::Controller::Keypad;
    page.Controllers[tcv::Controller::Keypad].Actions[{0, 0}] = tcv::dom::Action("com.example.a");
    return page;
}

} // namespace

TEST(ImportExport, ConvertedProfileReadsBackAsTheSameTree)
{
    for (const auto format : {Format::v10, Format::v20, Format::v30}) {
        SCOPED_TRACE(static_cast<int>(format));
        testsupport::TempDir old_root, new_root;
        auto umbrella = tcv::import_umbrella(write_sample(old_root.path(), format));
        ASSERT_TRUE(umbrella);

        umbrella->folder = new_root / (upper(Sample::profile) + ".taProfile");
        for (auto &[id, page] : umbrella->Pages.profiles)
            rehome(page, umbrella->folder / "Profiles");
        ASSERT_TRUE(tcv::export_umbrella(*umbrella, format == Format::v20 ? readable : tcv::options_t{}));
        for (const auto &[id, page] : umbrella->Pages.profiles)
            ASSERT_TRUE(export_pages(page, format == Format::v20 ? readable : tcv::options_t{}));

        const auto again = tcv::import_umbrella(umbrella->folder);

        ASSERT_TRUE(again);
        EXPECT_FALSE(again->needs_conversion);
        EXPECT_EQ(shape(*again), expected_sample_shape());
        EXPECT_EQ(again->Pages.Pages, umbrella->Pages.Pages);
        EXPECT_EQ(again->Pages.Current, umbrella->Pages.Current);
        EXPECT_FALSE(fs::exists(new_root / "Orphans"));
    }
}

TEST(ImportExport, OptionEightIndentsAndAddsThePageUuid)
{
    testsupport::TempDir dir;
    tcv::dom::Umbrella umbrella;
    umbrella.folder = dir.path();
    umbrella.Name = "P";
    const auto page = one_page(dir / "page");
    fs::create_directories(page.folder);

    ASSERT_TRUE(tcv::export_umbrella(umbrella, {}));
    ASSERT_TRUE(tcv::export_profile(page, {}));
    const std::string compact_profile = testsupport::read_file(dir / "manifest.json");
    const std::string compact_page = testsupport::read_file(page.folder / "manifest.json");
    EXPECT_EQ(compact_profile.find_first_of(" \n"), std::string::npos);
    EXPECT_EQ(compact_page.find_first_of(" \n"), std::string::npos);
    EXPECT_FALSE(json::parse(compact_page).contains("$uuid"));

    ASSERT_TRUE(tcv::export_umbrella(umbrella, readable));
    ASSERT_TRUE(tcv::export_profile(page, readable));
    const std::string pretty_profile = testsupport::read_file(dir / "manifest.json");
    const std::string pretty_page = testsupport::read_file(page.folder / "manifest.json");
    EXPECT_EQ(json::parse(pretty_profile), json::parse(compact_profile));
    EXPECT_TRUE(pretty_profile.starts_with("{\n  \"Device\": {\n    \"Model\": \"\","));
    EXPECT_TRUE(pretty_page.starts_with("{\n  \"$uuid\": \"11111111-2222-4333-8444-555555555501\",\n  \"Controllers\""));
}

TEST(ImportExport, FailuresReturnFalseWithTheFixedRecords)
{
    testsupport::TempDir dir;
    Records records;

    tcv::dom::Umbrella nowhere;
    nowhere.folder = dir / "missing";
    EXPECT_FALSE(tcv::export_umbrella(nowhere, {}));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    auto list = records.take();
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(list.back()["message"].get<std::string>().starts_with("ERROR I/O: ")) << list.back();
    EXPECT_EQ(list.back()["level"], "info");
    EXPECT_EQ(list.back()["module"], "TCVExport");
    EXPECT_EQ(list.back()["func"], "bool tcv::export_umbrella(const dom::Umbrella &, options_t)");

    auto page = one_page(dir.path());
    ASSERT_TRUE(tcv::export_profile(page, {}));
    const std::string before = testsupport::read_file(dir / "manifest.json");
    page.Name = "bad \xc3";
    EXPECT_FALSE(tcv::export_profile(page, {}));
    list = records.take();
    EXPECT_TRUE(list.back()["message"].get<std::string>().starts_with("ERROR JSON: ")) << list.back();
    EXPECT_EQ(list.back()["func"], "bool tcv::export_profile(const dom::Profile &, options_t)");
    EXPECT_EQ(testsupport::read_file(dir / "manifest.json"), before);
}
