// JSON conversion, the layout reader, the change-map reader and the value texts.
#include <gtest/gtest.h>

#include "feedback_test_support.h"
#include "render/feedback/feedback_composer.h"
#include "render/feedback/json_variant.h"
#include "render/feedback/layout.h"

using feedbacktest::doc;
using feedbacktest::LogCapture;
using feedbacktest::val;

TEST(FeedbackJson, ConvertsEveryJsonTypeAndKeepsNullDistinct)
{
    const QVariantMap map = doc(R"({"n": null, "u": 3, "i": -3, "d": 3.0, "s": "x", "b": true,
                                    "a": [1, "two"], "o": {"k": 1}})");
    EXPECT_EQ(map.value("n").metaType().id(), QMetaType::Nullptr);
    EXPECT_TRUE(map.contains("n"));
    EXPECT_EQ(map.value("u").metaType().id(), QMetaType::ULongLong);
    EXPECT_EQ(map.value("i").metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(map.value("i").toLongLong(), -3);
    EXPECT_EQ(map.value("d").metaType().id(), QMetaType::Double);
    EXPECT_EQ(map.value("s").toString(), "x");
    EXPECT_EQ(map.value("b").metaType().id(), QMetaType::Bool);
    EXPECT_EQ(map.value("a").toList().size(), 2);
    EXPECT_EQ(map.value("o").toMap().value("k").toULongLong(), 1u);
}

TEST(FeedbackJson, DropsBinaryValuesAndReadsOnlyObjectsAsMaps)
{
    nlohmann::json array = nlohmann::json::array({1, nlohmann::json::binary({1, 2}), 3});
    EXPECT_EQ(jsonToVariant(array).toList().size(), 2);
    EXPECT_TRUE(jsonObjectToVariantMap(nlohmann::json::array({1})).isEmpty());
    EXPECT_TRUE(jsonObjectToVariantMap(nlohmann::json("text")).isEmpty());
}

TEST(FeedbackLayoutReader, RejectsBadDocumentsWithTheirMessage)
{
    const QRect bounds(0, 0, 200, 100);
    const struct {
        const char *document;
        const char *message;
    } cases[] = {
        {R"({"items": [{"key": "a", "type": "text", "rect": [0, 0, 1, 1]}]})", "layout has no ID"},
        {R"({"id": "", "items": []})", "layout has no ID"},
        {R"({"id": "L", "items": []})", "layout has no items: L"},
        {R"({"id": "L", "items": [5]})", "malformed item definition in layout: L"},
        {R"({"id": "L", "items": [{"type": "text", "rect": [0, 0, 1, 1]}]})",
         "item has no 'key' in layout: L"},
        {R"({"id": "L", "items": [{"key": "a", "rect": [0, 0, 1, 1]}]})",
         "item 'a' has no 'type' in layout: L"},
        {R"({"id": "L", "items": [{"key": "a", "type": "text", "rect": [0, 0, 1]}]})",
         "invalid or missing geometry of item 'a' in layout: L"},
        {R"({"id": "L", "items": [{"key": "a", "type": "text", "rect": [0, 0, 0, 5]}]})",
         "invalid geometry of item 'a' in layout: L"},
        {R"({"id": "L", "items": [{"key": "a", "type": "text", "rect": [0, 0, 5, 5], "zOrder": 700}]})",
         "invalid zOrder value of item 'a' in layout: L"},
        {R"({"id": "L", "items": [{"key": "a", "type": "text", "rect": [0, 0, 5, 5], "zOrder": -1}]})",
         "invalid zOrder value of item 'a' in layout: L"},
        {R"({"id": "L", "items": [{"key": "a", "type": "text", "rect": [0, 0, 5, 5]},
                                  {"key": "a", "type": "bar", "rect": [9, 0, 5, 5]}]})",
         "redefined item 'a' in layout: L"},
        {R"({"id": "L", "items": [{"key": "a", "type": "text", "rect": [0, 0, 201, 100]}]})",
         "invalid geometry, items out of bbox in layout: L"},
    };
    LogCapture::instance()->take();
    for (const auto &c : cases) {
        FeedbackLayout layout("name");
        EXPECT_EQ(layout.deserializeLayout(doc(c.document), bounds), FeedbackCodes::eNonsense)
            << c.document;
        EXPECT_TRUE(LogCapture::instance()->contains(std::string("RT ERROR: ") + c.message))
            << c.message;
    }
}

