// Hostile bundles, single-action files, backups and plug-in folders, made here, through every entry
// point that takes them: each is refused with an error record or comes in cleaned, the live stores
// hold the same bytes as before when it is refused, and the temporary folder is empty afterwards.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QThreadPool>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/base/util/input_limits.h"
#include "core/model/dom/plugin_import.h"
#include "core/model/packaging/import_action.h"
#include "core/model/packaging/importer.h"
#include "core/model/packaging/package_info.h"
#include "core/model/packaging/restore.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"
#include "profile_store_support.h"
#include "restore_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tcv::packaging::Importer;
using testsupport::read_file;
using testsupport::write_file;

constexpr int bomb_depth = 100000;
constexpr std::uintmax_t bomb_bytes = tcv::limits::member_bytes + 1024 * 1024;
constexpr const char *secret_text = "TOP SECRET";

// One archive member as the Python writer is told to write it: the bytes of a file, a text, that
// many zero bytes, or JSON nested that deep.
struct Member {
    std::string name;
    std::string kind; // "file", "text", "zeros", "deep"
    std::string value;
    unsigned mode = 0100644;
};

void write_zip(const fs::path &archive, const std::vector<Member> &members)
{
    json listed = json::array();
    for (const auto &m : members)
        listed.push_back({m.name, m.kind, m.value, m.mode});
    const fs::path listing = archive.string() + ".members.json";
    write_file(listing, listed.dump());
    const auto result = testsupport::run_python(R"(
import json, sys, warnings, zipfile
warnings.simplefilter('ignore')
members = json.load(open(sys.argv[2]))
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, kind, value, mode in members:
        info = zipfile.ZipInfo(name)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = mode << 16
        if kind == 'zeros':
            with z.open(info, 'w', force_zip64=True) as out:
                left, block = int(value), bytes(1 << 20)
                while left > 0:
                    out.write(block[:min(left, len(block))])
                    left -= len(block)
        elif kind == 'deep':
            z.writestr(info, '[' * int(value) + ']' * int(value))
        elif kind == 'file':
            z.writestr(info, open(value, 'rb').read())
        else:
            z.writestr(info, value)
)",
                                                {archive.string(), listing.string()});
    fs::remove(listing);
    ASSERT_EQ(result.exit_code, 0) << result.err;
}

// Every file below the folder as a member named by its relative path.
std::vector<Member> members_of(const fs::path &folder)
{
    std::vector<Member> members;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            members.push_back({entry.path().lexically_relative(folder).generic_string(), "file", entry.path().string()});
    return members;
}

// Every file and folder below the root with a hash of its content and its permission bits.
std::map<std::string, std::string> hashed_tree(const fs::path &root)
{
    std::map<std::string, std::string> items;
    if (!fs::exists(root))
        return items;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        const auto perms = std::to_string(static_cast<unsigned>(entry.symlink_status().permissions()));
        const std::string content = entry.is_regular_file() ? read_file(entry.path()) : "<dir>";
        items[entry.path().lexically_relative(root).generic_string()] =
            std::to_string(std::hash<std::string>{}(content)) + " " + perms;
    }
    return items;
}

// A file of the tree with a set-id bit or writable by others, or one holding the secret text.
std::vector<std::string> unclean_files(const fs::path &root)
{
    std::vector<std::string> found;
    if (!fs::exists(root))
        return found;
    constexpr auto unsafe = fs::perms::set_uid | fs::perms::set_gid | fs::perms::others_write;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        const auto perms = entry.symlink_status().permissions();
        if ((perms & unsafe) != fs::perms::none)
            found.push_back(entry.path().string() + " (mode)");
        if (entry.is_regular_file() && read_file(entry.path()).find(secret_text) != std::string::npos)
            found.push_back(entry.path().string() + " (secret)");
    }
    return found;
}

// What each fixture must come to.
enum class Outcome { refused, cleaned, either };

// How a fixture changes the members of a well-made archive.
struct Fixture {
    const char *name;
    std::function<void(std::vector<Member> &, const fs::path &secret)> spoil;
};

bool is_profile_manifest(const std::string &name)
{
    return name.starts_with("Profiles/") && name.ends_with("/manifest.json");
}

