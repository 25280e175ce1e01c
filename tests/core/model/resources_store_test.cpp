// The resource store over a real folder: loading and repairing, adding, linking, pruning,
// deletions confined to the store's id folders, foreign manifests and concurrent readers.
#include "core/model/resources/resources.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using nlohmann::json;
using tcv::resources::Resources;

namespace {

const std::string id_a = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string id_b = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
const std::string id_c = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
const std::string id_d = "7d444840-9dc0-11d1-b245-5ffdce74fad2";

uuids::uuid uid(const std::string &text) { return *uuids::uuid::from_string(text); }

json read_json(const fs::path &file) { return json::parse(testsupport::read_file(file)); }

void write_manifest(const fs::path &root, const json &resources)
{
    testsupport::write_file(root / "manifest.json", json{{"resources", resources}}.dump(2));
}

// The messages of module "resources" at debug level and above.
std::vector<std::string> store_messages()
{
    std::vector<std::string> out;
    for (const json &record : testsupport::take_logged_json(spdlog::level::debug)) {
        if (record.value("module", "") == "resources")
            out.push_back(record.value("message", ""));
    }
    return out;
}

struct ResourcesStore : ::testing::Test {
    testsupport::TempDir tmp;
    fs::path root = tmp / "Resources";
    std::unique_ptr<Resources> store = std::make_unique<Resources>();

    void SetUp() override { testsupport::take_logged_records(); }

    // An empty id folder, which load() schedules for deletion in one batch with every other
    // deletion of that load: once it is gone and the pool is idle, all of them have run.
    const fs::path marker = root / "2c1e0b0a-0000-4000-8000-0000000000ff";
    void add_marker() { fs::create_directories(marker); }
    void wait_for_deletions()
    {
        ASSERT_TRUE(testsupport::wait_until([&] { return !fs::exists(marker); }));
        testsupport::drain_events();
    }

    bool load()
    {
        store->set_path(root);
        return store->load();
    }
    fs::path source(const std::string &name, const std::string &bytes = "data")
    {
        testsupport::write_file(tmp / "sources" / name, bytes);
        return tmp / "sources" / name;
    }
    json entries() { return read_json(root / "manifest.json")["resources"]; }
};

} // namespace

TEST_F(ResourcesStore, LoadWithoutManifestTakesUpIdFoldersAndDeletesEmptyOnes)
{
    testsupport::write_file(root / id_a / "click.wav", "wav");
    testsupport::write_file(root / id_b / ".DS_Store", "");
    fs::create_directories(root / id_c);
    fs::create_directories(root / id_d / "sub"); // a visible entry but no regular file
    fs::create_directories(root / "notes");
    testsupport::write_file(root / "readme.txt", "top");

    ASSERT_TRUE(load());
    EXPECT_EQ(entries(), (json{{id_a, {{"file", id_a + "/click.wav"}}}}));
    EXPECT_EQ(store->find(uid(id_a)), root / id_a / "click.wav");

    ASSERT_TRUE(testsupport::wait_until([&] { return !fs::exists(root / id_b) && !fs::exists(root / id_c); }));
    testsupport::drain_events();
    EXPECT_TRUE(fs::exists(root / id_d / "sub"));
    EXPECT_TRUE(fs::exists(root / "notes"));
    EXPECT_TRUE(fs::exists(root / "readme.txt"));
}

TEST_F(ResourcesStore, EmptyStoreWritesNullResourcesByteForByte)
{
    ASSERT_TRUE(load());
    EXPECT_EQ(testsupport::read_file(root / "manifest.json"), "{\n  \"resources\": null\n}");
}

TEST_F(ResourcesStore, ManifestTextByteForByte)
{
    ASSERT_TRUE(load());
    ASSERT_TRUE(store->add_file(uid(id_b), source("b.png")));
    const fs::path external = tmp / "sources" / "c.wav";
    const uuids::uuid linked = store->link(external);
    ASSERT_FALSE(linked.is_nil());

    std::vector<std::pair<std::string, std::string>> members = {
        {id_b, id_b + "/b.png"}, {uuids::to_string(linked), external.string()}};
    std::sort(members.begin(), members.end());
    std::string expected = "{\n  \"resources\": {\n";
    for (std::size_t i = 0; i < members.size(); ++i) {
        expected += "    \"" + members[i].first + "\": {\n      \"file\": \"" + members[i].second
                  + "\"\n    }" + (i + 1 < members.size() ? ",\n" : "\n");
    }
    expected += "  }\n}";
    EXPECT_EQ(testsupport::read_file(root / "manifest.json"), expected);
}

