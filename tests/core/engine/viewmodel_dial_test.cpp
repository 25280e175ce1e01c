// The dial view model: actions of the dial cells receive rotations, presses and touches; routed
// dial columns switch rows on long presses; icons and the strip image are refreshed on demand.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

#include "actions/core/factory.h"
#include "core/engine/core/address_mappings.h"
#include "core/model/plugins/storage.h"
#include "core/engine/viewmodels/dial.h"
#include "core/engine/viewmodels/feedback_holder.h"
#include "devices/catalogue/model_info.h"
#include "model_core_support.h"
#include "viewmodel_feedback_support.h"
#include "viewmodel_support.h"

namespace {

using coretest::ProfileBuilder;
using tcv::Controller;
using vmtest::dial_event;
using vmtest::touch_event;
using tcv::viewmodels::Encoder;

class DialSpy : public TCVAction0 {
public:
    explicit DialSpy(const tcv::dom::Action &record) : TCVAction0(record, record, false) {}
    bool encoderRotate(int ticks, bool pressed) override
    {
        rotations.emplace_back(ticks, pressed);
        return true;
    }
    bool encoderPress(bool pressed) override
    {
        presses.push_back(pressed);
        return true;
    }
    bool touchbarTap(QPoint point, const std::string &, bool hold) override
    {
        taps.emplace_back(point, hold);
        return true;
    }
    void willAppear() override { ++appears; }
    void willDisappear() override { ++disappears; }

    std::vector<std::pair<int, bool>> rotations;
    std::vector<bool> presses;
    std::vector<std::pair<QPoint, bool>> taps;
    int appears = 0;
    int disappears = 0;
};

// A dial grid of 2 × 2 cells: on page P0 column 0 holds two actions (rows 0 and 1), column 1
// one action at row 0; page P1 holds one action at (0, 0).
class DialViewModel : public testing::TestWithParam<const char *> {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<tcv::profiles::Storage> store = std::make_shared<tcv::profiles::Storage>(
        [](const std::string &) { return std::optional<tcv::dom::Action>(); }, nullptr);
    ProfileBuilder builder{*store, dir / "root"};
    std::string model = GetParam();
    tcv::dom::Umbrella &u = builder.add_umbrella("D1", model, 2, false);
    tcv::dom::Profile &p0 = ProfileBuilder::page(u, 0);
    tcv::dom::Profile &p1 = ProfileBuilder::page(u, 1);
    std::shared_ptr<tcv::plugins::Storage> plugins = std::make_shared<tcv::plugins::Storage>();
    std::shared_ptr<tcv::actions::Factory> factory = std::make_shared<tcv::actions::Factory>(*plugins, nullptr);
    std::shared_ptr<fbtest::StripAdapter> adapter = std::make_shared<fbtest::StripAdapter>();
    std::shared_ptr<Encoder> dial;
    std::vector<std::shared_ptr<DialSpy>> spies;

    void SetUp() override
    {
        fbtest::preloadBuiltinLayouts();
        place(p0, 0, 0);
        place(p0, 0, 1);
        place(p0, 1, 0);
        place(p1, 0, 0);
        ProfileBuilder::write(u);
        const tcv::dom::Device &record = store->device_map.at("D1");
        dial = std::make_shared<Encoder>("D1", tcv::hw::model_info(model).group(Controller::Encoder), record);
        dial->address_mapping = tcv::viewmodels::make_identity_mapping(store);
        dial->setup(plugins, store, factory, adapter);
    }

    static void place(tcv::dom::Profile &page, int column, int row)
    {
        page.Controllers.at(Controller::Encoder).Actions[{column, row}] = coretest::make_action("com.example.dial");
    }

    std::shared_ptr<DialSpy> spy(const tcv::dom::Profile &page, int column, int row)
    {
        const tcv::Address at = coretest::address("D1", page.UUID, Controller::Encoder, column, row);
        auto made = std::make_shared<DialSpy>(*store->get_action(at));
        made->setAddress(at);
        dial->live_actions.insert(made, at);
        spies.push_back(made);
        return made;
    }