// The member of the first page's manifest (below a profile's own "Profiles" folder).
Member &page_manifest(std::vector<Member> &members)
{
    for (auto &m : members)
        if (is_profile_manifest(m.name) && m.name.find(".taProfile/Profiles/") != std::string::npos)
            return m;
    ADD_FAILURE() << "no page manifest";
    return members.front();
}

std::string profile_folder_of(const Member &page)
{
    return page.name.substr(0, page.name.find(".taProfile/") + std::string(".taProfile").size());
}

const std::vector<Fixture> &fixtures()
{
    static const std::vector<Fixture> all{
        {"depth bomb",
         [](std::vector<Member> &members, const fs::path &) {
             for (auto &m : members)
                 if (m.name == "package.json" || is_profile_manifest(m.name))
                     m = {m.name, "deep", std::to_string(bomb_depth)};
         }},
        {"size bomb",
         [](std::vector<Member> &members, const fs::path &) {
             const Member &page = page_manifest(members);
             const std::string folder = page.name.substr(0, page.name.size() - std::string("manifest.json").size());
             members.push_back({folder + "Images/huge.png", "zeros", std::to_string(bomb_bytes)});
         }},
        {"duplicate member names",
         [](std::vector<Member> &members, const fs::path &) {
             const Member &page = page_manifest(members);
             members.push_back({profile_folder_of(page) + "/manifest.json", "text",
                                R"({"Version":"3.0","Name":"Evil","Device":{"Model":"31VKM4401","UUID":"X"}})"});
         }},
        {"0777 and set-uid modes",
         [](std::vector<Member> &members, const fs::path &) {
             for (auto &m : members)
                 m.mode = 0104777;
         }},
        {"outside references",
         [](std::vector<Member> &members, const fs::path &secret) {
             Member &page = page_manifest(members);
             std::string text = read_file(page.value);
             const auto replace = [&text](const std::string &from, const std::string &to) {
                 const auto at = text.find(from);
                 ASSERT_NE(at, std::string::npos) << from;
                 text.replace(at, from.size(), to);
             };
             replace("Images/a.png", secret.string());
             // Enough steps up to reach the file system's root from wherever the archive is unpacked.
             std::string climb;
             for (int i = 0; i < 40; ++i)
                 climb += "../";
             replace("Images/b.png", climb + secret.relative_path().string());
             page = {page.name, "text", text};
             for (auto &m : members)
                 if (m.name == "Resources/manifest.json")
                     m = {m.name, "text",
                          json{{"resources",
                                {{uuids::to_string(uuids::random_uuid()), {{"file", secret.string()}}},
                                 {uuids::to_string(uuids::random_uuid()), {{"file", "../../../secret.png"}}}}}}
                              .dump()};
         }},
    };
    return all;
}

class HostileInputs : public testing::Test {
protected:
    testsupport::TempDir dir;
    restoretest::TempFolderOverride temp{dir / "tmp"};
    fs::path live_root = dir / "live";
    fs::path secret = dir / "private" / "secret.png";
    std::shared_ptr<tcv::profiles::Storage> live = std::make_shared<tcv::profiles::Storage>(
        storetest::test_factory(),
        [](const std::string &) -> std::optional<tcv::dom::ActionOrigin> { return std::nullopt; });
    std::shared_ptr<tcv::resources::Resources> resources = std::make_shared<tcv::resources::Resources>();
    std::shared_ptr<Importer> importer = std::make_shared<Importer>(live, resources);

    void SetUp() override
    {
        write_file(secret, secret_text);
        restoretest::write_profile(live_root / "Profiles", "LIVE", "31VKM4401", "Mine", [](const fs::path &page) {
            return std::vector{restoretest::make_action("com.example.mine",
                                                        restoretest::write_image(page, "mine.png", "PNG mine"))};
        });
        ASSERT_TRUE(live->set_profiles_folder(live_root / "Profiles"));
        ASSERT_TRUE(live->load_all());
        resources->set_path(live_root / "Resources");
        ASSERT_TRUE(resources->load());
    }

