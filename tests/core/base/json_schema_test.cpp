#include "core/base/util/json_schema.h"

#include <gtest/gtest.h>

using nlohmann::json;
namespace js = tcv::json_schema;

TEST(JsonSchemaBuilders, BuildTheDeclaredShapes)
{
    EXPECT_EQ(js::scalar_schema("string", "Unique device id."),
              json::parse(R"({"type": "string", "description": "Unique device id."})"));
    EXPECT_EQ(js::scalar_schema("integer", ""), json::parse(R"({"type": "integer"})"));
    EXPECT_EQ(js::array_schema(js::scalar_schema("number")),
              json::parse(R"({"type": "array", "items": {"type": "number"}})"));
    EXPECT_EQ(js::one_of_schema({js::scalar_schema("string"), js::scalar_schema("null")}),
              json::parse(R"({"oneOf": [{"type": "string"}, {"type": "null"}]})"));
    EXPECT_EQ(js::any_of_schema({js::scalar_schema("boolean")}), json::parse(R"({"anyOf": [{"type": "boolean"}]})"));

    json schema = js::scalar_schema("string");
    js::with_pattern(schema, "^a");
    EXPECT_EQ(js::with_pattern(schema, "^b+$"), json::parse(R"({"type": "string", "pattern": "^b+$"})"));
    EXPECT_EQ(schema["pattern"], "^b+$");
}

TEST(JsonSchemaBuilders, ObjectSchemaListsEachRequiredNameOnceInFirstOrder)
{
    EXPECT_EQ(js::object_schema({}), json::parse(R"({"type": "object", "properties": {}})"));
    EXPECT_EQ(js::object_schema({js::optional_property("a", js::scalar_schema("string"))}),
              json::parse(R"({"type": "object", "properties": {"a": {"type": "string"}}})"));

    const json schema = js::object_schema({
        js::required_property("id", js::scalar_schema("string")),
        js::optional_property("count", js::scalar_schema("integer")),
        js::required_property("name", js::scalar_schema("string")),
        js::required_property("id", js::scalar_schema("integer")),
    });
    EXPECT_EQ(schema["required"], json::parse(R"(["id", "name"])"));
    EXPECT_EQ(schema["properties"]["id"], json::parse(R"({"type": "integer"})"));
    EXPECT_EQ(schema["properties"].size(), 3u);
}

TEST(JsonSchemaValidation, ClassifiesValuesAndSchemas)
{
    using Kind = js::Failure::Kind;
    struct Case {
        const char *schema;
        json value;
        std::optional<Kind> expected;
    };
    const Case cases[] = {
        {"null", json::parse(R"({"anything": [1, 2]})"), std::nullopt},
        {"{}", 5, std::nullopt},
        {"[]", "x", std::nullopt},
        {R"({"type": "integer"})", 3, std::nullopt},
        {R"({"type": "integer"})", "x", Kind::instance_failure},
        {R"({"type": "string", "format": "date-time"})", "not a date", std::nullopt},
        {R"({"type": "array", "items": {"type": "string", "format": "date"}})", json::array({"x", "y"}), std::nullopt},
        {R"({"properties": {"when": {"format": "time"}}})", json::parse(R"({"when": "noon"})"), std::nullopt},
        // Names of properties are data, not keywords.
        {R"({"properties": {"format": {"type": "string"}}})", json::parse(R"({"format": 1})"), Kind::instance_failure},
        {R"({"properties": {"contentEncoding": {"type": "string"}}})", json::parse(R"({"contentEncoding": "x"})"),
         std::nullopt},
        {R"({"definitions": {"id": {"type": "string"}}, "$ref": "#/definitions/id"})", 7, Kind::instance_failure},
        {R"({"type": "string", "pattern": "^[a-z]+$"})", "abc", std::nullopt},
        {R"({"type": "string", "pattern": "^[a-z]+$"})", "ab1", Kind::instance_failure},
        {R"({"required": ["a"]})", json::object(), Kind::instance_failure},
        {"5", 5, Kind::schema_failure},
        {R"([{"type": "string"}])", "x", Kind::schema_failure},
        {R"({"type": "no-such-type"})", "x", Kind::schema_failure},
        {R"({"type": "string", "pattern": "(("})", "x", Kind::schema_failure},
        {R"({"patternProperties": {"[": {}}})", json::object(), Kind::schema_failure},
        {R"({"type": "string", "contentEncoding": "base64"})", "eA==", Kind::schema_failure},
        {R"({"properties": {"doc": {"type": "string", "contentMediaType": "application/json"}}})", json::object(),
         Kind::schema_failure},
        // Other documents are never fetched.
        {R"({"$ref": "http://127.0.0.1:1/schema.json"})", "x", Kind::schema_failure},
    };
    for (const Case &c : cases) {
        const auto failure = js::validate_classified(json::parse(c.schema), c.value);
        SCOPED_TRACE(testing::Message() << c.schema << " with " << c.value.dump());
        ASSERT_EQ(failure.has_value(), c.expected.has_value()) << (failure ? failure->message : "");
        if (failure) {
            EXPECT_EQ(failure->kind, *c.expected);
            EXPECT_FALSE(failure->message.empty());
            EXPECT_FALSE(std::isspace(static_cast<unsigned char>(failure->message.back())));
        }
    }
}

TEST(JsonSchemaValidation, ReportsCarryTheLabelOfTheFailureKind)
{
    const json integer = js::scalar_schema("integer");
    const auto failure = js::validate_classified(integer, "x");
    ASSERT_TRUE(failure);
    EXPECT_EQ(js::validate(integer, "x", "Invalid input schema", "Invalid input arguments"),
              "Invalid input arguments: '" + failure->message + "'");
    EXPECT_EQ(js::validate(integer, 4, "Invalid input schema", "Invalid input arguments"), std::nullopt);

    const auto bad_schema = js::validate(json(5), 5, "Invalid output schema", "Invalid tool output");
    ASSERT_TRUE(bad_schema);
    EXPECT_TRUE(bad_schema->starts_with("Invalid output schema: '")) << *bad_schema;
    EXPECT_TRUE(bad_schema->ends_with("'"));
}

TEST(JsonSchemaValidation, InstanceFailureNamesTheDeepestPlace)
{
    const json schema = js::object_schema({
        js::required_property("device", js::object_schema({js::required_property("id", js::scalar_schema("string"))})),
        js::optional_property("keys", js::array_schema(js::scalar_schema("integer"))),
    });
    EXPECT_EQ(js::validate_classified(schema, json::parse(R"({"device": {"id": "d1"}, "keys": [1, 2]})")),
              std::nullopt);

    auto failure = js::validate_classified(schema, json::parse(R"({"device": {"id": 3}})"));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->message.starts_with("At /device/id: ")) << failure->message;

    failure = js::validate_classified(schema, json::parse(R"({"device": {"id": "d"}, "keys": [1, "two"]})"));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->message.starts_with("At /keys/1: ")) << failure->message;

    failure = js::validate_classified(schema, json::object());
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->message.find("device"), std::string::npos) << failure->message;
}
