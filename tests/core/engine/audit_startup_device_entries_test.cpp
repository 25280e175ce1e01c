// The model core's device entries on a key pad with dials: which controller view models it gets,
// what each is given, the signals relayed to the core and released by destruction, and the
// entries that start-up and shutdown leave.

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QPromise>
#include <gtest/gtest.h>

#include "support/test_support.h"

#include "core/engine/core/address_mappings.h"
#include "core/engine/core/core.h"
#include "core/model/packaging/future_awaiter.h"
#include "core/model/packaging/importer.h"
#include "core/model/packaging/task_group.h"
#include "core/model/profiles/device.h"
#include "core/model/profiles/storage.h"
#include "core/engine/viewmodels/device.h"
#include "core/engine/viewmodels/dial.h"
#include "core/engine/viewmodels/keypad.h"
#include "model_core_support.h"
#include "viewmodel_support.h"

namespace {

namespace fs = std::filesystem;
using coretest::ProfileBuilder;
using tcv::Controller;

constexpr const char keys_and_dials[] = "31VLS4401"; // 4 × 2 keys and 4 dials

// Device D1 (keys and dials): one profile with page P, default page PD and folder F below P. P
// holds an action at key 0,0 and at dial 0,0; F and PD hold none there.
class AuditStartupDeviceEntries : public testing::Test {
protected:
    testsupport::TempDir dir;
    uuids::uuid profile, page, folder;
    std::unique_ptr<tcv::Core> core;
    std::vector<std::shared_ptr<vmtest::RecordingAdapter>> adapters;
    int devices_changed = 0;
    std::vector<std::string> umbrellas_changed;

    void SetUp() override
    {
        tcv::profiles::Storage scratch([](const std::string &) { return std::optional<tcv::dom::Action>(); },
                                       nullptr);
        ProfileBuilder builder(scratch, dir / "Profiles");
        auto &u = builder.add_umbrella("D1", keys_and_dials, 1, true);
        auto &p = ProfileBuilder::page(u, 0);
        p.Controllers.at(Controller::Keypad).Actions[{0, 0}] = coretest::make_action("com.example.key");
        p.Controllers.at(Controller::Encoder).Actions[{0, 0}] = coretest::make_action("com.example.dial");
        folder = builder.add_folder(u, p).UUID;
        profile = u.UUID;
        page = p.UUID;
        ProfileBuilder::write(u);

        core = std::make_unique<tcv::Core>();
        core->mDeviceAdapterFactory = [this](const std::string &id, const std::string &model) {
            adapters.push_back(std::make_shared<vmtest::RecordingAdapter>(id, model));
            return adapters.back();
        };
        QObject::connect(core.get(), &tcv::Core::devices_changed, [this] { ++devices_changed; });
        QObject::connect(core.get(), &tcv::Core::umbrella_changed,
                         [this](std::string id) { umbrellas_changed.push_back(id); });
    }

    void start()
    {
        core->load_profiles(dir / "Profiles");
        core->init();
        devices_changed = 0;
    }

    tcv::viewmodels::Controller *controller(Controller kind, const std::string &id = "D1")
    {
        const auto device = core->device_viewmodel(id);
        return device && device->controllers.contains(kind) ? device->controllers.at(kind).get() : nullptr;
    }
};

TEST_F(AuditStartupDeviceEntries, KeysAndDialsGetOneViewModelPerKindWithTheirMappingsAndTheCoresStores)
{
    core->mDisplayOptions = 1; // high density off
    start();

    ASSERT_EQ(adapters.size(), 1u);
    const auto device = core->device_viewmodel("D1");
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->controllers.size(), 2u);
    auto *keys = dynamic_cast<tcv::viewmodels::Keypad *>(controller(Controller::Keypad));
    auto *dials = dynamic_cast<tcv::viewmodels::Encoder *>(controller(Controller::Encoder));
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(dials, nullptr);

    const std::vector<tcv::viewmodels::Controller *> both{keys, dials};
    for (auto *each : both) {
        EXPECT_EQ(each->plugins, core->mPlugins);
        EXPECT_EQ(each->profiles, core->mProfiles);
        EXPECT_EQ(each->actions_factory, core->mActionFactory);
        EXPECT_EQ(each->adapter, adapters.front());
        EXPECT_FALSE(each->ui_high_density) << each->kind(); // the core's display options reached it
    }
    EXPECT_EQ(keys->kind(), Controller::Keypad);
    EXPECT_EQ(dials->kind(), Controller::Encoder);

    // Only the dials look at the folder's parent page before the default page.
    EXPECT_EQ(dials->address_mapping(coretest::address("D1", folder, Controller::Encoder, 0, 0)),
              coretest::address("D1", page, Controller::Encoder, 0, 0));
    EXPECT_FALSE(keys->address_mapping(coretest::address("D1", folder, Controller::Keypad, 0, 0)).is_valid());
    EXPECT_EQ(keys->address_mapping(coretest::address("D1", page, Controller::Keypad, 0, 0)),
              coretest::address("D1", page, Controller::Keypad, 0, 0));
}

