#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/dom/controller_kind.h"
#include "core/model/dom/image_path.h"
#include "core/model/dom/title_style.h"
#include "core/model/dom/v10_state.h"

using namespace tcv;
using nlohmann::json;

namespace {

TitleStyle custom_style()
{
    TitleStyle s;
    s.alignment = TitleAlignment::top;
    s.color = "#00ff00";
    s.font_family = "Verdana";
    s.font_style = "Bold Italic";
    s.font_size = 17;
    s.underline = true;
    s.outline_thickness = 5;
    s.show_title = false;
    return s;
}

// Restores the process-wide defaults a test replaced.
class DomTitleStyle : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int kind : {1, 2})
            TitleStyle::set_defaults_for(kind, m_saved[kind - 1]);
    }

    TitleStyle m_saved[2] = {TitleStyle::defaults_for(1), TitleStyle::defaults_for(2)};
};

} // namespace

TEST_F(DomTitleStyle, BuiltInDefaultsAndFallbackToKeypad)
{
    const TitleStyle keypad = TitleStyle::defaults_for(Controller::Keypad);
    EXPECT_EQ(keypad.alignment, TitleAlignment::bottom);
    EXPECT_EQ(keypad.color, "#ffffff");
    EXPECT_EQ(keypad.font_family, "");
    EXPECT_EQ(keypad.font_style, "");
    EXPECT_EQ(keypad.font_size, 12);
    EXPECT_FALSE(keypad.underline);
    EXPECT_EQ(keypad.outline_thickness, 2);
    EXPECT_TRUE(keypad.show_title);

    TitleStyle::set_defaults_for(Controller::Encoder, custom_style());
    EXPECT_EQ(TitleStyle::defaults_for(Controller::Encoder), custom_style());
    EXPECT_EQ(TitleStyle::defaults_for(Controller::Keypad), keypad);
    EXPECT_EQ(TitleStyle::defaults_for(Controller::Bessa), keypad);
    EXPECT_EQ(TitleStyle::defaults_for(Controller::none), keypad);
}

TEST_F(DomTitleStyle, ReadingStartsFromTheKeypadDefault)
{
    EXPECT_EQ(json::object().get<TitleStyle>(), TitleStyle::defaults_for(1));
    EXPECT_EQ(json("not an object").get<TitleStyle>(), TitleStyle::defaults_for(1));

    TitleStyle::set_defaults_for(Controller::Keypad, custom_style());
    const auto read = json{{"FontSize", 30}}.get<TitleStyle>();
    TitleStyle expected = custom_style();
    expected.font_size = 30;
    EXPECT_EQ(read, expected);
    // A value that is no alignment word gives bottom, not the default alignment (top here).
    EXPECT_EQ((json{{"TitleAlignment", "Middle"}}.get<TitleStyle>().alignment), TitleAlignment::bottom);
    EXPECT_EQ((json{{"FontSize", 1}}.get<TitleStyle>().alignment), TitleAlignment::top);
}

TEST_F(DomTitleStyle, MembersInTheirFormsAndFallbacks)
{
    struct Case {
        const char *json_text;
        TitleStyle expected;
    };
    const TitleStyle d = TitleStyle::defaults_for(1);
    auto with = [&](auto change) {
        TitleStyle s = d;
        change(s);
        return s;
    };
    const Case cases[] = {
        {R"({"TitleAlignment":"middle"})", with([](TitleStyle &s) { s.alignment = TitleAlignment::middle; })},
        {R"({"TitleAlignment":"top"})", with([](TitleStyle &s) { s.alignment = TitleAlignment::top; })},
        // An alignment that is no word reads as bottom, not as the default.
        {R"({"TitleAlignment":"Middle"})", with([](TitleStyle &s) { s.alignment = TitleAlignment::bottom; })},
        {R"({"TitleAlignment":2})", with([](TitleStyle &s) { s.alignment = TitleAlignment::bottom; })},
        {R"({"FontSize":"18"})", with([](TitleStyle &s) { s.font_size = 18; })},
        {R"({"FontSize":18.9})", with([](TitleStyle &s) { s.font_size = 18; })},
        {R"({"FontSize":"pt18"})", d},
        {R"({"FontSize":true})", d},
        {R"({"OutlineThickness":"4px"})", with([](TitleStyle &s) { s.outline_thickness = 4; })},
        {R"({"ShowTitle":"false"})", d},
        {R"({"ShowTitle":false})", with([](TitleStyle &s) { s.show_title = false; })},
        {R"({"FontUnderline":1})", d},
        {R"({"TitleColor":7,"FontFamily":null,"FontStyle":["x"]})", d},
        {R"({"TitleColor":"red","FontFamily":"Arial","FontStyle":"Bold"})", with([](TitleStyle &s) {
             s.color = "red";
             s.font_family = "Arial";
             s.font_style = "Bold";
         })},
    };
    for (const auto &c : cases)
        EXPECT_EQ(json::parse(c.json_text).get<TitleStyle>(), c.expected) << c.json_text;

    // Every field is overwritten, not merged into the target.
    TitleStyle target = custom_style();
    json::object().get_to(target);
    EXPECT_EQ(target, d);
}

