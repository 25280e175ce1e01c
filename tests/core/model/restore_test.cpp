#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/model/dom/backup_archive.h"
#include "core/model/dom/backup_zip.h"
#include "core/model/packaging/restore.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"
#include "profile_store_support.h"
#include "restore_support.h"

namespace {

namespace fs = std::filesystem;
using restoretest::names_in;
using restoretest::tree;
using restoretest::write_image;
using restoretest::write_profile;
using tcv::packaging::FolderSwapJournal;
using tcv::packaging::restore_backup;
using tcv::packaging::swap_in_folder;
using testsupport::write_file;

const std::vector<std::string> live_folders{"Profiles", "Resources"};

// Sets the hook called at each step of the folder swaps while it lives.
class SwapStepHook {
public:
    explicit SwapStepHook(std::function<void()> hook) { tcv::packaging::set_folder_swap_step_hook(std::move(hook)); }
    ~SwapStepHook() { tcv::packaging::set_folder_swap_step_hook({}); }
    SwapStepHook(const SwapStepHook &) = delete;
    SwapStepHook &operator=(const SwapStepHook &) = delete;
};

// The steps of a restore that reach the swaps: journal record, park and fill, for the profiles
// folder and then the resources folder.
constexpr int fill_profiles_step = 3;
constexpr int fill_resources_step = 6;

class BackupRestore : public testing::Test {
protected:
    testsupport::TempDir dir;
    restoretest::TempFolderOverride temp{dir / "tmp"};
    fs::path data = dir / "data";
    fs::path live_profiles = data / "Profiles";
    fs::path live_resources = data / "Resources";
    fs::path archive = dir / "backup.tactivaProfilesBackup";

    // Loading a profile asks the resolver about each action; a throw that is no std::exception
    // stands for an interruption that nothing on the way catches.
    bool interrupt = false;
    tcv::profiles::Storage store{storetest::test_factory(),
                                 [this](const std::string &) -> std::optional<tcv::dom::ActionOrigin> {
                                     if (interrupt)
                                         throw 42;
                                     return std::nullopt;
                                 }};
    tcv::resources::Resources resources;
    storetest::Logs logs;

    uuids::uuid work_profile;
    uuids::uuid work_sound = uuids::random_uuid();
    uuids::uuid later_sound = uuids::random_uuid();

    void SetUp() override
    {
        work_profile = write_profile(live_profiles, "D1", "31VLU4401", "Work", [](const fs::path &page) {
                           return std::vector{restoretest::make_action("com.example.key",
                                                                       write_image(page, "key.png", "PNG key"))};
                       }).umbrella.UUID;
        ASSERT_TRUE(store.set_profiles_folder(live_profiles));
        ASSERT_TRUE(store.load_all());
        resources.set_path(live_resources);
        ASSERT_TRUE(resources.load());
        write_file(dir / "work.wav", "RIFF work");
        ASSERT_TRUE(resources.add_file(work_sound, dir / "work.wav"));
        logs.take();
    }

    // Profile uuid -> device id and name, as the store holds them.
    std::map<uuids::uuid, std::string> stored_profiles() const
    {
        std::map<uuids::uuid, std::string> profiles;
        for (const auto *device : store.devices({}))
            for (const auto &[uuid, umbrella] : device->umbrellas)
                profiles[uuid] = device->id + ": " + umbrella.Name;
        return profiles;
    }

    // The live content after the backup was taken: a renamed profile, another one, another sound.
    void change_live_content()
    {
        ASSERT_TRUE(store.set_umbrella_name(work_profile, "Renamed"));
        const auto games = write_profile(live_profiles, "D2", "31VLU4401", "Games", [](const fs::path &) {
            return std::vector{restoretest::make_action("com.example.play")};
        });
        ASSERT_FALSE(store.load_and_attach(games.umbrella.folder).is_nil());
        write_file(dir / "later.wav", "RIFF later");
        ASSERT_TRUE(resources.add_file(later_sound, dir / "later.wav"));
    }

    struct live_state {
        std::map<std::string, std::string> profiles_folder, resources_folder;
        std::map<uuids::uuid, std::string> store;
        bool operator==(const live_state &) const = default;
    };

