// The shared layout cache and layout components.
#include <gtest/gtest.h>

#include <set>

#include "feedback_test_support.h"
#include "render/feedback/feedback_composer.h"

using feedbacktest::doc;
using feedbacktest::LogCapture;
using feedbacktest::val;
using E = FeedbackCodes;

namespace {

const char *kDial = R"({"id": "dial", "items": [
    {"key": "title", "type": "text", "rect": [10, 0, 80, 40], "zOrder": 2, "value": "Volume",
     "color": "#ff0000"},
    {"key": "icon", "type": "rectangle", "rect": [0, 0, 20, 20], "zOrder": 1,
     "background": "#00ff00"},
    {"key": "level", "type": "bar", "rect": [0, 50, 100, 10], "value": 25, "range": [0, 50]}]})";

// Loads a layout under a name unique to the test, so the process-wide cache does not clash.
std::string load(const char *document, const std::string &name)
{
    CFeedbackComposer::unloadLayout(name, true); // the cache outlives a single test run
    const auto [key, error] = CFeedbackComposer::loadLayout(doc(document), name, QRect(0, 0, 200, 100));
    EXPECT_EQ(error, E::eSuccess);
    return key;
}

int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

struct FeedbackComponents : ::testing::Test {
    CFeedbackComposer composer;
    void SetUp() override { composer.createLayoutView({200, 100}); }

};

} // namespace

TEST(FeedbackLayoutCache, NamesKeysAndProtectedLayouts)
{
    for (const char *key : {"cache-a", "cache-b", "dial"})
        CFeedbackComposer::unloadLayout(key, true);
    const auto [first, e1] = CFeedbackComposer::loadLayout(doc(kDial), "cache-a", QRect(0, 0, 200, 100));
    EXPECT_EQ(first, "cache-a");
    EXPECT_EQ(e1, E::eSuccess);
    EXPECT_EQ(CFeedbackComposer::loadLayout(doc(kDial), "cache-a", QRect(0, 0, 200, 100)).second,
              E::eExists);
    EXPECT_EQ(CFeedbackComposer::loadLayout(doc(kDial), "cache-b", QRect(0, 0, 200, 100)).second,
              E::eSuccess);
    EXPECT_EQ(CFeedbackComposer::loadLayout(doc(kDial), "cache-c", QRect(0, 0, 50, 50)),
              std::make_pair(std::string("cache-c"), E::eNonsense));
    EXPECT_FALSE(CFeedbackComposer::isLayoutLoaded("cache-c"));

    // Without a name the layout is cached under its id and is protected.
    EXPECT_EQ(CFeedbackComposer::loadLayout(doc(kDial), "", QRect(0, 0, 200, 100)),
              std::make_pair(std::string("dial"), E::eSuccess));
    EXPECT_EQ(CFeedbackComposer::unloadLayout("dial", false), E::eMisused);
    EXPECT_EQ(CFeedbackComposer::unloadLayout("dial", true), E::eSuccess);
    EXPECT_EQ(CFeedbackComposer::unloadLayout("dial", true), E::eNotFound);
    EXPECT_EQ(CFeedbackComposer::unloadLayout("cache-b", false), E::eSuccess);
}

TEST_F(FeedbackComponents, DefinitionPlacesEveryItemAndMarksItsArea)
{
    const std::string key = load(kDial, "define");
    EXPECT_EQ(std::get<1>(composer.defineLayoutComponent(key, "/p/weather.sdPlugin", {0, 0}, 0)),
              E::eNonsense);
    EXPECT_EQ(std::get<1>(composer.defineLayoutComponent("nope", "/p", {0, 0}, 1)), E::eNotFound);
    CFeedbackComposer viewless;
    EXPECT_EQ(std::get<1>(viewless.defineLayoutComponent(key, "/p", {0, 0}, 1)), E::eNoView);

    auto [c, error] = composer.defineLayoutComponent(key, "/p/weather.sdPlugin", {50, 10}, 3);
    ASSERT_EQ(error, E::eSuccess);
    EXPECT_EQ(c.layoutKey, "define");
    EXPECT_EQ(c.layoutId, "dial");
    EXPECT_EQ(c.elements.size(), 3u);
    EXPECT_EQ(c.boundingRect, QRect(0, 0, 100, 60));
    const QImage image = composer.renderImage(Qt::black);
    EXPECT_EQ(image.pixel(55, 15), qRgb(0, 255, 0)); // icon at its place plus the position
    EXPECT_EQ(composer.layoutComponentElementAt(c, {55, 15}), "icon");
    EXPECT_EQ(composer.layoutComponentElementAt(c, {149, 65}), "level");
    EXPECT_EQ(composer.layoutComponentElementAt(c, {5, 5}), "");
}

