#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/model/dom/backup_zip.h"
#include "core/model/dom/folder_link.h"
#include "core/model/packaging/import_action.h"
#include "core/model/packaging/package_info.h"
#include "core/model/profiles/images.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"
#include "profile_store_support.h"
#include "restore_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using restoretest::make_action;
using restoretest::names_in;
using restoretest::write_image;
using restoretest::write_profile;
using tcv::dom::Action;
using testsupport::read_file;
using testsupport::write_file;

// Every non-empty image reference of the stashed records.
std::vector<fs::path> stash_images(tcv::profiles::Stash &stash)
{
    std::vector<fs::path> images;
    const auto collect = [&images](fs::path &image) { images.push_back(image); };
    if (stash.action)
        tcv::profiles::details::visit_action_images(*stash.action, collect);
    if (stash.profile) {
        tcv::profiles::visit_profile_tree(*stash.profile, [&](const tcv::dom::Profile &page) {
            auto copy = page;
            tcv::profiles::details::visit_profile_images(copy, collect);
        });
    }
    return images;
}

// The stash of the action of that type; the store visits a page's actions in no fixed order.
std::shared_ptr<tcv::profiles::Stash> by_type(const std::vector<std::shared_ptr<tcv::profiles::Stash>> &stashes,
                                              const std::string &type)
{
    for (const auto &stash : stashes)
        if (stash->action && stash->action->UUID == type)
            return stash;
    ADD_FAILURE() << "no stash of " << type;
    return std::make_shared<tcv::profiles::Stash>();
}

class ActionFileImport : public testing::Test {
protected:
    testsupport::TempDir dir;
    restoretest::TempFolderOverride temp{dir / "tmp"};
    tcv::profiles::Storage live{storetest::test_factory(),
                                [](const std::string &) -> std::optional<tcv::dom::ActionOrigin> {
                                    return std::nullopt;
                                }};
    tcv::resources::Resources resources;
    storetest::Logs logs;
    uuids::uuid live_page;
    fs::path file = dir / "actions.tactivaAction";
    fs::path pack = dir / "pack"; // what the file is zipped from

    void SetUp() override
    {
        live_page = write_profile(dir / "live" / "Profiles", "D1", "31VLU4401", "Live", [](const fs::path &) {
                        return std::vector<Action>{};
                    }).page;
        ASSERT_TRUE(live.set_profiles_folder(dir / "live" / "Profiles"));
        ASSERT_TRUE(live.load_all());
        resources.set_path(dir / "live" / "Resources");
        ASSERT_TRUE(resources.load());
        logs.take();
    }

    // The package description and the profile of the placeholder device, as an export writes
    // them; zip_pack() then makes the file.
    restoretest::written_profile write_pack(const std::function<std::vector<Action>(const fs::path &)> &actions)
    {
        tcv::packaging::PackageInfo info;
        info.format_version = 1;
        info.device_model = "Fake/Storage";
        write_file(pack / "package.json", tcv::packaging::package_info_text(info));
        return write_profile(pack / "Profiles", uuids::to_string(uuids::random_uuid()), "Fake/Storage", "Actions",
                             actions);
    }

    // A folder page below the page, opened by a folder action made with its uuid.
    void write_folder_page(const restoretest::written_profile &profile, const uuids::uuid &uuid,
                           const std::function<Action(const fs::path &)> &action)
    {
        auto child = tcv::profiles::make_empty_page("Fake/Storage");
        child.UUID = uuid;
        child.parent = profile.page;
        child.folder = profile.umbrella.folder / tcv::profiles::pages_folder_name() / uuids::to_upper_string(uuid);
        fs::create_directories(child.folder);
        child.Controllers.at(tcv::Controller::Keypad).Actions[{0, 0}] = action(child.folder);
        ASSERT_TRUE(tcv::export_profile(child, {}));
    }

    // Adds a file to the pack's resources under the id.
    void add_pack_resource(const uuids::uuid &id, const std::string &content)
    {
        tcv::resources::Resources packed;
        packed.set_path(pack / "Resources");
        ASSERT_TRUE(packed.load());
        const fs::path source = dir / ("source-" + uuids::to_string(id));
        write_file(source, content);
        ASSERT_TRUE(packed.add_file(id, source));
    }

    void zip_pack() { ASSERT_FALSE(tcv::packaging::write_archive(pack, file)); }

    struct sample_ids {
        uuids::uuid sound = uuids::random_uuid();
        uuids::uuid folder_page = uuids::random_uuid();
    };