TEST(FeedbackLayoutReader, ReadsItemsWithDefaultsAndKeepsOnlyElementProperties)
{
    FeedbackLayout layout;
    const auto result = layout.deserializeLayout(
        doc(R"({"id": "L", "other": 1, "items": [
              {"key": "a", "type": "nosuchtype", "rect": [0, 0, 200, 100], "zOrder": 699,
               "value": 40, "default": 1, "pt": [1, 1], "animate": "flash", "color": "red"},
              {"key": "b", "type": "text", "rect": [0, 0, 5, 5], "enabled": "false"}]})"),
        QRect(0, 0, 200, 100));
    ASSERT_EQ(result, FeedbackCodes::eSuccess);
    EXPECT_EQ(layout.id, "L");
    const auto &a = layout.items.at("a");
    EXPECT_EQ(a.type, "nosuchtype"); // types are checked when the layout is placed
    EXPECT_EQ(*a.rect, QRect(0, 0, 200, 100));
    EXPECT_EQ(*a.zOrder, 699);
    EXPECT_TRUE(*a.enabled);
    EXPECT_EQ(a.value.toULongLong(), 40u);
    EXPECT_EQ(a.properties.keys(), QStringList{"color"});
    EXPECT_FALSE(*layout.items.at("b").enabled);
    EXPECT_EQ(*layout.items.at("b").zOrder, 0);
}

TEST(FeedbackLayoutReader, ReadsChangeMapsForKnownItemsOnly)
{
    FeedbackLayout layout;
    ASSERT_EQ(layout.deserializeLayout(doc(R"({"id": "L", "items": [
                  {"key": "a", "type": "text", "rect": [0, 0, 5, 5]},
                  {"key": "b", "type": "text", "rect": [0, 9, 5, 5]},
                  {"key": "c", "type": "text", "rect": [9, 9, 5, 5]}]})"),
                                       QRect(0, 0, 20, 20)),
              FeedbackCodes::eSuccess);
    const auto items = layout.deserializeComponent(doc(R"({
        "a": {"value": 40, "pt": [10, 2], "rect": [1, 1, 1, 1], "opacity": 0.5, "animate": "flash"},
        "b": false, "c": "text", "zz": 1})"));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].key, "a");
    EXPECT_EQ(items[0].value.toULongLong(), 40u);
    EXPECT_EQ(items[0].rect->topLeft(), QPoint(10, 2));
    EXPECT_EQ(items[0].rect->size(), QSize(-1, -1));
    EXPECT_EQ(items[0].properties.keys(), QStringList{"opacity"});
    EXPECT_EQ(items[0].animate.toString(), "flash");
    EXPECT_FALSE(*items[1].enabled);
    EXPECT_FALSE(items[1].value.isValid());
    EXPECT_EQ(items[2].value.toString(), "text");
    EXPECT_FALSE(items[2].enabled.has_value());
}

TEST(FeedbackLayoutReader, DescribesValuesForMessages)
{
    const struct {
        QVariant value;
        const char *text;
    } cases[] = {
        {val("42"), "'42' (int)"},
        {val("-4"), "'-4' (int)"},
        {val("1.5"), "'1.500000' (real)"},
        {val("\"hi\""), "'hi' (string)"},
        {val("null"), "(null)"},
        {val("[1]"), "(list)"},
        {val("{}"), "(map)"},
        {val("true"), "'true' (bool)"},
        {QVariant(), "(none)"},
        {QVariant(int(2)), "(unknown: 2)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CFeedbackComposer::describeValue(c.value), c.text);
}