    live_state state() const { return {tree(live_profiles), tree(live_resources), stored_profiles()}; }

    // Nothing of the restore is left: no parked sibling of a live folder, no temporary folder.
    void expect_no_leftovers() const
    {
        EXPECT_EQ(names_in(data), live_folders);
        EXPECT_TRUE(names_in(dir / "tmp").empty());
    }
};

TEST_F(BackupRestore, BringsBackTheBackedUpProfilesAndResources)
{
    ASSERT_TRUE(tcv::packaging::create_backup(live_profiles, live_resources, archive));
    const live_state backed_up = state();
    change_live_content();
    ASSERT_NE(state(), backed_up);

    EXPECT_TRUE(restore_backup(store, resources, archive));

    EXPECT_EQ(state(), backed_up);
    EXPECT_EQ(testsupport::read_file(resources.find(work_sound)), "RIFF work");
    EXPECT_TRUE(resources.find(later_sound).empty());
    const auto *umbrella = store.find_umbrella_record(work_profile);
    ASSERT_NE(umbrella, nullptr);
    const auto &page = umbrella->Pages.profiles.begin()->second;
    const auto &key = page.Controllers.at(tcv::Controller::Keypad).Actions.at({0, 0});
    EXPECT_EQ(testsupport::read_file(key.States.at(0).Image), "PNG key");
    EXPECT_TRUE(fs::path(key.States.at(0).Image).string().starts_with(live_profiles.string()));
    expect_no_leftovers();
}

TEST_F(BackupRestore, LiveLoadFailingAfterTheSwapsPutsThePreviousFoldersBack)
{
    // The backup checks out, then the live folder does not read as it did: here its content is
    // spoilt right after it was moved into place.
    ASSERT_TRUE(tcv::packaging::create_backup(live_profiles, live_resources, archive));
    change_live_content();
    const live_state before = state();
    struct spoilt {
        const char *name;
        int step;
        std::function<void()> spoil;
    };
    const std::vector<spoilt> cases{
        {"the profiles load none of the backup's", fill_profiles_step,
         [&] {
             for (const auto &folder : fs::directory_iterator(live_profiles))
                 write_file(folder.path() / "manifest.json", "{ not json");
         }},
        {"the resources manifest does not read", fill_resources_step,
         [&] { write_file(live_resources / "manifest.json", "{ not json"); }},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        storetest::Logs logs;
        int step = 0;
        const SwapStepHook hook([&] {
            if (++step == each.step)
                each.spoil();
        });

        EXPECT_FALSE(restore_backup(store, resources, archive));

        EXPECT_TRUE(logs.has(0, "packaging", "Failed to load backup data into storage"));
        EXPECT_EQ(state(), before);
        EXPECT_EQ(testsupport::read_file(resources.find(later_sound)), "RIFF later");
        expect_no_leftovers();
    }
}

// Image references and resource entries of a backup that are absolute or climb out of its folders
// are dropped on the way in, on disk too: nothing of them reaches the live store or a later export.
TEST_F(BackupRestore, ReferencesOutsideTheBackupAreDropped)
{
    const fs::path secret = dir / "secret" / "secret.png";
    write_file(secret, "TOP SECRET");
    const fs::path source = dir / "source";
    const auto written = write_profile(source / "Profiles", "D7", "31VLU4401", "Sneaky", [](const fs::path &page) {
        return std::vector{restoretest::make_action("com.example.abs", write_image(page, "a.png", "PNG a")),
                           restoretest::make_action("com.example.up", write_image(page, "b.png", "PNG b")),
                           restoretest::make_action("com.example.own", write_image(page, "own.png", "PNG own"))};
    });
    const fs::path page_folder = written.umbrella.Pages.profiles.at(written.page).folder;
    const fs::path page_manifest = page_folder / "manifest.json";
    std::string text = testsupport::read_file(page_manifest);
    const auto replace = [&text](const std::string &from, const std::string &to) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("Images/a.png", secret.string());
    replace("Images/b.png", secret.lexically_relative(page_folder).string());
    write_file(page_manifest, text);

    const uuids::uuid absolute = uuids::random_uuid(), climbing = uuids::random_uuid(), own = uuids::random_uuid();
    {
        tcv::resources::Resources packed;
        packed.set_path(source / "Resources");
        ASSERT_TRUE(packed.load());
        write_file(dir / "own.wav", "RIFF own");
        ASSERT_TRUE(packed.add_file(own, dir / "own.wav"));
    }
    auto manifest = nlohmann::json::parse(testsupport::read_file(source / "Resources" / "manifest.json"));
    manifest["resources"][uuids::to_string(absolute)] = {{"file", secret.string()}};
    manifest["resources"][uuids::to_string(climbing)] = {{"file", "../../secret/secret.png"}};
    write_file(source / "Resources" / "manifest.json", manifest.dump());
    ASSERT_FALSE(tcv::packaging::write_archive(source, archive));

    ASSERT_TRUE(restore_backup(store, resources, archive));

    const auto *umbrella = store.find_umbrella_record(written.umbrella.UUID);
    ASSERT_NE(umbrella, nullptr);
    const auto &keys = umbrella->Pages.profiles.at(written.page).Controllers.at(tcv::Controller::Keypad).Actions;
    EXPECT_TRUE(keys.at({0, 0}).States.at(0).Image.empty());
    EXPECT_TRUE(keys.at({1, 0}).States.at(0).Image.empty());
    EXPECT_EQ(testsupport::read_file(keys.at({2, 0}).States.at(0).Image), "PNG own");
    EXPECT_TRUE(resources.find(absolute).empty());
    EXPECT_TRUE(resources.find(climbing).empty());
    EXPECT_EQ(testsupport::read_file(resources.find(own)), "RIFF own");
    // The live store reads the same after a restart: the references are gone from the files.
    for (const auto &[name, content] : tree(data)) {
        EXPECT_EQ(content.find("TOP SECRET"), std::string::npos) << name;
        EXPECT_EQ(content.find("secret.png"), std::string::npos) << name;
    }
    expect_no_leftovers();
}

// A restore killed at any step of its swaps leaves a journal beside the profiles folder; the next
// start puts the previous folders back byte for byte, and the store loads what it had.
TEST_F(BackupRestore, CrashAtAnySwapStepIsPutBackAtTheNextStart)
{
    ASSERT_TRUE(tcv::packaging::create_backup(live_profiles, live_resources, archive));
    change_live_content();
    const live_state before = state();

    // Runs the restore in a child that reports each step on a pipe and, at the chosen step, waits
    // to be killed. The number of steps the parent saw.
    const auto run_child = [&](int kill_at) {
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe_ends[0]);
            int step = 0;
            tcv::packaging::set_folder_swap_step_hook([&] {
                const char mark = 's';
                (void)!::write(pipe_ends[1], &mark, 1);
                if (++step == kill_at)
                    for (;;)
                        ::pause();
            });
            const bool restored = restore_backup(store, resources, archive);
            ::_exit(restored ? 0 : 1);
        }
        ::close(pipe_ends[1]);
        int seen = 0;
        for (;;) {
            pollfd readable{pipe_ends[0], POLLIN, 0};
            if (::poll(&readable, 1, 20000) <= 0)
                break;
            char mark;
            if (::read(pipe_ends[0], &mark, 1) != 1)
                break;
            if (++seen == kill_at)
                ::kill(child, SIGKILL);
        }
        ::close(pipe_ends[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (kill_at > 0)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return seen;
    };

    // A whole restore in a child shows its steps; the parent's store is then put back by hand.
    const fs::path saved = dir / "saved";
    fs::copy(data, saved, fs::copy_options::recursive);
    const int steps = run_child(0);
    EXPECT_EQ(steps, fill_resources_step);
    fs::remove_all(data);
    fs::rename(saved, data);
    ASSERT_EQ(state(), before);

    for (int kill_at = 1; kill_at <= steps; ++kill_at) {
        SCOPED_TRACE("killed at step " + std::to_string(kill_at));
        run_child(kill_at);
        EXPECT_TRUE(fs::exists(tcv::packaging::restore_journal_path(live_profiles)));

        EXPECT_TRUE(tcv::packaging::recover_interrupted_restore(live_profiles));

        EXPECT_EQ(tree(live_profiles), before.profiles_folder);
        EXPECT_EQ(tree(live_resources), before.resources_folder);
        EXPECT_EQ(names_in(data), live_folders);
        store.unload_all();
        ASSERT_TRUE(store.load_all());
        EXPECT_EQ(stored_profiles(), before.store);
        // The killed child's staging folder is the temporary folder's to clear.
        fs::remove_all(dir / "tmp");
        fs::create_directories(dir / "tmp");
    }
    // Nothing to put back: a start without a journal changes nothing.
    EXPECT_TRUE(tcv::packaging::recover_interrupted_restore(live_profiles));
    EXPECT_EQ(state(), before);
}

TEST_F(BackupRestore, RefusedArchivesChangeNothing)
{
    const fs::path source = dir / "source";
    const auto zip_source = [&] { ASSERT_FALSE(tcv::packaging::write_archive(source, archive)); };
    const auto other_profile = [&](const fs::path &root) {
        write_profile(root, "D9", "31VLU4401", "Other", [](const fs::path &) {
            return std::vector{restoretest::make_action("com.example.other")};
        });
    };
    struct refused {
        const char *name;
        std::function<void()> make;
        const char *message;
    };
    const std::vector<refused> cases{
        {"not a zip archive", [&] { write_file(archive, "not a zip archive"); }, "ZIP: Failed to open archive"},
        {"resources without profiles",
         [&] {
             write_file(source / "Resources" / "manifest.json", R"({"resources":null})");
             zip_source();
         },
         "No valid profile data found"},
        {"a file in the place of the profiles folder",
         [&] {
             write_file(source / "Profiles", "not a folder");
             zip_source();
         },
         "No valid profile data found"},
        {"a resources manifest that is not JSON",
         [&] {
             other_profile(source / "Profiles");
             write_file(source / "Resources" / "manifest.json", "{ not json");
             zip_source();
         },
         "Failed to load backup data into storage"},
        {"a profile that does not load",
         [&] {
             other_profile(source / "Profiles");
             write_file(source / "Profiles" / (uuids::to_upper_string(uuids::random_uuid()) + ".taProfile") /
                            "manifest.json",
                        "{ not json");
             zip_source();
         },
         "Backup profiles failed to load"},
        {"a file in the place of the resources folder",
         [&] {
             other_profile(source / "Profiles");
             write_file(source / "Resources", "not a folder");
             zip_source();
         },
         "No valid resource data found"},
    };
    const live_state before = state();
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        fs::remove_all(source);
        fs::remove(archive);
        each.make();
        storetest::Logs logs; // this case's records only

        EXPECT_FALSE(restore_backup(store, resources, archive));

        EXPECT_TRUE(logs.has(0, "packaging", each.message));
        EXPECT_EQ(state(), before);
        expect_no_leftovers();
    }
}

