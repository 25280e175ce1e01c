#pragma once
// Declares JSON Schemas (draft 7) in a few lines and checks JSON values against them.
// The builders return new values and never validate what they build.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tcv::json_schema {

struct Property {
    std::string name;
    bool required = false;
    nlohmann::json schema;
};

struct Failure {
    enum class Kind { instance_failure = 0, schema_failure = 1 };
    // Whether the value broke the schema or the schema itself is unusable.
    Kind kind = Kind::instance_failure;
    // The validator's text without trailing white space; may be empty.
    std::string message;
};

// {"type": type}, with "description" when the description is not empty.
nlohmann::json scalar_schema(std::string_view type, std::string_view description = {});
nlohmann::json array_schema(nlohmann::json items);
// {"type": "object", "properties": {...}}, with "required" only when a property is required.
// A later property of the same name replaces the earlier schema; a name is required once.
nlohmann::json object_schema(const std::vector<Property> &properties);
Property required_property(std::string_view name, nlohmann::json schema);
Property optional_property(std::string_view name, nlohmann::json schema);
nlohmann::json one_of_schema(std::vector<nlohmann::json> schemas);
nlohmann::json any_of_schema(std::vector<nlohmann::json> schemas);
// Sets (or replaces) "pattern" on an object schema; other values are left as they are.
nlohmann::json &with_pattern(nlohmann::json &schema, std::string_view pattern);

// Empty when the value conforms. A null schema, {} and [] accept everything. "format" never
// fails; "contentEncoding" and "contentMediaType" make the schema unusable (no content checker).
std::optional<Failure> validate_classified(const nlohmann::json &schema, const nlohmann::json &value);

// Empty when the value conforms, else the label for the failure's kind followed by
// ": '" message "'" (the label alone when the message is empty).
std::optional<std::string> validate(const nlohmann::json &schema, const nlohmann::json &value,
                                    std::string_view schema_label, std::string_view instance_label);

} // namespace tcv::json_schema