TEST_F(FeedbackComponents, OverlappingItemFailsCleanlyAndFreesItsIds)
{
    const std::string key = load(R"({"id": "clock", "items": [
        {"key": "icon", "type": "rectangle", "rect": [0, 0, 20, 20], "zOrder": 2},
        {"key": "title", "type": "text", "rect": [10, 0, 80, 40], "zOrder": 2}]})", "overlap");
    LogCapture::instance()->take();
    auto [c, error] = composer.defineLayoutComponent(key, "/plugins/weather.sdPlugin", {0, 0}, 1);
    EXPECT_EQ(error, E::eOverlap);
    EXPECT_TRUE(LogCapture::instance()->contains(
        "Layout instantiation failed: in layout 'clock' of plug-in 'weather' element 'title' cannot "
        "be defined: element overlaps with element 'icon' [failed geometry: (10,0 - 80x40), "
        "zOrder: 2]"));
    EXPECT_TRUE(composer.renderImage(Qt::black).pixel(5, 5) == qRgb(0, 0, 0));

    // An element of another owner in the way is named as an existing element.
    const auto other = composer.allocateElementId();
    ASSERT_EQ(composer.placeElement(other, "rectangle", QRect(15, 5, 2, 2), 3), E::eSuccess);
    EXPECT_LE(other, 2u); // ids of the failed definition came back to the pool
    auto [d, again] = composer.defineLayoutComponent(key, "/plugins/weather.sdPlugin", {0, 0}, 1);
    EXPECT_EQ(again, E::eOverlap);
    EXPECT_TRUE(LogCapture::instance()->contains("element 'icon' cannot be defined: element "
                                                 "overlaps with existing element [failed geometry: "
                                                 "(0,0 - 20x20), zOrder: 2]"));
}

TEST_F(FeedbackComponents, PokeChangesValuesPropertiesPlacesAndFallsBackToDefaults)
{
    const std::string key = load(kDial, "poke");
    auto [c, error] = composer.defineLayoutComponent(key, "/p", {0, 0}, 1);
    ASSERT_EQ(error, E::eSuccess);

    ASSERT_EQ(composer.pokeLayoutComponent(c, doc(R"({"icon": {"pt": [5, 60], "background": "#0000ff"},
                                                       "nosuch": 3})")),
              E::eSuccess);
    QImage image = composer.renderImage(Qt::black);
    EXPECT_EQ(image.pixel(10, 70), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0));

    // A null property asks for the layout item's own value of it.
    ASSERT_EQ(composer.pokeLayoutComponent(c, doc(R"({"icon": {"background": null}})")), E::eSuccess);
    EXPECT_EQ(composer.renderImage(Qt::black).pixel(10, 70), qRgb(0, 255, 0));

    // A refused value stops the poke with its code.
    EXPECT_EQ(composer.pokeLayoutComponent(c, doc(R"({"level": 80})")), E::eNonsense);
    LogCapture::instance()->take();
    EXPECT_EQ(composer.pokeLayoutComponent(c, doc(R"({"level": {"value": 80}})")), E::eNonsense);
    EXPECT_TRUE(LogCapture::instance()->contains("element 'level' cannot set value: nonsense value"));
}

TEST_F(FeedbackComponents, NullValueShowsTheInitialValueGivenAtDefinition)
{
    const std::string key = load(kDial, "defaults");
    auto [c, error] = composer.defineLayoutComponent(key, "/p", {0, 0}, 1);
    ASSERT_EQ(error, E::eSuccess);
    const auto title = c.elements.at("title").first;
    // Text drawn again may differ in a few antialiased pixels, so images are compared by how
    // many pixels differ.
    const QImage volume = composer.renderImage(Qt::black);
    ASSERT_EQ(composer.setElementValue(title, "Mute"), E::eSuccess);
    EXPECT_GT(differingPixels(composer.renderImage(Qt::black), volume), 100);
    ASSERT_EQ(composer.pokeLayoutComponent(c, doc(R"({"title": null})")), E::eSuccess);
    EXPECT_LT(differingPixels(composer.renderImage(Qt::black), volume), 30);
}

