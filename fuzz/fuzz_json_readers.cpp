// The readers of JSON from outside: the bundle's package description, the profile and page
// manifests and the action reader. Apart from the package description, which refuses text that is
// not JSON with the library's error, each promises to read any value without throwing.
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

    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded())
        return 0;
    tcv::dom::Umbrella umbrella;
    tcv::dom::from_json(j, umbrella);
    tcv::dom::Profile page;
    tcv::dom::from_json(j, page);
    tcv::dom::Action action;
    tcv::dom::from_json(j, action);
    return 0;
}
