#include <gtest/gtest.h>

#include <tuple>

#include <QMutexLocker>

#include "core/engine/core/address_mappings.h"
#include "core/engine/viewmodels/feedback_holder_ribbon.h"
#include "core/engine/viewmodels/touch_panel.h"
#include "viewmodel_fixture.h"

namespace {

using namespace vmtest;
using tcv::viewmodels::Bessa;
using tcv::viewmodels::Quil;

constexpr const char rotate_type[] = "com.orvane.tactiva.profile.rotate";

// Records the sensor-light colours and the info-bar images a panel sends.
class PanelAdapter : public RecordingAdapter {
public:
    using RecordingAdapter::RecordingAdapter;
    void setKeyColor(int key, int r, int g, int b) override { colors.emplace_back(key, QColor(r, g, b)); }
    void drawImage(const QImage &image, const QPoint &point, int kind) override
    {
        drawn.push_back({image, point, kind});
    }
    QColor last_color(int key) const
    {
        for (auto it = colors.rbegin(); it != colors.rend(); ++it)
            if (it->first == key)
                return it->second;
        return {};
    }
    struct Drawn {
        QImage image;
        QPoint point;
        int kind;
    };
    std::vector<std::pair<int, QColor>> colors;
    std::vector<Drawn> drawn;
};

// An info-bar action whose theme colours the test chooses.
class ThemedAction : public SpyAction {
public:
    using SpyAction::SpyAction;
    QList<QColor> themeColors() const override { return theme; }
    QList<QColor> theme;
};

tcv::hw::ctrlState_t panel_event(std::uint16_t type, int index, bool pressed)
{
    tcv::hw::ctrlState_t state;
    state.type = type;
    state.index = index;
    state.setPressed(pressed);
    return state;
}

const QColor default_light("#A1C5FF");

// Device D1 of a model with a key grid and a Quil panel: profile A with pages P0, P1 and a
// default page PD.
class QuilPanel : public testing::Test {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<tcv::profiles::Storage> store = std::make_shared<tcv::profiles::Storage>(
        [](const std::string &) { return std::optional<tcv::dom::Action>(); }, nullptr);
    ProfileBuilder builder{*store, dir / "root"};
    tcv::dom::Umbrella &a = builder.add_umbrella("D1", "31VLW4401", 2, true);
    tcv::dom::Profile &p0 = ProfileBuilder::page(a, 0);
    tcv::dom::Profile &p1 = ProfileBuilder::page(a, 1);
    tcv::dom::Profile &pd = ProfileBuilder::default_page(a);

    std::shared_ptr<tcv::plugins::Storage> plugins = std::make_shared<tcv::plugins::Storage>();
    std::shared_ptr<tcv::actions::Factory> factory = std::make_shared<tcv::actions::Factory>(*plugins, nullptr);
    std::shared_ptr<PanelAdapter> adapter = std::make_shared<PanelAdapter>("D1", "31VLW4401");
    std::unique_ptr<Device> device;
    std::shared_ptr<Quil> quil;
    std::unique_ptr<DeviceHost> host;
    std::vector<std::shared_ptr<TCVAction0>> triggered;

    void SetUp() override
    {
        coretest::write_plugin(dir / "shipped",
                               coretest::plugin_manifest("com.orvane.tactiva.page", {next_type, previous_type}));
        plugins->load_all(false, dir / "shipped");
        ProfileBuilder::write(a);
        const tcv::dom::Device &record = store->device_map.at("D1");
        device = std::make_unique<Device>(record, store, adapter);
        quil = make_quil(record, adapter);
        ASSERT_TRUE(device->add_controller(quil));
        QObject::connect(quil.get(), &Quil::action_triggered,
                         [this](std::shared_ptr<TCVAction0> action, tcv::Controller, tcv::TriggerInput input) {
                             EXPECT_EQ(input, tcv::TriggerInput::Other);
                             triggered.push_back(action);
                         });
        host = std::make_unique<DeviceHost>(*device, *store);
        tcv::actions::set_action_host(host.get());
        ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    }

    void TearDown() override { tcv::actions::set_action_host(nullptr); }

    std::shared_ptr<Quil> make_quil(const tcv::dom::Device &record, std::shared_ptr<tcv::DeviceAdapter> to)
    {
        auto made = std::make_shared<Quil>("D1", tcv::hw::model_info("31VLW4401").group(Controller::Quil), record);
        made->address_mapping = make_sequence(make_identity_mapping(store), make_default_action_mapping(store));
        made->setup(plugins, store, factory, std::move(to));
        return made;
    }