    void TearDown() override
    {
        importer.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // A well-made archive's folder: a profile of the model on one page with two imaged keys, and
    // resources; with a package description unless it is a backup.
    fs::path write_source(const std::string &name, const std::string &model, bool with_package)
    {
        const fs::path source = dir / "sources" / name;
        if (with_package) {
            tcv::packaging::PackageInfo info;
            info.format_version = 1;
            info.device_model = model;
            write_file(source / "package.json", tcv::packaging::package_info_text(info));
        }
        restoretest::write_profile(source / "Profiles", "SRC", model, "Incoming", [](const fs::path &page) {
            return std::vector{
                restoretest::make_action("com.example.a", restoretest::write_image(page, "a.png", "PNG a")),
                restoretest::make_action("com.example.b", restoretest::write_image(page, "b.png", "PNG b"))};
        });
        write_file(source / "Resources" / "manifest.json", R"({"resources":null})");
        return source;
    }

    // Runs the entry point on each fixture made from the source: refused ones must leave the live
    // stores' bytes as they were and log an error or warning, accepted ones must leave nothing
    // unclean in the live stores; the temporary folder must end empty either way. The entry point
    // tells whether it accepted the input.
    void check_each(const fs::path &source, const std::map<std::string, Outcome> &outcomes,
                    const std::function<bool(const fs::path &)> &enter)
    {
        for (const auto &fixture : fixtures()) {
            SCOPED_TRACE(fixture.name);
            auto members = members_of(source);
            fixture.spoil(members, secret);
            const fs::path archive = dir / "hostile.zip";
            write_zip(archive, members);
            settle();
            const auto before = hashed_tree(live_root);
            storetest::Logs logs;

            const bool accepted = enter(archive);
            settle();

            const Outcome expected = outcomes.at(fixture.name);
            if (expected == Outcome::refused) {
                EXPECT_FALSE(accepted) << "must be refused";
            }
            if (expected == Outcome::cleaned) {
                EXPECT_TRUE(accepted) << "must come in cleaned";
            }
            if (accepted) {
                EXPECT_EQ(unclean_files(live_root), std::vector<std::string>{});
            } else {
                EXPECT_EQ(hashed_tree(live_root), before);
                bool reported = false;
                for (const auto &e : logs.take())
                    reported = reported || e.level <= 1;
                EXPECT_TRUE(reported) << "no error record";
            }
            EXPECT_EQ(restoretest::names_in(dir / "tmp"), std::vector<std::string>{});
            fs::remove_all(dir / "tmp");
            fs::create_directories(dir / "tmp");
            fs::remove(archive);
        }
    }

    // Lets queued removals and pool jobs run out.
    static void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        testsupport::wait_until([] { return false; }, std::chrono::milliseconds(50));
        QThreadPool::globalInstance()->waitForDone();
    }

    // Both halves of an asynchronous import, replacing the device's profiles; true when both
    // delivered.
    bool import_async(const fs::path &bundle)
    {
        auto prepared = importer->task_group().spawn(&Importer::prepare_profile_async, importer.get(), bundle,
                                                     std::string("LIVE"), std::string("31VKM4401"));
        if (!testsupport::wait_until([&] { return prepared.isFinished(); }) ||
            !testsupport::failure_of(prepared).empty())
            return false;
        auto integrated = importer->task_group().spawn(&Importer::integrate_profiles_async, importer.get(),
                                                       prepared.result(), true);
        prepared = {};
        return testsupport::wait_until([&] { return integrated.isFinished(); }) &&
               testsupport::failure_of(integrated).empty() && !integrated.result().empty();
    }
};

TEST_F(HostileInputs, BundlePreview)
{
    const fs::path source = write_source("bundle", "31VKM4401", true);
    // A preview reads the description and manifests only: what it never unpacks cannot harm.
    check_each(source,
               {{"depth bomb", Outcome::refused},
                {"size bomb", Outcome::either},
                {"duplicate member names", Outcome::refused},
                {"0777 and set-uid modes", Outcome::either},
                {"outside references", Outcome::either}},
               [](const fs::path &bundle) {
                   const auto peeked = Importer::peek_profiles(bundle);
                   return peeked.type == tcv::packaging::bundle_type::version1 && !peeked.profiles.empty();
               });
}

TEST_F(HostileInputs, BundleImport)
{
    const fs::path source = write_source("bundle", "31VKM4401", true);
    check_each(source,
               {{"depth bomb", Outcome::refused},
                {"size bomb", Outcome::refused},
                {"duplicate member names", Outcome::refused},
                {"0777 and set-uid modes", Outcome::either},
                {"outside references", Outcome::cleaned}},
               [this](const fs::path &bundle) {
                   const bool async = import_async(bundle);
                   const bool sync = !importer->import_profiles(bundle, "LIVE", "31VKM4401", true).empty();
                   EXPECT_EQ(async, sync) << "both forms decide alike";
                   return async || sync;
               });
}

