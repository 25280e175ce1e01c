// The dial view model's binding of cells to stored actions through the address mapping, its strip
// geometry per model, backgrounds, cell pictures, stored routes and the reports its input makes.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

#include <QImage>
#include <QPixmap>

#include "actions/core/factory.h"
#include "core/engine/core/address_mappings.h"
#include "core/model/plugins/storage.h"
#include "core/model/profiles/device.h"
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

// A dial action that counts its lifecycle calls and may supply its own cell image.
class LifecycleSpy : public TCVAction0 {
public:
    explicit LifecycleSpy(const tcv::dom::Action &record) : TCVAction0(record, record, false) {}
    void willAppear() override { ++appears; }
    void willDisappear() override { ++disappears; }
    void aboutToBeRemoved() override { ++removals; }
    bool encoderPress(bool) override { return true; }
    bool dynamicImage(QImage &out, int scale, int, int) const override
    {
        scales.push_back(scale);
        if (image.isNull())
            return false;
        out = image;
        return true;
    }

    int appears = 0, disappears = 0, removals = 0;
    QImage image;
    mutable std::vector<int> scales;
};

// A dial view model without services: enough for the strip geometry and backgrounds.
std::shared_ptr<Encoder> bare_dial(const std::string &model, const TCVDeviceModelsCapabilities::ControllerDescription &d)
{
    tcv::dom::Device record;
    record.model = model;
    record.id = "D1";
    auto dial = std::make_shared<Encoder>("D1", d, record);
    dial->setup(nullptr, nullptr, nullptr, nullptr);
    return dial;
}

TEST(AuditDialGeometry, StripLayoutFollowsTheModel)
{
    TCVDeviceModelsCapabilities::ControllerDescription wide_tamberlo;
    wide_tamberlo.kind = Controller::Encoder;
    wide_tamberlo.columns = 4;
    wide_tamberlo.rows = 2;
    const auto &catalogue = [](const char *model) -> const TCVDeviceModelsCapabilities::ControllerDescription & {
        return tcv::hw::model_info(model).group(Controller::Encoder);
    };
    struct Case {
        const char *model;
        const TCVDeviceModelsCapabilities::ControllerDescription &description;
        QSize strip;
        tcv::Coordinates cell;
        QRect rect;
        bool animated, outlines;
        int align_x, align_y, align_w, align_h;
    } cases[] = {
        {"TAMBERLO", wide_tamberlo, {890, 240}, {1, 1}, {235, 125, 200, 100}, true, true, 0, 0, 0, 0},
        {"TAMBERLO1G", catalogue("TAMBERLO1G"), {450, 240}, {1, 0}, {235, 15, 200, 100}, true, true, 0, 0, 0, 0},
        {"31VNS4401", catalogue("31VNS4401"), {240, 240}, {0, 1}, {20, 125, 200, 100}, false, true, 0, 0, 0, 0},
        {"31VNP4401", catalogue("31VNP4401"), {800, 120}, {1, 0}, {200, 10, 200, 100}, false, false, 0, 0, 0, 0},
        {"31VLZ4401", catalogue("31VLZ4401"), {1200, 100}, {5, 0}, {1000, 0, 200, 100}, false, false, 1, 1, 4, 4},
        {"31VLZ4402", catalogue("31VLZ4402"), {1248, 120}, {0, 0}, {24, 10, 200, 100}, false, false, 16, 16, 4, 4},
        // Any other model: no margins, no spacing.
        {"31VLS4401", catalogue("31VLS4401"), {800, 100}, {2, 0}, {400, 0, 200, 100}, false, false, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        const auto dial = bare_dial(c.model, c.description);
        const auto &g = dial->feedback_holder()->geometry();
        EXPECT_EQ(g.stripSize(), c.strip);
        EXPECT_EQ(g.cellRect(c.cell.column, c.cell.row), c.rect);
        EXPECT_EQ(g.animatedBackground, c.animated);
        EXPECT_EQ(g.outlines, c.outlines);
        EXPECT_EQ((std::array{g.alignX, g.alignY, g.alignWidth, g.alignHeight}),
                  (std::array{c.align_x, c.align_y, c.align_w, c.align_h}));
    }
}

TEST(AuditDialGeometry, WebpBackgroundIsAnimatedOnlyOnTheTamberloFamily)
{
    testsupport::TempDir dir;
    // A still picture under a ".webp" name: outside the family it is read as an ordinary image.
    const auto file = dir / "strip.WEBP";
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));

    const auto family = bare_dial("TAMBERLO", tcv::hw::model_info("TAMBERLO").group(Controller::Encoder));
    const auto other = bare_dial("31VLS4401", tcv::hw::model_info("31VLS4401").group(Controller::Encoder));
    for (const auto &dial : {family, other}) {
        EXPECT_TRUE(dial->set_background(0, file));
        auto *holder = dial->feedback_holder();
        const bool animated = dial.get() == family.get();
        EXPECT_EQ(holder->composer().isElementEnabled(holder->animatedBackground()), animated);
        EXPECT_EQ(holder->composer().isElementEnabled(holder->stripBackground()), !animated);
    }
    // A missing file clears the still background.
    EXPECT_TRUE(other->set_background(0, dir / "missing.png"));
    EXPECT_FALSE(other->feedback_holder()->composer().isElementEnabled(other->feedback_holder()->stripBackground()));
}

