#include "core/base/util/json_schema.h"

#include <algorithm>

namespace tcv::json_schema {

using nlohmann::json;

json scalar_schema(std::string_view type, std::string_view description)
{
    json schema = {{"type", type}};
    if (!description.empty())
        schema["description"] = description;
    return schema;
}

json array_schema(json items)
{
    return {{"type", "array"}, {"items", std::move(items)}};
}

json object_schema(const std::vector<Property> &properties)
{
    json schema = {{"type", "object"}, {"properties", json::object()}};
    std::vector<std::string> required;
    for (const Property &property : properties) {
        schema["properties"][property.name] = property.schema;
        if (property.required && std::find(required.begin(), required.end(), property.name) == required.end())
            required.push_back(property.name);
    }
    if (!required.empty())
        schema["required"] = required;
    return schema;
}

Property required_property(std::string_view name, json schema)
{
    return Property{std::string(name), true, std::move(schema)};
}

Property optional_property(std::string_view name, json schema)
{
    return Property{std::string(name), false, std::move(schema)};
}

json one_of_schema(std::vector<json> schemas)
{
    return {{"oneOf", json(std::move(schemas))}};
}

json any_of_schema(std::vector<json> schemas)
{
    return {{"anyOf", json(std::move(schemas))}};
}

json &with_pattern(json &schema, std::string_view pattern)
{
    if (schema.is_object() || schema.is_null())
        schema["pattern"] = pattern;
    return schema;
}

} // namespace tcv::json_schema