    tcv::Address bar(const tcv::dom::Profile &page) const { return address("D1", page.UUID, Controller::Quil, 1, 0); }

    // A stored info-bar action on the page whose live object is the given themed action.
    std::shared_ptr<ThemedAction> themed_bar(Quil &on, tcv::dom::Profile &page, QList<QColor> theme)
    {
        page.Controllers[Controller::Quil].Actions[{1, 0}] = make_action("com.example.bar");
        auto action = std::make_shared<ThemedAction>(*store->get_action(bar(page)));
        action->theme = std::move(theme);
        action->setAddress(bar(page));
        on.live_actions.insert(action, bar(page));
        return action;
    }

    bool send(int index, bool pressed, int session = 1)
    {
        return device->dispatch_state(panel_event(tcv::hw::event_type::QuilPanel, index, pressed), session);
    }
};

TEST_F(QuilPanel, SensorButtonsPageThroughTheProfile)
{
    ASSERT_TRUE(quil->action_at({0, 0}));
    ASSERT_TRUE(quil->action_at({2, 0}));
    EXPECT_FALSE(quil->action_at({1, 0}));
    const auto next = quil->action_at({2, 0});

    EXPECT_TRUE(send(1, true));
    EXPECT_EQ(device->displayed_page, p0.UUID); // pages change on release
    EXPECT_TRUE(send(1, false));
    EXPECT_EQ(device->displayed_page, p1.UUID);
    ASSERT_EQ(triggered.size(), 1U);
    EXPECT_EQ(triggered[0], next);
    EXPECT_EQ(quil->action_at({2, 0}), next); // never replaced by a page switch

    EXPECT_TRUE(send(0, true));
    EXPECT_TRUE(send(0, false));
    EXPECT_EQ(device->displayed_page, p0.UUID);
    EXPECT_EQ(triggered.size(), 2U);
}

TEST_F(QuilPanel, RefusedAndIgnoredInput)
{
    EXPECT_FALSE(send(2, true)); // the info bar takes no input
    EXPECT_FALSE(send(-1, true));
    EXPECT_FALSE(send(1, true, 0)); // inactive session: nothing happens
    EXPECT_FALSE(send(1, false, 0));
    EXPECT_TRUE(send(1, false)); // a release without a press reaches no action
    EXPECT_EQ(device->displayed_page, p0.UUID);
    EXPECT_TRUE(triggered.empty());
}

TEST_F(QuilPanel, LightShowsPressedColourUntilTheReleaseReachesItsAction)
{
    const QColor pressed = default_light.darker(150);
    adapter->colors.clear();
    send(0, true);
    EXPECT_EQ(adapter->last_color(8).rgb(), pressed.rgb());
    send(0, false);
    EXPECT_EQ(adapter->last_color(8).rgb(), default_light.rgb());
    EXPECT_FALSE(quil->light(0)->pressed);

    // The page changes between press and release: the release reaches nothing and the light
    // keeps its pressed colour until the lights are set again.
    ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    send(1, true);
    ASSERT_EQ(adapter->last_color(9).rgb(), pressed.rgb());
    ASSERT_TRUE(device->switch_to_profile(p1.UUID, 0));
    adapter->colors.clear();
    send(1, false);
    EXPECT_EQ(device->displayed_page, p1.UUID); // no second page step
    EXPECT_TRUE(adapter->colors.empty());
}

TEST_F(QuilPanel, LightsTakeTheFirstThemeColourBrighterThan100)
{
    const QColor bright = QColor::fromHsl(0, 255, 101);
    const QColor dull = QColor::fromHsl(120, 255, 100);
    struct Case {
        QList<QColor> theme;
        QColor expected;
    } cases[] = {
        {{dull, bright}, bright},
        {{dull}, default_light}, // the (empty) bar image decides: back to the defaults
    };
    auto action = themed_bar(*quil, p1, {});
    for (const auto &c : cases) {
        action->theme = c.theme;
        ASSERT_TRUE(device->switch_to_profile(p1.UUID, 0));
        ASSERT_EQ(quil->action_at({1, 0}), action);
        EXPECT_EQ(adapter->last_color(8).rgb(), c.expected.rgb());
        EXPECT_EQ(adapter->last_color(9).rgb(), c.expected.rgb());
        EXPECT_EQ(quil->light(1)->pressed_color.rgb(), c.expected.darker(150).rgb());
        ASSERT_TRUE(device->switch_to_profile(p0.UUID, 0));
    }
}

TEST_F(QuilPanel, WithoutBrightThemeColoursTheBarImageColoursTheLights)
{
    auto action = themed_bar(*quil, p1, {QColor::fromHsl(0, 255, 100)});
    ASSERT_TRUE(device->switch_to_profile(p1.UUID, 0));
    QImage bar_image(Quil::info_bar_width, Quil::info_bar_height, QImage::Format_ARGB32);
    bar_image.fill(QColor(250, 200, 40));
    for (int y = 0; y < bar_image.height(); ++y)
        for (int x = bar_image.width() - 58; x < bar_image.width(); ++x)
            bar_image.setPixelColor(x, y, QColor(20, 20, 20)); // too dark: the whole image decides
    {
        QMutexLocker lock(&quil->ribbon()->backingStoreLock());
        quil->ribbon()->backingStore() = bar_image;
    }
    quil->reload_icon({1, 0}, 0x11);
    EXPECT_EQ(adapter->last_color(8).rgb(), QColor(250, 200, 40).rgb());
    EXPECT_EQ(adapter->last_color(9).rgb(), QColor(250, 200, 40).rgb());
    EXPECT_EQ(adapter->drawn.back().image, bar_image);
}

TEST_F(QuilPanel, InfoBarImageGoesToThePanelAndOtherModelsLeaveTheLightsDark)
{
    adapter->drawn.clear();
    quil->reload_icons(0x11);
    ASSERT_FALSE(adapter->drawn.empty());
    EXPECT_EQ(adapter->drawn.back().point, QPoint(8, 4));
    EXPECT_EQ(adapter->drawn.back().kind, 3);

    tcv::dom::Device other = store->device_map.at("D1");
    other.model = "31VLW9999";
    auto quiet = std::make_shared<PanelAdapter>("D1", "31VLW9999");
    auto unwired = make_quil(other, quiet);
    auto action = themed_bar(*unwired, p1, {QColor::fromHsl(0, 255, 180)});
    unwired->switch_profile(&p1, 0);
    EXPECT_EQ(unwired->light(0)->released_color.rgb(), action->theme[0].rgb());
    EXPECT_TRUE(quiet->colors.empty());
    EXPECT_FALSE(quiet->drawn.empty());
}

TEST_F(QuilPanel, InfoBarFallsBackToTheDefaultPage)
{
    pd.Controllers[Controller::Quil].Actions[{1, 0}] = make_action("com.example.default");
    ASSERT_TRUE(device->switch_to_profile(p1.UUID, 0));
    ASSERT_TRUE(quil->action_at({1, 0}));
    EXPECT_EQ(quil->action_at({1, 0})->address(), bar(pd));
    int visited = 0;
    quil->for_each_action([&](std::shared_ptr<TCVAction0>) { ++visited; });
    EXPECT_EQ(visited, 1); // the sensor buttons are not visited

    // Creating on the displayed page replaces the inherited action; deleting brings it back.
    ASSERT_TRUE(quil->create_action("com.example.own", {1, 0}, make_action("com.example.own")));
    ASSERT_TRUE(quil->action_at({1, 0}));
    EXPECT_EQ(quil->action_at({1, 0})->address(), bar(p1));
    EXPECT_FALSE(quil->create_action("com.example.own", {1, 0}, make_action("com.example.own")));
    EXPECT_TRUE(quil->delete_action(bar(p1)));
    ASSERT_TRUE(quil->action_at({1, 0}));
    EXPECT_EQ(quil->action_at({1, 0})->address(), bar(pd));

    EXPECT_FALSE(quil->load_action({0, 0}));
    EXPECT_FALSE(quil->unload_action({2, 0}));
}

TEST_F(QuilPanel, InheritedInfoBarActionGoesWhenItIsDeletedOnTheDefaultPage)
{
    auto inherited = themed_bar(*quil, pd, {});
    ASSERT_TRUE(device->switch_to_profile(p1.UUID, 0));
    ASSERT_EQ(quil->action_at({1, 0}), inherited);
    EXPECT_TRUE(quil->delete_action(bar(pd)));
    EXPECT_FALSE(quil->action_at({1, 0}));
    EXPECT_EQ(inherited->disappears, 1);
}

TEST_F(QuilPanel, WithoutTheBuiltInPageActionsTheSensorButtonsStayEmpty)
{
    auto bare_adapter = std::make_shared<PanelAdapter>("D1", "31VLW4401");
    auto bare = std::make_shared<Quil>("D1", tcv::hw::model_info("31VLW4401").group(Controller::Quil),
                                       store->device_map.at("D1"));
    bare->setup(std::make_shared<tcv::plugins::Storage>(), store, factory, bare_adapter);
    EXPECT_FALSE(bare->action_at({0, 0}));
    EXPECT_FALSE(bare->action_at({2, 0}));
    ASSERT_TRUE(bare->ribbon()); // the rest of init still runs
    bare_adapter->colors.clear();
    EXPECT_TRUE(bare->dispatch_state(panel_event(tcv::hw::event_type::QuilPanel, 0, true), 1));
    EXPECT_TRUE(bare->dispatch_state(panel_event(tcv::hw::event_type::QuilPanel, 0, false), 1));
    EXPECT_TRUE(bare_adapter->colors.empty());
    EXPECT_FALSE(bare->light(0)->pressed);
}

TEST(BessaPanel, ThreeSensorButtonsStayThroughPageSwitches)
{
    testsupport::TempDir dir;
    auto store = std::make_shared<tcv::profiles::Storage>(
        [](const std::string &) { return std::optional<tcv::dom::Action>(); }, nullptr);
    ProfileBuilder builder{*store, dir / "root"};
    auto &u = builder.add_umbrella("D9", "31VNS4401", 2, false);
    auto plugins = std::make_shared<tcv::plugins::Storage>();
    coretest::write_plugin(dir / "shipped" / "page",
                           coretest::plugin_manifest("com.orvane.tactiva.page", {next_type, previous_type}));
    coretest::write_plugin(dir / "shipped" / "profile",
                           coretest::plugin_manifest("com.orvane.tactiva.profile", {rotate_type}));
    plugins->load_all(false, dir / "shipped" / "page");
    plugins->load_all(false, dir / "shipped" / "profile");
    auto factory = std::make_shared<tcv::actions::Factory>(*plugins, nullptr);
    auto adapter = std::make_shared<PanelAdapter>("D9", "31VNS4401");
    auto bessa = std::make_shared<Bessa>("D9", tcv::hw::model_info("31VNS4401").group(Controller::Bessa),
                                         store->device_map.at("D9"));
    bessa->setup(plugins, store, factory, adapter);

    const auto rotate = bessa->action_at({3, 0});
    ASSERT_TRUE(rotate);
    EXPECT_EQ(rotate->identifier(), rotate_type);
    std::vector<std::shared_ptr<TCVAction0>> triggered;
    QObject::connect(bessa.get(), &Bessa::action_triggered,
                     [&](std::shared_ptr<TCVAction0> action, tcv::Controller, tcv::TriggerInput) {
                         triggered.push_back(action);
                     });
    EXPECT_TRUE(bessa->dispatch_state(panel_event(tcv::hw::event_type::BessaPanel, 2, true), 1));
    EXPECT_TRUE(bessa->dispatch_state(panel_event(tcv::hw::event_type::BessaPanel, 2, false), 1));
    ASSERT_EQ(triggered.size(), 1U);
    EXPECT_EQ(triggered[0], rotate);
    EXPECT_FALSE(bessa->dispatch_state(panel_event(tcv::hw::event_type::BessaPanel, 3, true), 1));

    const auto previous = bessa->action_at({0, 0});
    const auto next = bessa->action_at({2, 0});
    bessa->switch_profile(&ProfileBuilder::page(u, 1), 0);
    EXPECT_EQ(bessa->address.page, ProfileBuilder::page(u, 1).UUID);
    EXPECT_EQ(bessa->action_at({0, 0}), previous);
    EXPECT_EQ(bessa->action_at({2, 0}), next);
    EXPECT_EQ(bessa->action_at({3, 0}), rotate);
    EXPECT_FALSE(bessa->create_action("x", {1, 0}, std::nullopt));
    EXPECT_FALSE(bessa->load_action({1, 0}));
}

} // namespace
