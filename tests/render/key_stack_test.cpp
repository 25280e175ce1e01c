// The layer stack of one key: which layers the flags create, in which order, and which of them
// show when several could.

#include <map>

#include <gtest/gtest.h>

#include "keys_test_support.h"
#include "render/keys/key_entry.h"
#include "render/keys/still_image_layers.h"
#include "support/test_support.h"

using namespace keystest;
using namespace KeysComposer;

namespace {

struct StackFixture {
    explicit StackFixture(std::uint32_t flags = 0) : cfg(config(72, flags))
    {
        cfg.titleSize = cfg.keySize;
        cfg.flags |= Configured;
    }
    LayerContext context() { return LayerContext{&cfg, nullptr, nullptr}; }
    Configuration cfg;
};

std::vector<std::uint32_t> ids(const KeyEntry &entry)
{
    std::vector<std::uint32_t> out;
    for (const auto &layer : entry.layers())
        out.push_back(layer->id());
    return out;
}

std::map<std::uint32_t, LayerStatus> statuses(const KeyEntry &entry)
{
    std::map<std::uint32_t, LayerStatus> out;
    for (const auto &layer : entry.layers())
        out[layer->id()] = layer->status();
    return out;
}

} // namespace

TEST(KeyStack, FlagsChooseTheLayersInStackOrder)
{
    struct Case {
        std::uint32_t flags;
        bool withAction;
        std::vector<std::uint32_t> expected;
    };
    const std::vector<Case> cases{
        {0, true, {2, 1, 3, 4, 6, 5, 7, 9, 8, 10, 11}},
        {0, false, {2, 11}},
        {NoStillOverlay | NoDynOverlay | NoDynTitles | NoStillTitles | NoDynImage | NoStillImages, false, {2, 11}},
        {NoDynOverlay | NoStillOverlay, true, {3, 4, 6, 5, 7, 9, 8, 10, 11}},
        {NoDynTitles, true, {2, 1, 4, 6, 7, 9, 8, 10, 11}},
        {NoStillTitles, true, {2, 1, 3, 4, 5, 9, 8, 10, 11}},
        {NoDynImage, true, {2, 1, 3, 4, 6, 5, 7, 9, 10, 11}},
        {NoStillImages, true, {2, 1, 3, 6, 5, 7, 8, 11}},
    };
    for (const auto &c : cases) {
        StackFixture f(c.flags);
        std::shared_ptr<TestAction> action = c.withAction ? make_action() : nullptr;
        KeyEntry entry(0, 0, QImage(), f.context(), action, 1);
        EXPECT_EQ(ids(entry), c.expected) << "flags " << c.flags << " action " << c.withAction;
    }
}

TEST(KeyStack, HigherLayersHideLowerOnes)
{
    testsupport::TempDir dir;
    const auto red = write_png(dir / "default.png", QSize(72, 72), Qt::red);
    const auto green = write_png(dir / "custom.png", QSize(72, 72), Qt::green);
    const auto blue = write_png(dir / "system.png", QSize(72, 72), Qt::blue);

    enum Part { Dynamic = 1, Custom = 2, System = 4, SysTitle = 8, UserTitle = 16, RunTitle = 32 };
    struct Case {
        int parts;
        std::map<std::uint32_t, LayerStatus> expected; // only the layers named
    };
    using S = LayerStatus;
    const std::vector<Case> cases{
        {0, {{DefaultImage, S::Visible}, {DefaultTitle, S::Visible}, {DynImage, S::Available}}},
        {Dynamic, {{DynImage, S::VisibleDynamic}, {DefaultImage, S::Hidden}}},
        {Dynamic | Custom, {{CustomImage, S::Visible}, {DynImage, S::Hidden}, {DefaultImage, S::Hidden}}},
        {Dynamic | Custom | System,
         {{SystemImage, S::Visible}, {CustomImage, S::Hidden}, {DynImage, S::Hidden}, {DefaultImage, S::Hidden}}},
        {RunTitle, {{DynTitle, S::VisibleDynamic}, {DefaultTitle, S::Hidden}}},
        {RunTitle | UserTitle, {{CustomTitle, S::Visible}, {DynTitle, S::Hidden}, {DefaultTitle, S::Hidden}}},
        {RunTitle | UserTitle | SysTitle,
         {{DynSystemTitle, S::VisibleDynamic}, {CustomTitle, S::Hidden}, {DynTitle, S::Hidden}, {DefaultTitle, S::Hidden}}},
    };
    for (const auto &c : cases) {
        StackFixture f;
        auto action = make_action({{(dir / "default").string(), "Default"}});
        if (c.parts & Dynamic)
            action->dynamic = QImage(72, 72, QImage::Format_ARGB32);
        if (c.parts & Custom)
            action->record().States[0].Image = green.string();
        if (c.parts & SysTitle)
            action->systemTitle = "system";
        if (c.parts & UserTitle)
            action->record().States[0].Title = "user";
        if (c.parts & RunTitle)
            action->runtimeTitle = "run";
        KeyEntry entry(0, 0, QImage(), f.context(), action, 1);
        if (c.parts & System) {
            auto *system = static_cast<StillImageLayer *>(entry.find(SystemImage));
            system->setSourcePath(blue.string());
            system->setStatus(LayerStatus::Unevaluated);
            entry.evaluate(false);
        }
        EXPECT_TRUE(entry.resolve() & ShowsContent);
        const auto got = statuses(entry);
        for (const auto &[id, status] : c.expected)
            EXPECT_EQ(got.at(id), status) << "parts " << c.parts << " layer " << id;
    }
}

TEST(KeyStack, ALayerThatGoesAwayUncoversWhatItHid)
{
    StackFixture f;
    auto action = make_action({{"", "Default"}});
    action->runtimeTitle = "run";
    KeyEntry entry(0, 0, QImage(), f.context(), action, 1);
    entry.resolve();
    EXPECT_EQ(entry.find(DefaultTitle)->status(), LayerStatus::Hidden);

    QImage canvas(72, 72, QImage::Format_ARGB32);
    entry.paint(canvas, BitSet<unsigned>(0), -1); // dynamic layers are asked again after a paint
    action->runtimeTitle.reset();
    const std::uint32_t answer = entry.resolve();
    EXPECT_EQ(entry.find(DynTitle)->status(), LayerStatus::Available);
    EXPECT_EQ(entry.find(DefaultTitle)->status(), LayerStatus::Visible);
    EXPECT_EQ(answer, std::uint32_t{ShowsContent});
}

TEST(KeyStack, AGoneActionShowsNothing)
{
    StackFixture f;
    auto action = make_action({{"", "Default"}});
    KeyEntry entry(0, 0, QImage(), f.context(), action, 1);
    action.reset();
    EXPECT_EQ(entry.resolve(), 0U);
    for (const auto &[id, status] : statuses(entry))
        EXPECT_EQ(status, LayerStatus::Empty) << id;
}
