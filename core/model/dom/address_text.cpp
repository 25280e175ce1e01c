#include "core/model/dom/address_text.h"

#include "core/model/dom/folder_names.h"

namespace tcv {

std::string uuid_to_string(std::span<const std::uint8_t, 16> bytes, bool upper_case)
{
    const uuids::uuid id(bytes);
    return upper_case ? uuids::to_upper_string(id) : uuids::to_string(id);
}

std::string uuid_to_upper_string(const uuids::uuid &id)
{
    return id.is_nil() ? std::string() : uuids::to_upper_string(id);
}

uuids::uuid uuid_from_stem(const std::filesystem::path &path)
{
    return uuid_from_path(path);
}

uuids::uuid uuid_from_base32_stem(const std::filesystem::path &path)
{
    return uuid_from_base32_path(path);
}

bool is_page_folder_v10(const std::filesystem::path &path)
{
    return is_uuid_profile_folder(path);
}

bool is_page_folder_v20(const std::filesystem::path &path)
{
    return is_base32_page_folder(path);
}

bool is_page_folder_v30(const std::filesystem::path &path)
{
    return is_uuid_page_folder(path);
}

} // namespace tcv