    // A file with a key that has an image and a sound, optionally a second key using the same
    // sound, and a folder action whose page holds a key with an image of its own.
    sample_ids write_sample_file(bool second_key)
    {
        const sample_ids ids;
        const auto profile = write_pack([&](const fs::path &page) {
            auto key = make_action("com.example.key", write_image(page, "key.png", "PNG key"));
            key.Resources["sound"] = ids.sound;
            std::vector actions{key, storetest::folder_action(ids.folder_page)};
            if (second_key) {
                auto again = make_action("com.example.again");
                again.Resources["sound"] = ids.sound;
                actions.push_back(again);
            }
            return actions;
        });
        write_folder_page(profile, ids.folder_page, [](const fs::path &page) {
            return make_action("com.example.inner", write_image(page, "inner.png", "PNG inner"));
        });
        add_pack_resource(ids.sound, "RIFF sound");
        zip_pack();
        return ids;
    }

    tcv::Address live_key(int column) const
    {
        return storetest::address("D1", live_page, tcv::Controller::Keypad, column, 0);
    }

    const Action *live_action(int column) const { return live.get_action(live_key(column)); }

    // Files of the live resource store, each with its content.
    std::map<std::string, std::string> live_resource_files() const
    {
        auto files = restoretest::tree(resources.path());
        files.erase("manifest.json");
        std::erase_if(files, [](const auto &item) { return item.second == "<dir>"; });
        return files;
    }
};


TEST_F(ActionFileImport, PeekShowsTheRootActionsAndImportsNothing)
{
    const auto sample = write_sample_file(false);

    const auto peeked = tcv::packaging::peek_actions(live, file);

    ASSERT_EQ(peeked.size(), 2u);
    by_type(peeked, "com.example.key");
    const auto folder = by_type(peeked, storetest::folder_type);
    ASSERT_TRUE(folder->profile);
    EXPECT_EQ(folder->profile->UUID, sample.folder_page);
    for (const auto &stash : peeked)
        EXPECT_TRUE(stash->images_folder.empty());
    // Nothing reached the live stores, and the preview's staging folder is gone.
    EXPECT_TRUE(live_resource_files().empty());
    EXPECT_EQ(live_action(0), nullptr);
    EXPECT_TRUE(names_in(dir / "tmp").empty());
}

TEST_F(ActionFileImport, ImportedStashesCarryTheirImagesAndNewResourceIds)
{
    const auto sample = write_sample_file(true);

    const auto stashes = tcv::packaging::import_actions(live, resources, file);

    ASSERT_EQ(stashes.size(), 3u) << "the folder page travels inside its action's stash";
    const auto key_stash = by_type(stashes, "com.example.key");
    const auto again_stash = by_type(stashes, "com.example.again");
    const auto folder_stash = by_type(stashes, storetest::folder_type);
    ASSERT_TRUE(key_stash->action && again_stash->action && folder_stash->action);

    // One resource added once, under a new id both actions share.
    const uuids::uuid sound = key_stash->action->Resources.at("sound");
    EXPECT_FALSE(sound.is_nil());
    EXPECT_NE(sound, sample.sound);
    EXPECT_EQ(again_stash->action->Resources.at("sound"), sound);
    EXPECT_EQ(read_file(resources.find(sound)), "RIFF sound");
    EXPECT_EQ(live_resource_files().size(), 1u);

    // The staging folder is gone; each stash keeps its own images.
    std::vector<std::string> stash_folders;
    for (const auto &stash : stashes)
        if (!stash->images_folder.empty())
            stash_folders.push_back(stash->images_folder.filename().string());
    std::sort(stash_folders.begin(), stash_folders.end());
    EXPECT_EQ(names_in(dir / "tmp"), stash_folders);
    const auto key_images = stash_images(*key_stash);
    ASSERT_EQ(key_images.size(), 1u);
    EXPECT_EQ(read_file(key_images[0]), "PNG key");
    const auto folder_images = stash_images(*folder_stash);
    ASSERT_EQ(folder_images.size(), 1u);
    EXPECT_EQ(read_file(folder_images[0]), "PNG inner");

    // Restored on a live page, the actions bring their images along.
    uuids::uuid restored_page;
    ASSERT_TRUE(live.restore_action(live_key(0), key_stash, restored_page, tcv::options_t{2}, {}));
    ASSERT_TRUE(live.restore_action(live_key(2), folder_stash, restored_page, tcv::options_t{2}, {}));
    const fs::path page_folder = live.locate_page(live_page).page->folder;
    const Action *key = live_action(0);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->Resources.at("sound"), sound);
    EXPECT_EQ(fs::path(key->States.at(0).Image).parent_path().parent_path(), page_folder);
    EXPECT_EQ(read_file(key->States.at(0).Image), "PNG key");
    ASSERT_FALSE(restored_page.is_nil());
    const auto *inner_page = live.locate_page(restored_page).page;
    ASSERT_NE(inner_page, nullptr);
    const Action &inner = inner_page->Controllers.at(tcv::Controller::Keypad).Actions.at({0, 0});
    EXPECT_EQ(read_file(inner.States.at(0).Image), "PNG inner");
}

