// The readers of JSON from outside: the bounded parser every outside document goes through, the
// bundle's package description, the profile and page manifests and the action reader. The parsers
// refuse bad text with the JSON library's error; each reader promises to read any value without
// throwing.
#include "core/base/util/bounded_json.h"
#include "core/model/dom/action.h"
#include "core/model/dom/manifest_readers.h"
#include "core/model/packaging/package_info.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    try {
        const auto info = tcv::packaging::parse_package_info(text);
        (void)tcv::packaging::package_info_text(info);
    } catch (const nlohmann::json::exception &) {
    }

    const auto j = tcv::parse_bounded_json(text, nullptr);
    if (!j)
        return 0;
    tcv::dom::Umbrella umbrella;
    tcv::dom::from_json(*j, umbrella);
    tcv::dom::Profile page;
    tcv::dom::from_json(*j, page);
    tcv::dom::Action action;
    tcv::dom::from_json(*j, action);
    return 0;
}