TEST_F(AuditStartupDeviceEntries, ViewModelSignalsReachTheCoreUntilTheViewModelIsDestroyed)
{
    start();
    std::vector<std::string> relayed;
    QObject::connect(core.get(), &tcv::Core::displayed_profile_changed,
                     [&](std::string id) { relayed.push_back("displayed " + id); });
    QObject::connect(core.get(), &tcv::Core::all_icons_changed,
                     [&](std::string id, int type) { relayed.push_back("icons " + id + std::to_string(type)); });
    QObject::connect(core.get(), &tcv::Core::icon_changed,
                     [&](tcv::Address a, int) { relayed.push_back("icon " + a.device_id); });
    QObject::connect(core.get(), &tcv::Core::actions_removed,
                     [&](std::vector<tcv::actions::RemovedAction> removed) {
                         relayed.push_back("removed " + std::to_string(removed.size()));
                     });
    QObject::connect(core.get(), &tcv::Core::action_triggered,
                     [&](std::shared_ptr<TCVAction0>, tcv::Controller, tcv::TriggerInput) {
                         relayed.push_back("triggered");
                     });

    const auto device = core->device_viewmodel("D1");
    ASSERT_NE(device, nullptr);
    const auto emit_all = [&] {
        emit device->displayed_profile_changed("D1");
        emit device->icon_changed(coretest::address("D1", page, Controller::Keypad, 0, 0), 1);
        emit device->all_icons_changed("D1", 3);
        emit device->action_triggered(nullptr, Controller::Keypad, {});
        emit device->nested_actions_removed({{}, {}});
    };
    emit_all();
    EXPECT_EQ(relayed, (std::vector<std::string>{"displayed D1", "icon D1", "icons D13", "triggered", "removed 2"}));

    // A reference kept elsewhere outlives the entry, but its signals no longer reach the core.
    relayed.clear();
    core->destroy_device_viewmodel("D1");
    emit_all();
    EXPECT_TRUE(relayed.empty());
}

TEST_F(AuditStartupDeviceEntries, ASecondBuildForAnIdThatHasAnEntryKeepsTheFirstViewModel)
{
    start();
    const auto first = core->device_viewmodel("D1");
    core->make_device_viewmodel("D1");
    EXPECT_EQ(core->device_viewmodel("D1"), first);
    EXPECT_EQ(adapters.size(), 2u); // the second view model was built, then dropped
    EXPECT_EQ(devices_changed, 0);
}

TEST_F(AuditStartupDeviceEntries, ACloneWhoseCopyFailsStillGetsAViewModelAndSucceeds)
{
    start();
    EXPECT_TRUE(core->clone_device("D1", uuids::random_uuid(), "D2", keys_and_dials));
    ASSERT_NE(core->device_viewmodel("D2"), nullptr);
    EXPECT_EQ(devices_changed, 1);
    EXPECT_EQ(umbrellas_changed, std::vector<std::string>{"D2"});
}

TEST_F(AuditStartupDeviceEntries, ThePlaceholderDeviceOfAnEmptyStoreGetsAViewModel)
{
    fs::remove_all(dir / "Profiles");
    start();
    EXPECT_EQ(core->device_ids(), std::vector<std::string>{tcv::Core::null_device_name()});
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters.front()->deviceId(), tcv::Core::null_device_name());
}

TEST_F(AuditStartupDeviceEntries, ShutdownReleasesTheEntriesAndAnnouncesOnlyItsCompletion)
{
    start();
    std::weak_ptr<tcv::viewmodels::Device> held = core->device_viewmodel("D1");
    ASSERT_FALSE(held.expired());
    int completions = 0;
    QObject::connect(core.get(), &tcv::Core::shutdown_complete, [&] { ++completions; });
    auto done = core->shutdown();
    ASSERT_TRUE(testsupport::wait_until([&] { return done.isFinished(); }));
    testsupport::drain_events();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(core->device_ids().empty());
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(devices_changed, 0); // dropping the entries at shutdown announces nothing
}

// An import that runs until the job it waits for ends.
struct RunningImport {
    tcv::Task<void> wait_for(QFuture<void> job, std::stop_token)
    {
        co_await tcv::QFutureAwaiter<void>(job);
    }
};

TEST_F(AuditStartupDeviceEntries, ShutdownWaitsForTheRunningImportBeforeDroppingAnything)
{
    start();
    QPromise<void> job;
    job.start();
    RunningImport import;
    auto running = core->mImporter->task_group().spawn(&RunningImport::wait_for, &import, job.future());
    int completions = 0;
    QObject::connect(core.get(), &tcv::Core::shutdown_complete, [&] { ++completions; });

    auto done = core->shutdown();
    testsupport::drain_events();
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(done.isFinished());
    EXPECT_EQ(core->device_ids(), std::vector<std::string>{"D1"});

    job.finish();
    ASSERT_TRUE(testsupport::wait_until([&] { return done.isFinished(); }));
    testsupport::drain_events();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(core->device_ids().empty());
    EXPECT_TRUE(core->mProfiles->devices({}).empty());
}

} // namespace