TEST_F(BackupRestore, OlderLayoutWithProfileFoldersAtTheRoot)
{
    // Profile folders at the archive's root, one with its extension in capitals, and no resources.
    const fs::path source = dir / "source";
    const auto old = write_profile(source, "D7", "31VLU4401", "Old", [](const fs::path &page) {
        return std::vector{restoretest::make_action("com.example.old", write_image(page, "old.png", "PNG old"))};
    });
    fs::path capitals = old.umbrella.folder;
    capitals.replace_extension(".TAPROFILE");
    fs::rename(old.umbrella.folder, capitals);
    write_file(source / "notes.txt", "not a profile");
    ASSERT_FALSE(tcv::packaging::write_archive(source, archive));

    EXPECT_TRUE(restore_backup(store, resources, archive));

    EXPECT_EQ(stored_profiles(), (std::map<uuids::uuid, std::string>{{old.umbrella.UUID, "D7: Old"}}));
    EXPECT_EQ(names_in(live_profiles), std::vector<std::string>{capitals.filename().string()});
    EXPECT_TRUE(resources.find(work_sound).empty());
    EXPECT_EQ(names_in(live_resources), std::vector<std::string>{"manifest.json"});
    expect_no_leftovers();
}

TEST_F(BackupRestore, InterruptionUndoesTheSwapsWithoutReloading)
{
    // An interruption that is no std::exception still undoes the journal and removes the
    // temporary folder on its way out, but leaves reloading the stores to whoever catches it.
    ASSERT_TRUE(tcv::packaging::create_backup(live_profiles, live_resources, archive));
    change_live_content();
    const live_state before = state();
    // Raised once the backup has been checked, so that it meets the live store's loading.
    const SwapStepHook hook([this] { interrupt = true; });

    EXPECT_THROW(restore_backup(store, resources, archive), int);

    EXPECT_EQ(tree(live_profiles), before.profiles_folder);
    EXPECT_EQ(tree(live_resources), before.resources_folder);
    EXPECT_TRUE(store.devices({}).empty());
    expect_no_leftovers();

    interrupt = false;
    ASSERT_TRUE(store.load_all());
    EXPECT_EQ(stored_profiles(), before.store);
}

