#pragma once
// Where temporary files go, and fresh uuid names for new files and folders.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tcv {

// The application's own temporary folder. Empty until start-up sets it; written once before other
// threads run and only read afterwards.
extern std::filesystem::path temp_folder_override;

// The override when set, else the system temporary folder; created with its parents. On a
// file-system error the code is set and the result is empty (the code is written only on failure).
std::filesystem::path temp_folder(std::error_code &ec);

// A new uuid-named folder inside temp_folder(). Throws std::filesystem::filesystem_error.
std::filesystem::path make_temp_directory();

// A fresh random uuid as 36 lower-case characters, followed by the suffix (e.g. ".png").
std::string make_uuid_string(std::string_view suffix = {});

} // namespace tcv