    bool send(const tcv::hw::ctrlState_t &state, int session = 1) { return dial->dispatch_state(state, session); }
};

using TamberloDial = DialViewModel;
using Vns4401Dial = DialViewModel;

TEST_P(TamberloDial, RotationReachesTheCellActionWithSignedTicksOnlyInAnActiveSession)
{
    auto a = spy(p0, 0, 0);
    auto b = spy(p0, 1, 0);
    dial->switch_profile(&p0, 0);
    EXPECT_EQ(a->appears, 1);
    EXPECT_TRUE(send(dial_event(0, 1, false, -3)));
    EXPECT_TRUE(send(dial_event(1, 1, true, 2)));
    EXPECT_FALSE(send(dial_event(1, 1, false, 5), 0));
    EXPECT_FALSE(send(dial_event(4, 1, false, 1))); // outside the grid
    EXPECT_EQ(a->rotations, (std::vector<std::pair<int, bool>>{{-3, false}}));
    EXPECT_EQ(b->rotations, (std::vector<std::pair<int, bool>>{{2, true}}));
}

TEST_P(TamberloDial, SingleActionColumnDeliversPressAndReleaseAtOnce)
{
    auto b = spy(p0, 1, 0);
    dial->switch_profile(&p0, 0);
    EXPECT_TRUE(send(dial_event(1, 0, true)));
    EXPECT_EQ(b->presses, std::vector<bool>{true});
    EXPECT_TRUE(send(dial_event(1, 0, false)));
    EXPECT_EQ(b->presses, (std::vector<bool>{true, false}));
    // A release without a recorded press, or in an inactive session, reaches nothing.
    EXPECT_FALSE(send(dial_event(1, 0, false)));
    EXPECT_FALSE(send(dial_event(1, 0, true), 0));
    EXPECT_EQ(b->presses.size(), 2U);
}

TEST_P(TamberloDial, ReleaseAfterAPageSwitchReachesNoAction)
{
    auto b = spy(p0, 1, 0);
    dial->switch_profile(&p0, 0);
    EXPECT_TRUE(send(dial_event(1, 0, true)));
    dial->switch_profile(&p1, 0);
    dial->switch_profile(&p0, 0);
    EXPECT_FALSE(send(dial_event(1, 0, false)));
    EXPECT_EQ(b->presses, std::vector<bool>{true});
    EXPECT_GE(b->disappears, 1);
}

TEST_P(TamberloDial, ShortPressOnARoutedDialIsDeliveredAtReleaseWithItsHoldTime)
{
    auto top = spy(p0, 0, 0);
    auto bottom = spy(p0, 0, 1);
    dial->switch_profile(&p0, 0);
    ASSERT_EQ(dial->route_table().at({0, 0}).action_count, 2U);
    EXPECT_FALSE(send(dial_event(0, 0, true)));
    EXPECT_TRUE(top->presses.empty());
    fbtest::spin(150);
    EXPECT_TRUE(send(dial_event(0, 0, false)));
    EXPECT_EQ(top->presses, std::vector<bool>{true});
    EXPECT_TRUE(testsupport::wait_until([&] { return top->presses.size() == 2; }));
    EXPECT_EQ(top->presses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(bottom->presses.empty());
}

TEST_P(TamberloDial, LongPressOnARoutedDialSwitchesTheRouteAndStoresIt)
{
    auto top = spy(p0, 0, 0);
    auto bottom = spy(p0, 0, 1);
    dial->switch_profile(&p0, 0);
    EXPECT_FALSE(send(dial_event(0, 0, true)));
    fbtest::spin(650);
    EXPECT_FALSE(send(dial_event(0, 0, false)));
    fbtest::spin(50);
    EXPECT_TRUE(top->presses.empty());
    EXPECT_TRUE(bottom->presses.empty());
    EXPECT_EQ(dial->resolve_route({0, 0}).first, (tcv::Coordinates{0, 1}));
    const auto &stored = p0.Controllers.at(Controller::Encoder).Routers;
    ASSERT_TRUE(stored.contains({0, 0}));
    EXPECT_EQ(stored.at({0, 0}), (tcv::Coordinates{0, 1}));
    EXPECT_NE(testsupport::read_file(p0.folder / "manifest.json").find("0,1"), std::string::npos);
    // Rotation now drives the row-1 action.
    EXPECT_TRUE(send(dial_event(0, 1, false, 1)));
    EXPECT_EQ(bottom->rotations.size(), 1U);
    EXPECT_TRUE(top->rotations.empty());
}

TEST_P(TamberloDial, TouchTapsTheTouchedCellWithACellRelativePoint)
{
    auto b = spy(p0, 1, 0);
    dial->switch_profile(&p0, 0);
    const QRect cell = dial->feedback_holder()->geometry().cellRect(1, 0);
    EXPECT_TRUE(send(touch_event(1, cell.left() + 10, cell.top() + 20)));
    ASSERT_EQ(b->taps.size(), 1U);
    EXPECT_EQ(b->taps[0].first, QPoint(10, 20));
    EXPECT_TRUE(b->taps[0].second);
    EXPECT_FALSE(send(touch_event(0, cell.left() + 10, cell.top() + 20), 0));
    EXPECT_FALSE(send(touch_event(2, cell.left() + 10, cell.top() + 20)));
    EXPECT_FALSE(send(touch_event(0, 5000, 5000)));
    EXPECT_EQ(b->taps.size(), 1U);
}

TEST_P(TamberloDial, IconsAndStripReRenderOnDemand)
{
    spy(p0, 1, 0);
    dial->switch_profile(&p0, 0);
    std::vector<std::pair<tcv::Address, int>> icons;
    int all = 0;
    QObject::connect(dial.get(), &Encoder::icon_changed,
                     [&](tcv::Address at, int type) { icons.emplace_back(at, type); });
    QObject::connect(dial.get(), &Encoder::all_icons_changed, [&](std::string, int) { ++all; });
    dial->reload_icon({1, 0}, 1);
    dial->reload_icon({1, 1}, 16); // a cell without an action still reports
    ASSERT_EQ(icons.size(), 2U);
    EXPECT_EQ(icons[0].first.coordinates, (tcv::Coordinates{1, 0}));
    EXPECT_EQ(icons[0].first.page, p0.UUID);
    EXPECT_EQ(icons[0].second, 1);
    dial->reload_icons(16);
    EXPECT_EQ(all, 1);
    // The strip image arrives through the holder and is announced for the whole strip.
    icons.clear();
    emit dial->feedback_holder()->backingStoreUpdated();
    ASSERT_EQ(icons.size(), 1U);
    EXPECT_EQ(icons[0].first.coordinates, (tcv::Coordinates{-2, -2}));
    dial->stop_rendering();
    EXPECT_FALSE(dial->pixmap({-2, -2}, 0, 0).isNull());
    EXPECT_TRUE(dial->pixmap({1, 1}, 0, 0).isNull());
}

INSTANTIATE_TEST_SUITE_P(Tamberlo, TamberloDial, testing::Values("TAMBERLO"));

TEST_P(Vns4401Dial, TouchOfAnotherRowSelectsTheRouteWithoutATap)
{
    // This model's dial grid is one column of two rows.
    auto top = spy(p0, 0, 0);
    auto bottom = spy(p0, 0, 1);
    dial->switch_profile(&p0, 0);
    ASSERT_EQ(dial->route_table().at({0, 0}).action_count, 2U);
    const auto &g = dial->feedback_holder()->geometry();
    const QPoint row1 = g.cellRect(0, 1).center();
    const QPoint row0 = g.cellRect(0, 0).center();
    EXPECT_FALSE(send(touch_event(0, row1.x(), row1.y())));
    EXPECT_TRUE(bottom->taps.empty());
    EXPECT_EQ(dial->resolve_route({0, 0}).first, (tcv::Coordinates{0, 1}));
    EXPECT_TRUE(send(touch_event(0, row1.x(), row1.y())));
    EXPECT_EQ(bottom->taps.size(), 1U);
    EXPECT_FALSE(send(touch_event(0, row0.x(), row0.y())));
    EXPECT_TRUE(top->taps.empty());
    EXPECT_EQ(dial->resolve_route({0, 0}).first, (tcv::Coordinates{0, 0}));
    // Not routed on this model: a press goes at once to the target row's action.
    EXPECT_TRUE(send(dial_event(0, 0, true)));
    EXPECT_EQ(top->presses, std::vector<bool>{true});
}

INSTANTIATE_TEST_SUITE_P(Vns4401, Vns4401Dial, testing::Values("31VNS4401"));

} // namespace
