// Start-up cost of the profile store: loading a root folder of 1,000 current-format profiles, each
// with three pages, a default page and a folder page, and a few actions on every page.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "core/model/dom/action_tree.h"
#include "core/model/dom/profile_folder.h"
#include "core/model/profiles/storage.h"
#include "core/base/util/uuid.h"

namespace {

namespace fs = std::filesystem;

constexpr int profile_count = 1000;
constexpr int pages_per_profile = 3;
constexpr int actions_per_page = 6;
constexpr const char model[] = "31VLS4401"; // Keypad and Encoder, with pages

tcv::dom::Action make_action(const std::string &type, int index)
{
    tcv::dom::Action action(type);
    action.ActionID = uuids::random_uuid();
    action.Settings = {{"index", index}, {"text", "some setting " + std::to_string(index)}};
    action.States.at(0).Title = "Key " + std::to_string(index);
    return action;
}

tcv::dom::Profile make_page(const fs::path &profile_folder, bool with_actions)
{
    auto page = tcv::profiles::make_empty_page(model);
    page.folder = profile_folder / tcv::profiles::pages_folder_name() / uuids::to_upper_string(page.UUID);
    if (with_actions) {
        auto &keypad = page.Controllers.at(tcv::Controller::Keypad);
        for (int i = 0; i < actions_per_page; ++i)
            keypad.Actions[{i % 4, i / 4}] = make_action("com.example.key" + std::to_string(i), i);
        page.Controllers.at(tcv::Controller::Encoder).Actions[{0, 0}] = make_action("com.example.dial", 0);
    }
    return page;
}

void write_profile(const fs::path &root, int index)
{
    tcv::dom::Umbrella u;
    u.UUID = uuids::random_uuid();
    u.Name = "Profile " + std::to_string(index);
    u.Device = {model, "@(1)[4057/132/BENCH" + std::to_string(index % 5) + "]"};
    u.folder = root / (uuids::to_upper_string(u.UUID) + ".taProfile");

    for (int p = 0; p < pages_per_profile; ++p) {
        auto page = make_page(u.folder, true);
        if (p == 0) {
            auto folder = make_page(u.folder, true);
            folder.parent = page.UUID;
            auto open = make_action("com.orvane.tactiva.profile.openchild", 99);
            tcv::set_folder_profile_uuid(open, folder.UUID);
            page.Controllers.at(tcv::Controller::Keypad).Actions[{3, 2}] = open;
            page.children.emplace(folder.UUID, std::move(folder));
        }
        u.Pages.Pages.push_back(page.UUID);
        u.Pages.profiles.emplace(page.UUID, std::move(page));
    }
    auto default_page = make_page(u.folder, false);
    u.Pages.Default = default_page.UUID;
    u.Pages.profiles.emplace(default_page.UUID, std::move(default_page));
    u.Pages.Current = u.Pages.Pages.front();

    for (const auto &[id, page] : u.Pages.profiles)
        tcv::profiles::visit_profile_tree(page, [](const tcv::dom::Profile &each) {
            fs::create_directories(each.folder);
            if (!tcv::export_profile(each, {}))
                std::abort();
        });
    if (!tcv::export_umbrella(u, {}))
        std::abort();
}

// Made once for the whole program and removed at its end.
class Fixture {
public:
    Fixture() : m_root(fs::temp_directory_path() / ("profile-store-bench-" + uuids::to_string(uuids::random_uuid())))
    {
        fs::create_directories(m_root);
        for (int i = 0; i < profile_count; ++i)
            write_profile(m_root, i);
    }
    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    const fs::path &root() const { return m_root; }

private:
    fs::path m_root;
};

const Fixture &fixture()
{
    static const Fixture instance;
    return instance;
}

void BM_LoadAllProfiles(benchmark::State &state)
{
    const auto &root = fixture().root();
    auto factory = [](const std::string &) -> std::optional<tcv::dom::Action> { return std::nullopt; };
    auto resolver = [](const std::string &) -> std::optional<tcv::dom::ActionOrigin> { return std::nullopt; };
    std::size_t loaded = 0;
    for (auto _ : state) {
        tcv::profiles::Storage store(factory, resolver);
        if (!store.set_profiles_folder(root) || !store.load_all())
            state.SkipWithError("load failed");
        loaded = 0;
        for (const auto &[id, device] : store.device_map)
            loaded += device.umbrellas.size();
        benchmark::DoNotOptimize(loaded);
    }
    if (loaded != profile_count)
        state.SkipWithError("not every profile loaded");
    state.counters["profiles"] = static_cast<double>(loaded);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * profile_count);
}
BENCHMARK(BM_LoadAllProfiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
