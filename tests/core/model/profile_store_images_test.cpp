#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/model/profiles/images.h"
#include "profile_store_support.h"

namespace {

namespace fs = std::filesystem;
namespace details = tcv::profiles::details;
using testsupport::read_file;
using testsupport::write_file;

bool is_fresh_name(const fs::path &name, const std::string &extension)
{
    static const std::regex form("[0-9A-TVW]{26}Z");
    return name.extension() == extension && std::regex_match(name.stem().string(), form);
}

class ProfileStoreImages : public testing::Test {
protected:
    testsupport::TempDir dir;
    storetest::Logs logs;
    fs::path source = dir / "in" / "picture.png";

    void SetUp() override { write_file(source, "PNG data"); }
};

TEST_F(ProfileStoreImages, FreshNamesAreBase32UuidsWithTheSourceExtension)
{
    const auto a = details::make_fresh_image_name("x/picture.png");
    const auto b = details::make_fresh_image_name("x/picture.png");
    EXPECT_TRUE(is_fresh_name(a, ".png")) << a;
    EXPECT_EQ(a.string().size(), 31u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(is_fresh_name(details::make_fresh_image_name("x/archive.tar.gz"), ".gz"));
    const auto bare = details::make_fresh_image_name("x/noextension");
    EXPECT_EQ(bare.string().size(), 27u);
    EXPECT_FALSE(bare.has_extension());
}

TEST_F(ProfileStoreImages, StoreImageCopiesIntoNewFoldersWithoutOverwriting)
{
    const fs::path target = dir / "a" / "b" / "c";
    const auto first = details::store_image(source, target, true);
    const auto second = details::store_image(source, target, true);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), target);
    EXPECT_TRUE(is_fresh_name(first.filename(), ".png"));
    EXPECT_EQ(read_file(first), "PNG data");
    EXPECT_EQ(read_file(second), "PNG data");
    EXPECT_EQ(read_file(source), "PNG data");

    // Under its own name: once, then the existing file blocks the copy and stays as it is.
    const auto own = details::store_image(source, target, false);
    EXPECT_EQ(own, target / "picture.png");
    write_file(own, "existing");
    logs.take();
    EXPECT_TRUE(details::store_image(source, target, false).empty());
    EXPECT_EQ(read_file(own), "existing");
    bool warned = false;
    for (const auto &e : logs.take())
        warned |= e.level == 1 && e.module == "Profiles"
                  && e.message.starts_with("file: '" + source.string() + "' target: '" + target.string() + "' error: '");
    EXPECT_TRUE(warned);

    EXPECT_TRUE(details::store_image({}, target, true).empty());
    EXPECT_TRUE(details::store_image(dir / "missing.png", target, true).empty());
}

TEST_F(ProfileStoreImages, VisitorsReachEveryReferenceInOrder)
{
    tcv::dom::Action action("com.example.multi");
    action.States = {{}, {}};
    action.States[0].Image = "s0.png"; // the second state has no image
    action.Encoder.emplace();
    action.Encoder->Icon = "icon.png";
    action.Encoder->background = "bg.png";
    tcv::dom::Action child("com.example.child");
    child.States[0].Image = "child.png";
    tcv::dom::Action no_encoder("com.example.plain");
    no_encoder.States[0].Image = "plain.png";
    action.Actions = {child, no_encoder};

    std::vector<std::string> seen;
    details::visit_action_images(action, [&](fs::path &p) {
        seen.push_back(p.string());
        p = "new-" + p.string();
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"s0.png", "icon.png", "bg.png", "child.png", "plain.png"}));
    EXPECT_EQ(action.Actions[0].States[0].Image, "new-child.png");
    EXPECT_EQ(action.Encoder->background, "new-bg.png");
    EXPECT_TRUE(action.States[1].Image.empty());

    tcv::dom::Profile page;
    page.Icon = "page.png";
    page.Controllers[tcv::Controller::Keypad].Background = "keys.png";
    page.Controllers[tcv::Controller::Keypad].Actions[{0, 0}] = no_encoder;
    page.children[uuids::random_uuid()].Icon = "folder.png";
    seen.clear();
    details::visit_profile_images(page, [&](fs::path &p) { seen.push_back(p.string()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"page.png", "keys.png", "plain.png"}));
}

TEST_F(ProfileStoreImages, StoringATreeCopiesEveryImageIntoOneFolder)
{
    const fs::path other = dir / "in" / "other.jpg";
    write_file(other, "JPG data");

    tcv::dom::Profile page;
    page.Icon = source.string();
    auto &keypad = page.Controllers[tcv::Controller::Keypad];
    tcv::dom::Action multi("com.example.multi");
    multi.States[0].Image = source.string(); // the same file twice gives two copies
    tcv::dom::Action child("com.example.child");
    child.States[0].Image = other.string();
    tcv::dom::Action broken("com.example.broken");
    broken.States[0].Image = (dir / "in" / "missing.png").string();
    multi.Actions = {child, broken};
    keypad.Actions[{0, 0}] = multi;
    auto &folder = page.children[uuids::random_uuid()];
    folder.Icon = other.string();

    const fs::path target = dir / "stash";
    details::store_profile_images(page, target);

    const auto &stored = page.Controllers.at(tcv::Controller::Keypad).Actions.at({0, 0});
    const std::vector<std::string> copies{page.Icon, stored.States[0].Image, stored.Actions[0].States[0].Image,
                                          page.children.begin()->second.Icon};
    std::set<std::string> distinct;
    for (const auto &copy : copies) {
        EXPECT_EQ(fs::path(copy).parent_path(), target) << copy;
        EXPECT_TRUE(fs::exists(copy)) << copy;
        distinct.insert(copy);
    }
    EXPECT_EQ(distinct.size(), copies.size());
    EXPECT_TRUE(is_fresh_name(fs::path(copies[2]).filename(), ".jpg"));
    EXPECT_EQ(read_file(copies[3]), "JPG data");
    EXPECT_TRUE(stored.Actions[1].States[0].Image.empty()); // the failed copy leaves no reference
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 4);
}

} // namespace
