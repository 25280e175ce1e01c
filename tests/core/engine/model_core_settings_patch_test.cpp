#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/engine/core/settings_patch.h"
#include "model_core_support.h"

namespace {

using coretest::make_action;
using coretest::ProfileBuilder;
using coretest::soundboard_type;
using nlohmann::json;

// Page A holds the sound-board actions of every case; page B holds none; a folder below page A
// holds one more. Sound files: one ".wav" and one ".mp3" that exist, and a ".txt" that exists.
class SettingsPatch : public testing::Test {
protected:
    testsupport::TempDir dir;
    tcv::profiles::Storage store{[](const std::string &) { return std::optional<tcv::dom::Action>(); }, nullptr};
    ProfileBuilder builder{store, dir / "root"};
    tcv::dom::Umbrella &profile = builder.add_umbrella("D1", "31VKM4401", 2, false);
    tcv::dom::Profile &page_a = ProfileBuilder::page(profile, 0);
    tcv::dom::Profile &page_b = ProfileBuilder::page(profile, 1);
    tcv::dom::Profile &folder = builder.add_folder(profile, page_a);

    std::string wav = (dir / "sounds" / "bell.wav").string();
    std::string mp3 = (dir / "sounds" / "horn.mp3").string();
    std::string txt = (dir / "sounds" / "notes.txt").string();

    int made = 0;
    int upgrades = 0;
    tcv::action_maker_t maker = [this](const tcv::dom::Action &record) -> std::shared_ptr<TCVAction0> {
        ++made;
        if (record.UUID == soundboard_type)
            return std::make_shared<coretest::UpgradingSoundBoard>(record, upgrades);
        return std::make_shared<TCVAction0>(record, record, false);
    };

    void SetUp() override
    {
        for (const auto &file : {wav, mp3, txt})
            testsupport::write_file(file, "sound");
        store.root_folder = dir / "root";
    }

    tcv::dom::Action &put(tcv::dom::Profile &page, int column, json settings)
    {
        return page.Controllers.at(tcv::Controller::Keypad).Actions[{column, 0}] =
                   make_action(soundboard_type, std::move(settings));
    }

    const tcv::dom::Action &stored(const tcv::dom::Profile &page, int column)
    {
        return page.Controllers.at(tcv::Controller::Keypad).Actions.at({column, 0});
    }
};

TEST_F(SettingsPatch, UpgradesOnlyActionsThatNameAnExistingAudioFileOnlyByPath)
{
    put(page_a, 0, {{"path", wav}});
    put(page_a, 1, {{"path", mp3}});
    put(page_a, 2, {{"path", ""}});
    auto &linked = put(page_a, 3, {{"path", wav}});
    linked.Resources["file"] = uuids::random_uuid();
    put(page_a, 4, {{"path", (dir / "missing.wav").string()}});
    put(page_a, 5, {{"path", txt}});
    put(folder, 0, {{"path", wav}});
    // A sound-board action inside a container: the edit reaches the container, which does not
    // upgrade.
    auto container = make_action("com.orvane.tactiva.multiactions.routine");
    container.Actions = {make_action(soundboard_type, {{"path", wav}})};
    page_a.Controllers.at(tcv::Controller::Keypad).Actions[{6, 0}] = container;
    page_b.Controllers.at(tcv::Controller::Keypad).Actions[{0, 0}] = make_action("com.example.other");
    ProfileBuilder::write(profile);

    const auto before = profile; // a copy of every record as written
    tcv::patch_outdated_action_settings(store, maker);

    EXPECT_EQ(upgrades, 2);
    for (const int column : {0, 1}) {
        const auto &action = stored(page_a, column);
        EXPECT_TRUE(action.Resources.contains("file")) << column;
        EXPECT_EQ(action.Settings.value("volume", 0), 100) << column; // settings written anew
        EXPECT_EQ(action.ActionID, stored(before.Pages.profiles.at(page_a.UUID), column).ActionID);
    }
    for (const int column : {2, 3, 4, 5}) {
        const auto &action = stored(page_a, column);
        const auto &original = stored(before.Pages.profiles.at(page_a.UUID), column);
        EXPECT_EQ(action.Settings, original.Settings) << column;
        EXPECT_EQ(action.Resources, original.Resources) << column;
    }
    EXPECT_FALSE(stored(page_a, 6).Actions.at(0).Resources.contains("file"));
    EXPECT_FALSE(stored(folder, 0).Resources.contains("file"));

    // The changed page is written; the untouched page and the folder are not.
    EXPECT_TRUE(ProfileBuilder::rewritten(page_a));
    EXPECT_FALSE(ProfileBuilder::rewritten(page_b));
    EXPECT_FALSE(ProfileBuilder::rewritten(folder));
    const auto on_disk = testsupport::read_file(page_a.folder / "manifest.json");
    EXPECT_NE(on_disk.find("\"volume\":100"), std::string::npos);

    // A second run finds nothing left to upgrade and writes nothing.
    ProfileBuilder::write(profile);
    tcv::patch_outdated_action_settings(store, maker);
    EXPECT_EQ(upgrades, 2);
    EXPECT_FALSE(ProfileBuilder::rewritten(page_a));
}

TEST_F(SettingsPatch, StoreWithoutSoundBoardActionsMakesNothingAndWritesNothing)
{
    page_a.Controllers.at(tcv::Controller::Keypad).Actions[{0, 0}] = make_action("com.example.other");
    ProfileBuilder::write(profile);

    tcv::patch_outdated_action_settings(store, maker);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(ProfileBuilder::rewritten(page_a));
}

TEST_F(SettingsPatch, CollectsMatchingActionsWithTheirPathsButNotThoseOfFolders)
{
    put(page_a, 0, {});
    auto container = make_action("com.orvane.tactiva.multiactions.routine");
    container.Actions = {make_action("com.example.other"), make_action(soundboard_type)};
    page_a.Controllers.at(tcv::Controller::Keypad).Actions[{1, 0}] = container;
    put(folder, 0, {});

    auto found = tcv::collect_all_actions_for_types(store, std::array{soundboard_type});
    std::sort(found.begin(), found.end(), [](const tcv::Address &a, const tcv::Address &b) {
        return a.coordinates.column < b.coordinates.column;
    });
    const std::vector<tcv::Address> expected{
        coretest::address("D1", page_a.UUID, tcv::Controller::Keypad, 0, 0),
        coretest::address("D1", page_a.UUID, tcv::Controller::Keypad, 1, 0, {1}),
    };
    EXPECT_EQ(found, expected);
    // The comparison is exact: another case is another identifier.
    const std::array upper_case{"COM.ORVANE.TACTIVA.SOUNDBOARD.PLAYAUDIO"};
    EXPECT_TRUE(tcv::collect_all_actions_for_types(store, upper_case).empty());
}

} // namespace
