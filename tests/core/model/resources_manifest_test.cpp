// The resources manifest: lenient reading of ids and members, and the written form.
#include "core/model/resources/resources_manifest.h"

#include <gtest/gtest.h>

using nlohmann::json;
using tcv::resources::entries_from_manifest;
using tcv::resources::parse_resource_id;

namespace {

const char *const id_text = "0f8fad5b-d9cb-469f-a165-70867728950e";

uuids::uuid id() { return *uuids::uuid::from_string(id_text); }

} // namespace

TEST(ResourcesManifest, IdTextIgnoresCaseDashesAndBraces)
{
    const struct {
        const char *text;
        bool valid;
    } cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", true},
        {"0f8fad5bd9cb469fa16570867728950e", true},
        {"{0f8fad5b-d9cb-469f-a165-70867728950e}", true},
        {"-0f-8fad5bd9cb469fa16570867728950e--", true},
        {"0f8fad5b-d9cb-469f-a165-70867728950", false},   // 31 digits
        {"0f8fad5b-d9cb-469f-a165-70867728950e0", false}, // 33 digits
        {"{0f8fad5b-d9cb-469f-a165-70867728950e", false}, // one brace
        {"0g8fad5b-d9cb-469f-a165-70867728950e", false},
        {"", false},
    };
    for (const auto &c : cases) {
        const auto parsed = parse_resource_id(c.text);
        EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
        if (c.valid && parsed) {
            EXPECT_EQ(*parsed, id()) << c.text;
        }
    }
}

TEST(ResourcesManifest, ReadingAcceptsOddShapes)
{
    const uuids::uuid nil;
    const struct {
        const char *name;
        json manifest;
        tcv::resources::entries_t expected;
    } cases[] = {
        {"not an object", json::array({1, 2}), {}},
        {"no resources", json::object(), {}},
        {"null resources", {{"resources", nullptr}}, {}},
        {"empty array", {{"resources", json::array()}}, {}},
        {"array items share the nil id", {{"resources", json::array({{{"file", "a"}}, {{"file", "b"}}})}},
         {{nil, "b"}}},
        {"single value", {{"resources", "text"}}, {{nil, ""}}},
        {"backslashes and no file",
         {{"resources",
           {{id_text, {{"file", "C:\\sounds\\a.wav"}}},
            {"1b4e28ba-2fa1-11d2-883f-0016d3cca427", {{"name", "x"}}},
            {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", 5}}}},
         {{id(), "C:/sounds/a.wav"},
          {*parse_resource_id("1b4e28ba-2fa1-11d2-883f-0016d3cca427"), ""},
          {*parse_resource_id("6ba7b810-9dad-11d1-80b4-00c04fd430c8"), ""}}},
        {"names that are not ids share the nil id",
         {{"resources", {{"bad one", {{"file", "x/1"}}}, {"bad two", {{"file", "x/2"}}}}}},
         {{nil, "x/2"}}},
        {"spellings of one id: the later member wins",
         {{"resources",
           {{"0F8FAD5BD9CB469FA16570867728950E", {{"file", "upper"}}},
            {id_text, {{"file", "lower"}}},
            {"{0f8fad5b-d9cb-469f-a165-70867728950e}", {{"file", "braces"}}}}}},
         {{id(), "braces"}}},
        {"text cut at a zero byte", {{"resources", {{id_text, {{"file", std::string("a\0b", 3)}}}}}},
         {{id(), "a"}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(entries_from_manifest(c.manifest), c.expected) << c.name;
}

TEST(ResourcesManifest, WrittenFormUsesNullForNoEntriesAndGenericPaths)
{
    EXPECT_EQ(tcv::resources::manifest_from_entries({}).dump(), R"({"resources":null})");
    const json manifest = tcv::resources::manifest_from_entries(
        {{id(), std::filesystem::path(id_text) / "a.wav"}, {uuids::uuid(), "/abs/b.png"}});
    EXPECT_EQ(manifest.dump(), std::string(R"({"resources":{"00000000-0000-0000-0000-000000000000":)")
                                   + R"({"file":"/abs/b.png"},")" + id_text + R"(":{"file":")"
                                   + id_text + R"(/a.wav"}}})");
}
