#pragma once
// The core's queries, edits and action operations with device view models in place: the library
// of core_queries_support.h, both devices given a view model over a stand-in unit, each showing a
// chosen page.

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "core/engine/viewmodels/device.h"
#include "core_queries_support.h"
#include "support/test_support.h"
#include "viewmodel_support.h"

namespace cqtest {

class LiveCoreFixture : public CoreFixture {
protected:
    std::vector<std::string> displayed_changes;

    void SetUp() override
    {
        CoreFixture::SetUp();
        core->mDeviceAdapterFactory = [](const std::string &id, const std::string &model) {
            return std::make_shared<vmtest::RecordingAdapter>(id, model);
        };
        tcv::Core::set_instance(core.get());
        core->init();
        QObject::connect(core.get(), &tcv::Core::displayed_profile_changed,
                         [this](std::string id) { displayed_changes.push_back(id); });
        ASSERT_TRUE(core->switch_device_profile("D1", lib.page0, 0));
        ASSERT_TRUE(core->switch_device_profile("D2", lib.other, 0));
        testsupport::drain_events();
        umbrella_changes.clear();
        action_changes.clear();
        removals.clear();
        displayed_changes.clear();
    }

    void TearDown() override { tcv::Core::set_instance(nullptr); }

    tcv::viewmodels::Device &device(const std::string &id = "D1") { return *core->device_viewmodel(id); }
    uuids::uuid shown_page(const std::string &id = "D1") { return core->displayed_location(id).page; }
    uuids::uuid shown_umbrella(const std::string &id = "D1") { return core->displayed_location(id).umbrella; }
};

} // namespace cqtest