TEST_F(ResourcesStore, LoadDropsInternalEntriesWhoseFileIsGone)
{
    testsupport::write_file(root / id_a / "kept.wav", "x");
    testsupport::write_file(root / id_b / ".hidden", "");
    write_manifest(root, {{id_a, {{"file", id_a + "/kept.wav"}}},
                          {id_b, {{"file", id_b + "/gone.wav"}}},
                          {id_c, {{"file", (tmp / "gone-external.wav").string()}}},
                          {id_d, json::object()}});

    ASSERT_TRUE(load());
    EXPECT_EQ(entries(), (json{{id_a, {{"file", id_a + "/kept.wav"}}},
                               {id_c, {{"file", (tmp / "gone-external.wav").string()}}},
                               {id_d, {{"file", ""}}}}));
    EXPECT_EQ(store->find(uid(id_d)), root / ""); // an empty path is the store's folder
    EXPECT_TRUE(store->find(uid(id_b)).empty());
    ASSERT_TRUE(testsupport::wait_until([&] { return !fs::exists(root / id_b); }));
    EXPECT_TRUE(fs::exists(root / id_a / "kept.wav"));
}

// The folder of a dropped entry that still holds another file is taken up again, and that file
// must then survive: the folder is not deleted under the entry that now owns it.
TEST_F(ResourcesStore, DroppedEntrysFolderWithAnotherFileIsTakenUpAndKept)
{
    testsupport::write_file(root / id_b / "other.txt", "keep");
    write_manifest(root, {{id_b, {{"file", id_b + "/gone.wav"}}}});
    add_marker();

    ASSERT_TRUE(load());
    EXPECT_EQ(entries(), (json{{id_b, {{"file", id_b + "/other.txt"}}}}));
    wait_for_deletions();
    EXPECT_EQ(testsupport::read_file(root / id_b / "other.txt"), "keep");
}

TEST_F(ResourcesStore, ManifestThatCannotBeReadFailsUnlessItsBackupCan)
{
    testsupport::write_file(root / "manifest.json", "[1, 2]");
    EXPECT_TRUE(load()); // an unexpected shape is no failure

    testsupport::write_file(root / "manifest.json", "{ not json");
    EXPECT_FALSE(load());

    testsupport::write_file(root / id_a / "a.wav", "x");
    testsupport::write_file(root / "manifest.json.bak",
                            json{{"resources", {{id_a, {{"file", id_a + "/a.wav"}}}}}}.dump());
    ASSERT_TRUE(load());
    EXPECT_EQ(store->find(uid(id_a)), root / id_a / "a.wav");

    // A write interrupted after parking the old manifest leaves only the backup: still read.
    fs::remove(root / "manifest.json");
    ASSERT_TRUE(load());
    EXPECT_EQ(store->find(uid(id_a)), root / id_a / "a.wav");
}

TEST_F(ResourcesStore, LoadWithoutFolderThrowsAndSetPathForgetsEntries)
{
    EXPECT_THROW(store->load(), std::runtime_error);
    ASSERT_TRUE(load());
    ASSERT_TRUE(store->add_file(uid(id_a), source("a.wav")));
    store->set_path(root);
    EXPECT_TRUE(store->find(uid(id_a)).empty());
    ASSERT_TRUE(store->load());
    EXPECT_FALSE(store->find(uid(id_a)).empty());
    store->clear();
    EXPECT_TRUE(store->find(uid(id_a)).empty());
    EXPECT_TRUE(fs::exists(root / id_a / "a.wav"));
}

TEST_F(ResourcesStore, AddFileCopiesUnderSanitisedNameAndRefusesBadInput)
{
    ASSERT_TRUE(load());
    const fs::path odd = source("a:b?.wav", "sound");
    ASSERT_TRUE(store->add_file(uid(id_a), odd));
    EXPECT_EQ(testsupport::read_file(root / id_a / "a_b_.wav"), "sound");
    EXPECT_EQ(store->find(uid(id_a)), root / id_a / "a_b_.wav");
    ASSERT_TRUE(store->add_file(uid(id_b), odd)); // a second, independent copy
    EXPECT_EQ(testsupport::read_file(root / id_b / "a_b_.wav"), "sound");

    fs::create_directories(root / id_d);
    testsupport::write_file(root / id_d / "taken.wav", "old");
    const struct {
        const char *name;
        uuids::uuid id;
        fs::path source;
    } refused[] = {
        {"id already present", uid(id_a), source("other.wav")},
        {"relative source", uid(id_c), fs::path("sources") / "other.wav"},
        {"folder", uid(id_c), tmp / "sources"},
        {"missing source", uid(id_c), tmp / "nothing.wav"},
        {"existing destination", uid(id_d), source("taken.wav", "new")},
    };
    const std::string before = testsupport::read_file(root / "manifest.json");
    for (const auto &c : refused)
        EXPECT_FALSE(store->add_file(c.id, c.source)) << c.name;
    EXPECT_EQ(testsupport::read_file(root / "manifest.json"), before);
    EXPECT_EQ(testsupport::read_file(root / id_a / "a_b_.wav"), "sound");
    EXPECT_EQ(testsupport::read_file(root / id_d / "taken.wav"), "old");
}