TEST(AuditDialGeometry, IconSignalsCarryTheViewModelsDeviceId)
{
    // A device the profile store has no record of: its record's id text is empty.
    tcv::dom::Device record;
    record.model = "31VLS4401";
    auto dial = std::make_shared<Encoder>("D7", tcv::hw::model_info("31VLS4401").group(Controller::Encoder), record);
    dial->setup(nullptr, nullptr, nullptr, nullptr);
    std::vector<std::string> ids;
    QObject::connect(dial.get(), &Encoder::all_icons_changed, [&](std::string id, int) { ids.push_back(id); });
    dial->reload_icons(16);
    EXPECT_EQ(ids, std::vector<std::string>{"D7"});
}

// Device D1, model TAMBERLO (2 × 2 dial cells): pages P0 and P1, the default page PD and a folder
// F below P0. The dial maps a cell as the model core does: own action, else the folder's parent
// pages, else the default page.
class AuditDial : public testing::Test {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<tcv::profiles::Storage> store = std::make_shared<tcv::profiles::Storage>(
        [](const std::string &) { return std::optional<tcv::dom::Action>(); }, nullptr);
    ProfileBuilder builder{*store, dir / "root"};
    tcv::dom::Umbrella &u = builder.add_umbrella("D1", "TAMBERLO", 2, true);
    tcv::dom::Profile &p0 = ProfileBuilder::page(u, 0);
    tcv::dom::Profile &p1 = ProfileBuilder::page(u, 1);
    tcv::dom::Profile &pd = ProfileBuilder::default_page(u);
    tcv::dom::Profile &folder = builder.add_folder(u, p0);
    std::shared_ptr<tcv::plugins::Storage> plugins = std::make_shared<tcv::plugins::Storage>();
    std::shared_ptr<tcv::actions::Factory> factory = std::make_shared<tcv::actions::Factory>(*plugins, nullptr);
    std::shared_ptr<fbtest::StripAdapter> adapter = std::make_shared<fbtest::StripAdapter>();
    std::shared_ptr<Encoder> dial;

    void SetUp() override { fbtest::preloadBuiltinLayouts(); }

    // Writes the profile and makes the view model; call after placing the stored actions.
    void start()
    {
        ProfileBuilder::write(u);
        dial = std::make_shared<Encoder>("D1", tcv::hw::model_info("TAMBERLO").group(Controller::Encoder),
                                         store->device_map.at("D1"));
        dial->address_mapping = tcv::viewmodels::make_sequence(tcv::viewmodels::make_identity_mapping(store),
                                                               tcv::viewmodels::make_folder_stack_mapping(store),
                                                               tcv::viewmodels::make_default_action_mapping(store));
        dial->setup(plugins, store, factory, adapter);
    }

    static void place(tcv::dom::Profile &page, int column, int row, const char *type = "com.example.dial")
    {
        page.Controllers.at(Controller::Encoder).Actions[{column, row}] = coretest::make_action(type);
    }

    tcv::Address at(const tcv::dom::Profile &page, int column, int row) const
    {
        return coretest::address("D1", page.UUID, Controller::Encoder, column, row);
    }

    // The live object for a stored action, pooled before the view model makes one of its own.
    std::shared_ptr<LifecycleSpy> spy(const tcv::Address &stored)
    {
        auto made = std::make_shared<LifecycleSpy>(*store->get_action(stored));
        made->setAddress(stored);
        dial->live_actions.insert(made, stored);
        return made;
    }