TEST_F(DomTitleStyle, WritesAllEightMembersAndRoundTrips)
{
    const json written = custom_style();
    EXPECT_EQ(written, json::parse(R"({"ShowTitle":false,"TitleColor":"#00ff00","TitleAlignment":"top",
        "FontFamily":"Verdana","FontStyle":"Bold Italic","FontSize":17,"FontUnderline":true,"OutlineThickness":5})"));

    TitleStyle odd = custom_style();
    odd.alignment = static_cast<TitleAlignment>(7);
    EXPECT_EQ(json(odd)["TitleAlignment"], "bottom");

    EXPECT_EQ(TitleStyle::from_json_text(TitleStyle::to_json_text(custom_style())), custom_style());
    EXPECT_EQ(TitleStyle::to_json_text(TitleStyle::defaults_for(1)),
              R"({"FontFamily":"","FontSize":12,"FontStyle":"","FontUnderline":false,)"
              R"("OutlineThickness":2,"ShowTitle":true,"TitleAlignment":"bottom","TitleColor":"#ffffff"})");
    for (const char *bad : {"", "{", "[1]", "12", "null"})
        EXPECT_FALSE(TitleStyle::from_json_text(bad)) << bad;
}

TEST_F(DomTitleStyle, FormatOneStateWithShortKeys)
{
    dom::ActionState state;
    dom::profile::v10::read_state(json::parse(R"({"Image":"12\\CustomImages\\a.png","Title":"Hi"})"), state);
    EXPECT_EQ(state.Image, "12/CustomImages/a.png");
    EXPECT_EQ(state.Title, "Hi");
    EXPECT_FALSE(state.Style);

    dom::profile::v10::read_state(json::parse(R"({"Title":"","FUnderline":"off","TitleShow":"hide"})"), state);
    EXPECT_FALSE(state.Title);
    ASSERT_TRUE(state.Style);
    EXPECT_FALSE(state.Style->underline);
    EXPECT_FALSE(state.Style->show_title);

    dom::profile::v10::read_state(json::parse(R"({"FUnderline":"on","TitleShow":"show","FSize":"21",
        "FFamily":"Menlo","FStyle":"Light","TitleColor":"#123456","TitleAlignment":"middle"})"), state);
    ASSERT_TRUE(state.Style);
    EXPECT_TRUE(state.Style->underline);
    EXPECT_TRUE(state.Style->show_title);
    EXPECT_EQ(state.Style->font_size, 21);
    EXPECT_EQ(state.Style->font_family, "Menlo");
    EXPECT_EQ(state.Style->font_style, "Light");
    EXPECT_EQ(state.Style->color, "#123456");
    EXPECT_EQ(state.Style->alignment, TitleAlignment::middle);
    EXPECT_EQ(state.Style->outline_thickness, 2); // format 1.0 has no outline member

    // Present but empty texts keep the Keypad default.
    TitleStyle::set_defaults_for(Controller::Keypad, custom_style());
    dom::profile::v10::read_state(json::parse(R"({"FUnderline":"","TitleShow":"","FFamily":""})"), state);
    EXPECT_EQ(state.Style, custom_style());
}

TEST(DomImagePath, KeepsTheFolderAndFileName)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/home/u/Profiles/ABC/Images/key.png", "Images/key.png"},
        {"Images/key.png", "Images/key.png"},
        {"a/b/c/", "b/c"},
        {"key.png", ""},
        {"", ""},
        {"/key.png", ""},
    };
    for (const auto &[path, expected] : cases)
        EXPECT_EQ(dom::manifest_image_path(path), expected) << path;
}