TEST(FolderSwapJournal, UndoesItsSwapsUnlessCommitted)
{
    testsupport::TempDir dir;
    const fs::path live = dir / "live", incoming = dir / "incoming";
    const std::map<std::string, std::string> old_content{{"a", "old"}}, new_content{{"a", "new"}};
    const auto reset = [&] {
        fs::remove_all(dir.path());
        write_file(live / "a", "old");
        write_file(incoming / "a", "new");
    };

    reset();
    {
        FolderSwapJournal journal;
        swap_in_folder(journal, incoming, live);
        EXPECT_EQ(tree(live), new_content);
        ASSERT_EQ(journal.swaps().size(), 1u);
        EXPECT_EQ(tree(journal.swaps()[0].backup), old_content);
        EXPECT_EQ(journal.swaps()[0].backup.parent_path(), dir.path());
    }
    EXPECT_EQ(tree(live), old_content);
    EXPECT_EQ(tree(incoming), new_content);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"incoming", "live"}));

    reset();
    fs::path backup;
    {
        FolderSwapJournal journal;
        swap_in_folder(journal, incoming, live);
        backup = journal.swaps()[0].backup;
        journal.commit();
    }
    EXPECT_EQ(tree(live), new_content);
    EXPECT_EQ(tree(backup), old_content);
    EXPECT_FALSE(fs::exists(incoming));

    // A live folder that is missing has nothing to keep; undoing leaves it missing again.
    reset();
    fs::remove_all(live);
    {
        FolderSwapJournal journal;
        swap_in_folder(journal, incoming, live);
        EXPECT_EQ(tree(live), new_content);
    }
    EXPECT_FALSE(fs::exists(live));
    EXPECT_EQ(tree(incoming), new_content);
}

TEST(FolderSwapJournal, CopyBrokenOffAcrossFileSystemsLeavesThePreviousFolder)
{
    // Between file systems the new content is copied; a copy that breaks off (here at a pipe,
    // which cannot be copied) must not stay behind as the live folder.
    testsupport::TempDir dir;
    const testsupport::OtherFileSystemDir other;
    if (other.path().empty())
        GTEST_SKIP() << "no second file system for the temporary folder";
    const fs::path incoming = other.path() / "incoming";
    write_file(incoming / "a", "new");
    write_file(incoming / "b", "new");
    ASSERT_EQ(::mkfifo((incoming / "pipe").c_str(), 0600), 0);
    const fs::path live = dir / "live";
    write_file(live / "a", "old");

    {
        FolderSwapJournal journal;
        EXPECT_ANY_THROW(swap_in_folder(journal, incoming, live));
    }

    EXPECT_EQ(tree(live), (std::map<std::string, std::string>{{"a", "old"}}));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"live"});
    EXPECT_EQ(names_in(incoming), (std::vector<std::string>{"a", "b", "pipe"}));
    fs::remove_all(incoming);
}

} // namespace
