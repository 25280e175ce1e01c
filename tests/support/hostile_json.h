#pragma once
// JSON text nested as deep as asked, built as text: the JSON library itself would recurse to
// write it.

#include <string>
#include <string_view>

namespace testsupport {

// `depth` arrays ('[') or objects ('{', each with one member "k") around `inner`, closed again.
inline std::string nested_json(int depth, char open, std::string_view inner = "1")
{
    const bool object = open == '{';
    std::string text;
    text.reserve(std::size_t(depth) * (object ? 6 : 2) + inner.size());
    for (int i = 0; i < depth; ++i)
        text += object ? std::string_view("{\"k\":") : std::string_view("[");
    text += inner;
    text.append(std::size_t(depth), object ? '}' : ']');
    return text;
}

// Child actions nested `depth` deep: {"UUID":..., "Actions":[{...}]}, two levels each.
inline std::string nested_actions_json(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += R"({"UUID":"com.example.key","Actions":[)";
    text += R"({"UUID":"com.example.key"})";
    for (int i = 0; i < depth; ++i)
        text += "]}";
    return text;
}

} // namespace testsupport