    tcv::Address shown(int column, int row)
    {
        const auto action = dial->action_at({column, row});
        return action ? action->address() : tcv::viewmodels::invalid_address();
    }
};

TEST_F(AuditDial, CreatingReplacesAnInheritedActionButNotTheCellsOwn)
{
    place(pd, 1, 1);
    start();
    auto inherited = spy(at(pd, 1, 1));
    dial->switch_profile(&p0, 0);
    ASSERT_EQ(shown(1, 1), at(pd, 1, 1));

    ASSERT_TRUE(dial->create_action("com.example.own", {1, 1}, coretest::make_action("com.example.own")));
    EXPECT_EQ(shown(1, 1), at(p0, 1, 1));
    EXPECT_EQ(inherited->disappears, 1);
    EXPECT_EQ(inherited->removals, 0); // only hidden: its stored action stays on the default page
    const auto own = dial->action_at({1, 1});
    EXPECT_FALSE(dial->create_action("com.example.other", {1, 1}, coretest::make_action("com.example.other")));
    EXPECT_EQ(dial->action_at({1, 1}), own);

    // Deleting the page's own action brings the inherited one back.
    EXPECT_TRUE(dial->delete_action(at(p0, 1, 1)));
    EXPECT_EQ(shown(1, 1), at(pd, 1, 1));
    EXPECT_EQ(dial->action_at({1, 1}), inherited);
    EXPECT_EQ(inherited->appears, 2);
}

TEST_F(AuditDial, DeletingTheOwnActionTellsItItIsRemoved)
{
    place(p0, 0, 0);
    start();
    auto action = spy(at(p0, 0, 0));
    dial->switch_profile(&p0, 0);
    EXPECT_TRUE(dial->delete_action(at(p0, 0, 0)));
    EXPECT_EQ(action->disappears, 1);
    EXPECT_EQ(action->removals, 1);
    EXPECT_FALSE(dial->action_at({0, 0}));
    EXPECT_EQ(store->get_action(at(p0, 0, 0)), nullptr);
}

TEST_F(AuditDial, CellFollowsTheMappingWhenTheActionItInheritsIsDeletedElsewhere)
{
    // F shows P0's action at (0, 0); the default page has one there too. The cell at (1, 0)
    // inherits the default page's action and nothing else.
    place(p0, 0, 0);
    place(pd, 0, 0);
    place(pd, 1, 0);
    start();
    auto from_parent = spy(at(p0, 0, 0));
    auto from_default = spy(at(pd, 1, 0));
    dial->switch_profile(&folder, 0);
    ASSERT_EQ(shown(0, 0), at(p0, 0, 0));
    ASSERT_EQ(shown(1, 0), at(pd, 1, 0));

    // Deleting on another page than the one shown: the cell now resolves to the default page.
    EXPECT_TRUE(dial->delete_action(at(p0, 0, 0)));
    EXPECT_EQ(shown(0, 0), at(pd, 0, 0));
    EXPECT_EQ(from_parent->disappears, 1);
    EXPECT_EQ(from_parent->appears, 1);

    // Nothing left to inherit: the cell empties instead of showing a deleted action.
    EXPECT_TRUE(dial->delete_action(at(pd, 1, 0)));
    EXPECT_FALSE(dial->action_at({1, 0}));
    EXPECT_EQ(from_default->disappears, 1);
}