TEST_F(ResourcesStore, FailedSaveUndoesAddAndLink)
{
    ASSERT_TRUE(load());
    // A folder at the manifest's backup name: the manifest cannot be written.
    testsupport::write_file(root / "manifest.json.bak" / "in-the-way", "");

    EXPECT_FALSE(store->add_file(uid(id_a), source("a.wav")));
    EXPECT_TRUE(store->find(uid(id_a)).empty());
    EXPECT_TRUE(store->link(tmp / "sources" / "a.wav").is_nil());
    ASSERT_TRUE(testsupport::wait_until([&] { return !fs::exists(root / id_a); }));

    fs::remove_all(root / "manifest.json.bak");
    EXPECT_TRUE(store->add_file(uid(id_a), tmp / "sources" / "a.wav"));
}

TEST_F(ResourcesStore, LinkFindsOrRegistersAbsolutePaths)
{
    ASSERT_TRUE(load());
    ASSERT_TRUE(store->add_file(uid(id_a), source("a.wav")));
    const fs::path external = tmp / "elsewhere" / "not-yet-there.png";

    const uuids::uuid first = store->link(external);
    ASSERT_FALSE(first.is_nil());
    EXPECT_EQ(store->link(external), first);
    EXPECT_EQ(store->link(root / id_a / "a.wav"), uid(id_a));
    EXPECT_TRUE(store->link("relative/a.png").is_nil());
    EXPECT_TRUE(store->link("").is_nil());
    EXPECT_EQ(store->find(first), external);
    EXPECT_EQ(entries().size(), 2u);
}

TEST_F(ResourcesStore, PruneDropsUnusedEntriesAndDeletesOnlyInternalFiles)
{
    ASSERT_TRUE(load());
    ASSERT_TRUE(store->add_file(uid(id_a), source("a.wav")));
    ASSERT_TRUE(store->add_file(uid(id_b), source("b.wav")));
    const fs::path external = source("external.wav");
    const uuids::uuid linked = store->link(external);
    testsupport::take_logged_records();

    store->prune_unused({uid(id_a)});
    EXPECT_EQ(entries(), (json{{id_a, {{"file", id_a + "/a.wav"}}}}));
    EXPECT_TRUE(store->find(linked).empty());
    ASSERT_TRUE(testsupport::wait_until([&] { return !fs::exists(root / id_b); }));
    EXPECT_TRUE(fs::exists(external));
    EXPECT_TRUE(fs::exists(root / id_a / "a.wav"));
    const auto messages = store_messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "pruned " + id_b), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), "pruned 2 resources from storage"),
              messages.end());

    // Nothing unused: logged, but the manifest is not written again.
    fs::remove(root / "manifest.json");
    store->prune_unused({uid(id_a)});
    EXPECT_FALSE(fs::exists(root / "manifest.json"));
    EXPECT_EQ(store_messages(), std::vector<std::string>{"pruned 0 resources from storage"});
}

TEST_F(ResourcesStore, DumpListsInternalThenExternalEntries)
{
    const fs::path external = tmp / "x.wav";
    testsupport::write_file(root / id_a / "a.wav", "x");
    write_manifest(root, {{id_a, {{"file", id_a + "/a.wav"}}}, {id_b, {{"file", external.string()}}}});
    ASSERT_TRUE(load());
    const auto messages = store_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Resources (" + root.string() + "):\n    internal:\n        " + id_a
                                   + ": " + id_a + "/a.wav\n    external:\n        " + id_b + ": "
                                   + external.string() + "\n");
}

