#include "core/base/util/json_schema.h"

#include <regex>
#include <stdexcept>

#include "core/base/util/string_helpers.h"

// Without this the library aborts the process on a schema it cannot use.
#ifndef VALIJSON_USE_EXCEPTIONS
#define VALIJSON_USE_EXCEPTIONS 1
#endif
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

namespace tcv::json_schema {

using nlohmann::json;

namespace {

bool accepts_everything(const json &schema)
{
    return schema.is_null() || (schema.is_object() && schema.empty()) || (schema.is_array() && schema.empty());
}

// Readies a copy of the schema for the validator, walking every place that holds a subschema.
// "format" is dropped so that no value ever fails on it (the library would check dates and
// times). Content keywords need a content checker, which is never set, so the schema is unusable.
// Regular expressions are compiled here because the library compiles them only while validating,
// where a bad one would pass for a fault of the value.
void prepare(json &node)
{
    if (!node.is_object())
        return;
    if (node.contains("contentEncoding") || node.contains("contentMediaType"))
        throw std::invalid_argument("schema uses contentEncoding or contentMediaType, but no content checker is set");
    if (auto format = node.find("format"); format != node.end() && format->is_string())
        node.erase(format);
    if (auto pattern = node.find("pattern"); pattern != node.end() && pattern->is_string())
        std::regex(pattern->get<std::string>());
    if (auto patterns = node.find("patternProperties"); patterns != node.end() && patterns->is_object())
        for (const auto &[expression, sub] : patterns->items())
            std::regex{expression};

    for (const char *key : {"additionalProperties", "additionalItems", "contains", "propertyNames", "not", "if",
                            "then", "else", "items"}) {
        if (auto it = node.find(key); it != node.end()) {
            if (it->is_array() && std::string_view(key) == "items") {
                for (json &item : *it)
                    prepare(item);
            } else {
                prepare(*it);
            }
        }
    }
    for (const char *key : {"allOf", "anyOf", "oneOf"}) {
        if (auto it = node.find(key); it != node.end() && it->is_array())
            for (json &sub : *it)
                prepare(sub);
    }
    // Maps from names to subschemas; dependency lists (arrays) are left alone by prepare itself.
    for (const char *key : {"properties", "patternProperties", "definitions", "$defs", "dependencies"}) {
        if (auto it = node.find(key); it != node.end() && it->is_object())
            for (auto &[name, sub] : it->items())
                prepare(sub);
    }
}

std::string escape_pointer_token(std::string_view token)
{
    std::string escaped;
    for (char c : token) {
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped += c;
    }
    return escaped;
}

// The library names the place of a failure as "<root>" followed by "[name]" or "[index]" parts.
std::string pointer_of(const std::vector<std::string> &context)
{
    std::string pointer;
    for (size_t i = 1; i < context.size(); ++i) {
        const std::string &part = context[i];
        const bool bracketed = part.size() >= 2 && part.front() == '[' && part.back() == ']';
        pointer += '/';
        pointer += escape_pointer_token(bracketed ? std::string_view(part).substr(1, part.size() - 2) : std::string_view(part));
    }
    return pointer;
}

// The library lists the failures inside a value before the summaries of the levels around it;
// the first failure at the deepest place is the one that says what is wrong.
std::string first_failure(valijson::ValidationResults &results)
{
    valijson::ValidationResults::Error error;
    std::optional<valijson::ValidationResults::Error> chosen;
    while (results.popError(error)) {
        if (!chosen || error.context.size() > chosen->context.size())
            chosen = error;
    }
    if (!chosen)
        return {};
    const std::string pointer = pointer_of(chosen->context);
    if (pointer.empty())
        return chosen->description;
    return "At " + pointer + ": " + chosen->description;
}

} // namespace

std::optional<Failure> validate_classified(const json &schema, const json &value)
{
    if (accepts_everything(schema))
        return std::nullopt;

    valijson::Schema compiled;
    try {
        json prepared = schema;
        prepare(prepared);
        // No fetch functions: references to other documents are refused, never loaded.
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
        valijson::adapters::NlohmannJsonAdapter schema_adapter(prepared);
        parser.populateSchema(schema_adapter, compiled);
    } catch (const std::exception &e) {
        return Failure{Failure::Kind::schema_failure, tcv::trim_end(e.what())};
    }

    try {
        valijson::Validator validator;
        valijson::ValidationResults results;
        valijson::adapters::NlohmannJsonAdapter value_adapter(value);
        if (validator.validate(compiled, value_adapter, &results))
            return std::nullopt;
        return Failure{Failure::Kind::instance_failure, tcv::trim_end(first_failure(results))};
    } catch (const std::exception &e) {
        return Failure{Failure::Kind::instance_failure, tcv::trim_end(e.what())};
    } catch (...) {
        return Failure{Failure::Kind::instance_failure, {}};
    }
}

std::optional<std::string> validate(const json &schema, const json &value, std::string_view schema_label,
                                    std::string_view instance_label)
{
    const std::optional<Failure> failure = validate_classified(schema, value);
    if (!failure)
        return std::nullopt;
    std::string report(failure->kind == Failure::Kind::schema_failure ? schema_label : instance_label);
    if (!failure->message.empty())
        report += ": '" + failure->message + "'";
    return report;
}

} // namespace tcv::json_schema