TEST_F(ActionFileImport, ReferencesOutsideTheFileBringNothingIn)
{
    // Image and resource references that name files elsewhere on this machine, absolutely or by
    // climbing out of the file's folders.
    const fs::path secret = dir / "secret.txt";
    write_file(secret, "SECRET");
    const uuids::uuid absolute_sound = uuids::random_uuid(), climbing_sound = uuids::random_uuid();
    const auto profile = write_pack([&](const fs::path &page) {
        auto first = make_action("com.example.first", write_image(page, "first.png", "placeholder"));
        first.Resources["sound"] = absolute_sound;
        auto second = make_action("com.example.second", write_image(page, "second.png", "placeholder"));
        second.Resources["sound"] = climbing_sound;
        return std::vector{first, second};
    });
    const fs::path manifest = profile.umbrella.Pages.profiles.at(profile.page).folder / "manifest.json";
    std::string text = read_file(manifest);
    const auto replace = [&text](const std::string &from, const std::string &to) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("\"Images/first.png\"", json(secret.string()).dump());
    replace("\"Images/second.png\"", json("../../../../../secret.txt").dump());
    write_file(manifest, text);
    write_file(pack / "Resources" / "manifest.json",
               json{{"resources",
                     {{uuids::to_string(absolute_sound), {{"file", secret.string()}}},
                      {uuids::to_string(climbing_sound), {{"file", "../../secret.txt"}}}}}}
                   .dump());
    zip_pack();

    const auto peeked = tcv::packaging::peek_actions(live, file);
    ASSERT_EQ(peeked.size(), 2u);
    for (const auto &stash : peeked)
        EXPECT_TRUE(stash_images(*stash).empty());

    const auto stashes = tcv::packaging::import_actions(live, resources, file);
    ASSERT_EQ(stashes.size(), 2u);
    for (const auto &stash : stashes) {
        EXPECT_TRUE(stash_images(*stash).empty());
        EXPECT_TRUE(stash->action->Resources.at("sound").is_nil()) << stash->action->UUID;
        for (const auto &[name, content] : restoretest::tree(stash->images_folder))
            EXPECT_NE(content, "SECRET") << name;
    }
    EXPECT_TRUE(live_resource_files().empty());
}

TEST_F(ActionFileImport, UnusableFilesAreRefused)
{
    struct refused {
        const char *name;
        std::function<void()> make;
        const char *peek_warning; // none: peeking reads only manifests and never meets the fault
        const char *import_error;
    };
    const auto one_key = [](const fs::path &) { return std::vector{make_action("com.example.key")}; };
    const std::vector<refused> cases{
        {"not a zip archive", [&] { write_file(file, "plain text"); }, "profile bundle is of unknown type",
         "loading: failed to unzip profiles"},
        {"an entry that climbs out of the staging folder",
         [&] {
             write_pack(one_key);
             zip_pack();
             const auto zipped = testsupport::run_python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'a') as z:
    z.writestr('Profiles/../../escaped.txt', 'ESCAPED')
)",
                                                         {file.string()});
             ASSERT_EQ(zipped.exit_code, 0) << zipped.err;
         },
         nullptr, "loading: failed to unzip profiles"},
        {"a profile manifest that is not JSON",
         [&] {
             const auto profile = write_pack(one_key);
             write_file(profile.umbrella.folder / "manifest.json", "{ not json");
             zip_pack();
         },
         "internal loading error", "content error: no action found"},
        {"a page without actions",
         [&] {
             write_pack([](const fs::path &) { return std::vector<Action>{}; });
             zip_pack();
         },
         "no valid action data found", "content error: no action found"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        fs::remove_all(pack);
        fs::remove(file);
        each.make();
        storetest::Logs logs; // this case's records only

        const auto peeked = tcv::packaging::peek_actions(live, file);
        if (each.peek_warning) {
            EXPECT_TRUE(peeked.empty());
            EXPECT_TRUE(logs.has(1, "packaging", each.peek_warning));
        }
        EXPECT_TRUE(tcv::packaging::import_actions(live, resources, file).empty());
        EXPECT_TRUE(logs.has(0, "packaging", each.import_error));

        EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
        EXPECT_FALSE(fs::exists(dir / "tmp" / "escaped.txt"));
        EXPECT_TRUE(live_resource_files().empty());
        EXPECT_EQ(live_action(0), nullptr);
        EXPECT_TRUE(names_in(dir / "tmp").empty());
    }
}

} // namespace