// Entries of a manifest written elsewhere may point anywhere; dropping them deletes only id
// folders of this store that hold no other entry's file.
TEST_F(ResourcesStore, DeletionsStayInsideTheStoresIdFolders)
{
    testsupport::write_file(tmp / "victim" / "precious.txt", "keep");
    testsupport::write_file(root / "notes" / "n.txt", "keep");
    testsupport::write_file(root / id_c / "shared.wav", "keep");
    testsupport::write_file(tmp / "linked" / "kept.txt", "keep");
    fs::create_directory_symlink(tmp / "linked", root / id_d);
    write_manifest(root, {{id_a, {{"file", "../victim/gone.txt"}}},
                          {id_b, {{"file", "notes/gone.txt"}}},
                          {"2c1e0b0a-0000-4000-8000-000000000001", {{"file", id_c + "/gone.wav"}}},
                          {id_c, {{"file", id_c + "/shared.wav"}}},
                          {"2c1e0b0a-0000-4000-8000-000000000002", {{"file", id_d + "/gone.txt"}}},
                          {"2c1e0b0a-0000-4000-8000-000000000003", {{"file", "gone.txt"}}}});
    add_marker();

    ASSERT_TRUE(load());
    EXPECT_EQ(entries(), (json{{id_c, {{"file", id_c + "/shared.wav"}}},
                               {id_d, {{"file", id_d + "/kept.txt"}}}}));
    wait_for_deletions();
    EXPECT_EQ(testsupport::read_file(tmp / "victim" / "precious.txt"), "keep");
    EXPECT_EQ(testsupport::read_file(root / "notes" / "n.txt"), "keep");
    EXPECT_EQ(testsupport::read_file(root / id_c / "shared.wav"), "keep");
    EXPECT_EQ(testsupport::read_file(tmp / "linked" / "kept.txt"), "keep");
    EXPECT_TRUE(fs::exists(root / "manifest.json"));
}

// A bundle's resources may only name files inside the bundle's own folder.
TEST_F(ResourcesStore, ForeignStoreRefusesEntriesThatLeaveItsFolder)
{
    const fs::path secret = tmp / "home" / "secret.key";
    testsupport::write_file(secret, "secret");
    testsupport::write_file(root / id_a / "ok.wav", "ok");
    fs::create_directories(root / id_c);
    fs::create_symlink(secret, root / id_c / "link.key");
    write_manifest(root, {{id_a, {{"file", id_a + "/ok.wav"}}},
                          {id_b, {{"file", secret.string()}}},
                          {id_c, {{"file", id_c + "/link.key"}}},
                          {id_d, {{"file", "../home/secret.key"}}}});
    fs::create_directories(root / "2c1e0b0a-0000-4000-8000-000000000001");
    fs::create_symlink(secret, root / "2c1e0b0a-0000-4000-8000-000000000001" / "orphan.key");

    Resources foreign(Resources::Origin::foreign);
    foreign.set_path(root);
    ASSERT_TRUE(foreign.load());
    EXPECT_EQ(foreign.find(uid(id_a)), root / id_a / "ok.wav");
    for (const std::string &refused : {id_b, id_c, id_d, std::string("2c1e0b0a-0000-4000-8000-000000000001")})
        EXPECT_TRUE(foreign.find(uid(refused)).empty()) << refused;

    add_marker();
    ASSERT_TRUE(load()); // the user's own store keeps its external entries
    EXPECT_EQ(store->find(uid(id_b)), secret);
    wait_for_deletions();
    EXPECT_EQ(testsupport::read_file(secret), "secret");
}

TEST_F(ResourcesStore, ReadersSeeStableEntriesWhileWritersAdd)
{
    ASSERT_TRUE(load());
    ASSERT_TRUE(store->add_file(uid(id_a), source("a.wav")));
    const fs::path expected = root / id_a / "a.wav";
    for (int i = 0; i < 20; ++i)
        source("s" + std::to_string(i) + ".wav");

    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 6; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                if (store->find(uid(id_a)) != expected)
                    ++mismatches;
            }
        });
    }
    std::vector<uuids::uuid> added;
    std::thread writer([&] {
        for (int i = 0; i < 20; ++i) {
            const uuids::uuid id = uuids::random_uuid();
            if (store->add_file(id, tmp / "sources" / ("s" + std::to_string(i) + ".wav")))
                added.push_back(id);
            store->link(tmp / "links" / std::to_string(i));
        }
    });
    writer.join();
    done = true;
    for (auto &reader : readers)
        reader.join();

    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(added.size(), 20u);
    EXPECT_EQ(entries().size(), 41u);
    for (const uuids::uuid &id : added)
        EXPECT_TRUE(fs::exists(store->find(id)));
}
