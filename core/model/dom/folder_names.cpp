#include "core/model/dom/folder_names.h"

#include <string>

#include "core/base/util/base32.h"

namespace tcv {
namespace {

// A nil UUID never names a folder: its expected name is empty and matches nothing.
bool name_is(const std::filesystem::path &path, const uuids::uuid &id, const std::string &expected)
{
    return !id.is_nil() && path.filename().string() == expected;
}

} // namespace

uuids::uuid uuid_from_path(const std::filesystem::path &path)
{
    return uuids::uuid::from_string(path.stem().string()).value_or(uuids::uuid());
}

bool is_uuid_profile_folder(const std::filesystem::path &path)
{
    const auto id = uuid_from_path(path);
    return name_is(path, id, uuids::to_upper_string(id) + ".taProfile");
}

bool is_uuid_page_folder(const std::filesystem::path &path)
{
    const auto id = uuid_from_path(path);
    return name_is(path, id, uuids::to_upper_string(id));
}

uuids::uuid uuid_from_base32_path(const std::filesystem::path &path)
{
    return uuid_from_base32(path.stem().string());
}

bool is_base32_page_folder(const std::filesystem::path &path)
{
    const auto id = uuid_from_base32_path(path);
    std::string expected;
    base32_encode(id.as_bytes(), expected, true);
    return name_is(path, id, expected);
}

} // namespace tcv