TEST_F(FeedbackComponents, HidingKeepsEachElementsOwnState)
{
    const std::string key = load(kDial, "hide");
    auto [c, error] = composer.defineLayoutComponent(key, "/p", {0, 0}, 1);
    ASSERT_EQ(error, E::eSuccess);
    ASSERT_EQ(composer.pokeLayoutComponent(c, doc(R"({"level": false})")), E::eSuccess);
    EXPECT_EQ(composer.hideLayoutComponent(c, false), E::eNothingToDo);
    EXPECT_EQ(composer.hideLayoutComponent(c, true), E::eSuccess);
    EXPECT_EQ(composer.hideLayoutComponent(c, true), E::eNothingToDo);
    EXPECT_FALSE(composer.isElementEnabled(c.elements.at("icon").first));
    EXPECT_EQ(composer.setLayoutComponentProperty(c, "icon", false, "enabled"), E::eSuccess);
    EXPECT_EQ(composer.setLayoutComponentProperty(c, "title", true, "enabled"), E::eSuccess);
    EXPECT_EQ(composer.hideLayoutComponent(c, false), E::eSuccess);
    EXPECT_FALSE(composer.isElementEnabled(c.elements.at("icon").first));
    EXPECT_TRUE(composer.isElementEnabled(c.elements.at("title").first));
    EXPECT_FALSE(composer.isElementEnabled(c.elements.at("level").first));
    EXPECT_EQ(composer.setLayoutComponentProperty(c, "nosuch", true, "enabled"), E::eNotFound);
    EXPECT_EQ(composer.setLayoutComponentProperty(c, "icon", val("0.5"), "opacity"), E::eSuccess);
}

TEST_F(FeedbackComponents, ElementAtSeesOnlyTheTopmostEnabledElement)
{
    const std::string key = load(kDial, "hit");
    auto [low, e1] = composer.defineLayoutComponent(key, "/p", {0, 0}, 1);
    auto [high, e2] = composer.defineLayoutComponent(key, "/p", {0, 0}, 10);
    ASSERT_EQ(e1, E::eSuccess);
    ASSERT_EQ(e2, E::eSuccess);
    EXPECT_EQ(composer.layoutComponentElementAt(low, {5, 5}), "");
    EXPECT_EQ(composer.layoutComponentElementAt(high, {5, 5}), "icon");
    composer.hideLayoutComponent(high, true);
    EXPECT_EQ(composer.layoutComponentElementAt(low, {5, 5}), "icon");
}

TEST_F(FeedbackComponents, ReloadRecreatesElementsAndRemoveGivesIdsBack)
{
    const std::string key = load(kDial, "reload");
    auto [c, error] = composer.defineLayoutComponent(key, "/p", {0, 0}, 1);
    ASSERT_EQ(error, E::eSuccess);
    ASSERT_EQ(composer.pokeLayoutComponent(c, doc(R"({"icon": {"background": "#0000ff"}})")),
              E::eSuccess);
    ASSERT_EQ(composer.reloadLayoutComponent(c), E::eSuccess);
    EXPECT_EQ(composer.renderImage(Qt::black).pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_EQ(c.elements.size(), 3u);

    EXPECT_EQ(composer.removeLayoutComponent(c), E::eSuccess);
    EXPECT_EQ(composer.renderImage(Qt::black).pixel(5, 5), qRgb(0, 0, 0));
    std::set<E::elementId_t> reused;
    for (int i = 0; i < 3; ++i)
        reused.insert(composer.allocateElementId());
    EXPECT_EQ(reused, (std::set<E::elementId_t>{1, 2, 3}));
    EXPECT_EQ(composer.allocateElementId(), 4u);
}

TEST_F(FeedbackComponents, RemovingAComponentOfAReplacedViewLeavesNewElementsAlone)
{
    const std::string key = load(kDial, "stale");
    auto [old, error] = composer.defineLayoutComponent(key, "/p", {0, 0}, 1);
    ASSERT_EQ(error, E::eSuccess);
    composer.createLayoutView({200, 100});
    EXPECT_EQ(composer.removeLayoutComponent(old), E::eSuccess);
    // The old ids were never handed out in the new view, so none of them may come back twice.
    auto [fresh, again] = composer.defineLayoutComponent(key, "/p", {0, 0}, 1);
    ASSERT_EQ(again, E::eSuccess);
    const auto id = composer.allocateElementId();
    EXPECT_EQ(composer.placeElement(id, "rectangle", QRect(150, 0, 5, 5), 1), E::eSuccess);
}