TEST_F(HostileInputs, ActionFilePreviewAndImport)
{
    const fs::path source = write_source("action", "Fake/Storage", true);
    check_each(source,
               {{"depth bomb", Outcome::refused},
                {"size bomb", Outcome::refused},
                {"duplicate member names", Outcome::refused},
                {"0777 and set-uid modes", Outcome::either},
                {"outside references", Outcome::cleaned}},
               [this](const fs::path &file) {
                   // A preview reads manifests only, so it may pass a size bomb; it must not leave
                   // anything behind either way.
                   (void)tcv::packaging::peek_actions(*live, file);
                   const auto stashes = tcv::packaging::import_actions(*live, *resources, file);
                   for (const auto &stash : stashes) {
                       if (!stash->images_folder.empty()) {
                           EXPECT_EQ(unclean_files(stash->images_folder), std::vector<std::string>{});
                       }
                   }
                   return !stashes.empty();
               });
}

TEST_F(HostileInputs, BackupRestore)
{
    const fs::path source = write_source("backup", "31VKM4401", false);
    check_each(source,
               {{"depth bomb", Outcome::refused},
                {"size bomb", Outcome::refused},
                {"duplicate member names", Outcome::refused},
                {"0777 and set-uid modes", Outcome::either},
                {"outside references", Outcome::cleaned}},
               [this](const fs::path &archive) { return importer->restore_backup(archive); });
}

// A plug-in folder is read where it lies: a hostile one is refused, or read without what it names
// outside itself, and the folder itself is left as it was.
TEST_F(HostileInputs, PluginFolderImport)
{
    const fs::path folder = dir / "plugins" / "com.example.hostile.taPlugin";
    const json manifest{{"UUID", "com.example.hostile"}, {"Name", "Hostile"}, {"Version", "1"},
                        {"Icon", "icon"}, {"Actions", json::array({{{"UUID", "com.example.hostile.go"},
                                                                    {"Icon", "go"},
                                                                    {"SettingsSchema", "schema.json"}}})}};
    struct Case {
        const char *name;
        std::function<void()> make;
        Outcome outcome;
    };
    const std::vector<Case> cases{
        {"depth bomb manifest",
         [&] { write_file(folder / "manifest.json", std::string(bomb_depth, '[') + std::string(bomb_depth, ']')); },
         Outcome::refused},
        {"manifest over the size bound",
         [&] {
             write_file(folder / "manifest.json", manifest.dump());
             fs::resize_file(folder / "manifest.json", tcv::limits::manifest_bytes + 1);
         },
         Outcome::refused},
        {"depth bomb settings schema",
         [&] {
             write_file(folder / "manifest.json", manifest.dump());
             write_file(folder / "schema.json", std::string(bomb_depth, '[') + std::string(bomb_depth, ']'));
         },
         Outcome::cleaned},
        {"outside references",
         [&] {
             json outside = manifest;
             outside["Icon"] = secret.string();
             outside["Actions"][0]["Icon"] = "../../private/secret.png";
             write_file(folder / "manifest.json", outside.dump());
         },
         Outcome::cleaned},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        fs::remove_all(folder);
        each.make();
        const auto before = hashed_tree(folder);
        storetest::Logs logs;

        const auto plugin = tcv::dom::plugin::import_plugin(folder, true);

        if (each.outcome == Outcome::refused) {
            EXPECT_FALSE(plugin);
            bool reported = false;
            for (const auto &e : logs.take())
                reported = reported || e.level <= 1;
            EXPECT_TRUE(reported) << "no error record";
        } else {
            ASSERT_TRUE(plugin);
            EXPECT_NE(plugin->Icon, secret.string());
            ASSERT_EQ(plugin->Actions.size(), 1u);
            EXPECT_EQ(plugin->Actions[0].Icon.find("secret"), std::string::npos);
            EXPECT_EQ(plugin->Actions[0].settings_schema.dump().size(), 2u) << "an empty object";
        }
        EXPECT_EQ(hashed_tree(folder), before);
        EXPECT_EQ(restoretest::names_in(dir / "tmp"), std::vector<std::string>{});
    }
}

} // namespace