TEST_F(AuditDial, SwitchingToTheSamePageAgainRebindsEveryCell)
{
    place(p0, 0, 0);
    place(p0, 0, 1);
    place(p0, 1, 0);
    start();
    dial->switch_profile(&p0, 0);
    std::vector<std::weak_ptr<TCVAction0>> before;
    dial->for_each_action([&](std::shared_ptr<TCVAction0> action) { before.push_back(action); });
    ASSERT_EQ(before.size(), 3U);

    std::vector<tcv::Coordinates> cells;
    std::vector<std::string> all;
    QObject::connect(dial.get(), &Encoder::icon_changed, [&](tcv::Address a, int type) {
        EXPECT_EQ(type, 1);
        cells.push_back(a.coordinates);
    });
    QObject::connect(dial.get(), &Encoder::all_icons_changed, [&](std::string id, int) { all.push_back(id); });
    dial->switch_profile(&p0, 0);

    EXPECT_EQ(cells, (std::vector<tcv::Coordinates>{{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(all, std::vector<std::string>{"D1"});
    for (const auto &old : before)
        EXPECT_TRUE(old.expired()); // the pool held the last reference: new objects were made
    int now = 0;
    dial->for_each_action([&](std::shared_ptr<TCVAction0>) { ++now; });
    EXPECT_EQ(now, 3);
}

TEST_F(AuditDial, CellsMappedToOneStoredActionShareItUntilTheLastLetsGo)
{
    place(p0, 0, 0);
    start();
    const tcv::Address shared = at(p0, 0, 0);
    dial->address_mapping = [&](const tcv::Address &a) {
        return a.coordinates.row == 0 ? shared : tcv::viewmodels::invalid_address();
    };
    dial->switch_profile(&p0, 0);
    ASSERT_TRUE(dial->action_at({0, 0}));
    EXPECT_EQ(dial->action_at({0, 0}), dial->action_at({1, 0}));
    EXPECT_EQ(dial->live_actions.size(), 1U);

    dial->unload_action({1, 0});
    EXPECT_FALSE(dial->action_at({1, 0}));
    EXPECT_TRUE(dial->live_actions.find(shared) != dial->live_actions.end());
    dial->unload_action({0, 0});
    EXPECT_TRUE(dial->live_actions.empty());
}

TEST_F(AuditDial, CellPictureComesFromTheActionOrItsFirstStateImage)
{
    place(p0, 0, 0);
    place(p0, 1, 0);
    place(p0, 0, 1);
    // (1, 0): the first state names an image file; (0, 1): the action has no state at all.
    const auto image_base = dir / "state";
    QImage file_image(30, 30, QImage::Format_ARGB32);
    file_image.fill(Qt::blue);
    ASSERT_TRUE(file_image.save(QString::fromStdString(image_base.string() + ".png")));
    auto &actions = p0.Controllers.at(Controller::Encoder).Actions;
    actions[{1, 0}].States = {tcv::dom::ActionState{}};
    actions[{1, 0}].States[0].Image = image_base.string();
    actions[{0, 1}].States.clear();
    start();
    auto drawing = spy(at(p0, 0, 0));
    drawing->image = QImage(12, 8, QImage::Format_ARGB32);
    drawing->image.fill(Qt::green);
    spy(at(p0, 1, 0));
    spy(at(p0, 0, 1));
    dial->switch_profile(&p0, 0);

    EXPECT_EQ(dial->pixmap({0, 0}, 0, 0).size(), QSize(12, 8));
    EXPECT_EQ(drawing->scales.back(), 2); // high density until the display options say otherwise
    dial->set_display_options(0x1, -1, -1, -1, -1);
    dial->pixmap({0, 0}, 0, 0);
    EXPECT_EQ(drawing->scales.back(), 1);

    EXPECT_EQ(dial->pixmap({1, 0}, 0, 0).size(), QSize(30, 30));
    EXPECT_TRUE(dial->pixmap({0, 1}, 0, 0).isNull());
    EXPECT_TRUE(dial->pixmap({1, 1}, 0, 0).isNull());
    // The whole strip, also without anything rendered yet.
    EXPECT_EQ(dial->pixmap({-2, -2}, 0, 0).size(), dial->feedback_holder()->geometry().stripSize());
}

TEST_F(AuditDial, StoredRoutesAreReadAndOnlyRoutedColumnsAreWrittenBack)
{
    // Column 0 holds two actions and stores a route to row 1; column 1 holds one action and a
    // stale route to its empty row 1.
    place(p0, 0, 0);
    place(p0, 0, 1);
    place(p0, 1, 0);
    auto &routers = p0.Controllers.at(Controller::Encoder).Routers;
    routers[{0, 0}] = {0, 1};
    routers[{1, 0}] = {1, 1};
    start();
    dial->switch_profile(&p0, 0);

    EXPECT_EQ(dial->resolve_route({0, 0}), std::make_pair(tcv::Coordinates{0, 1}, true));
    EXPECT_EQ(dial->resolve_route({1, 0}), std::make_pair(tcv::Coordinates{1, 0}, false));
    EXPECT_EQ(dial->resolve_route({0, 1}), std::make_pair(tcv::Coordinates{0, 1}, false));
    const auto &stored = store->locate_page(p0.UUID).page->Controllers.at(Controller::Encoder).Routers;
    EXPECT_EQ(stored, (std::unordered_map<tcv::Coordinates, tcv::Coordinates>{{{0, 0}, {0, 1}}}));
    const std::string manifest = testsupport::read_file(p0.folder / "manifest.json");
    EXPECT_NE(manifest.find("\"Routers\""), std::string::npos);
    EXPECT_EQ(manifest.find("\"1,0\":\"1,1\""), std::string::npos);

    // A page without routes and without a routed column is not written at all.
    place(p1, 1, 1);
    ProfileBuilder::write(u);
    dial->switch_profile(&p1, 0);
    EXPECT_FALSE(ProfileBuilder::rewritten(p1));
}

TEST_F(AuditDial, InputIsReportedWithItsKindAndToPeers)
{
    place(p0, 1, 0);
    start();
    dial->switch_profile(&p0, 0);
    std::vector<tcv::TriggerInput> kinds;
    int peers = 0;
    QObject::connect(dial.get(), &Encoder::action_triggered,
                     [&](std::shared_ptr<TCVAction0>, tcv::Controller controller, tcv::TriggerInput input) {
                         EXPECT_EQ(controller, Controller::Encoder);
                         kinds.push_back(input);
                     });
    QObject::connect(dial.get(), &Encoder::notify_peers_action_triggered,
                     [&](std::shared_ptr<TCVAction0>, tcv::hw::ctrlState_t, tcv::SessionState session) {
                         EXPECT_EQ(session, 1);
                         ++peers;
                     });
    dial->dispatch_state(dial_event(1, 1, false, 2), 1);
    dial->dispatch_state(dial_event(1, 0, true), 1);
    dial->dispatch_state(dial_event(1, 0, false), 1);
    const QPoint middle = dial->feedback_holder()->geometry().cellRect(1, 0).center();
    dial->dispatch_state(touch_event(0, middle.x(), middle.y()), 1);
    EXPECT_EQ(kinds, (std::vector<tcv::TriggerInput>{tcv::TriggerInput::DialRotation, tcv::TriggerInput::Other,
                                                      tcv::TriggerInput::Other}));
    EXPECT_EQ(peers, 4); // the release too: it reached its action

    // Nothing is reported for a cell without an action or an event kind the dial does not know.
    dial->dispatch_state(dial_event(0, 1, false, 2), 1);
    dial->dispatch_state(dial_event(1, 2, true), 1);
    EXPECT_EQ(peers, 4);
}

TEST_F(AuditDial, ReleaseInAnInactiveSessionForgetsThePress)
{
    place(p0, 1, 0);
    start();
    auto action = spy(at(p0, 1, 0));
    std::vector<bool> presses;
    int delivered = 0;
    QObject::connect(dial.get(), &Encoder::notify_peers_action_triggered,
                     [&](std::shared_ptr<TCVAction0>, tcv::hw::ctrlState_t, tcv::SessionState) { ++delivered; });
    dial->switch_profile(&p0, 0);
    EXPECT_TRUE(dial->dispatch_state(dial_event(1, 0, true), 1));
    EXPECT_FALSE(dial->dispatch_state(dial_event(1, 0, false), 0));
    EXPECT_EQ(delivered, 1);
    // The later release in an active session finds no recorded press.
    EXPECT_FALSE(dial->dispatch_state(dial_event(1, 0, false), 1));
}

TEST_F(AuditDial, HeldRoutedDialPreviewsTheNextRowPastHalfASecond)
{
    place(p0, 0, 0);
    place(p0, 0, 1);
    start();
    dial->switch_profile(&p0, 0);
    auto *holder = dial->feedback_holder();
    const auto outline_shown = [&](int row) {
        return holder->composer().isElementEnabled(holder->routeOutline({0, row}));
    };
    ASSERT_TRUE(outline_shown(0));
    ASSERT_FALSE(outline_shown(1));
    dial->dispatch_state(dial_event(0, 0, true), 1);
    fbtest::spin(300);
    EXPECT_FALSE(outline_shown(1)); // the check at 250 ms is too early for a preview
    EXPECT_TRUE(testsupport::wait_until([&] { return outline_shown(1); }));
    dial->dispatch_state(dial_event(0, 0, false), 1);
    EXPECT_EQ(dial->resolve_route({0, 0}).first, (tcv::Coordinates{0, 1}));
}

} // namespace
