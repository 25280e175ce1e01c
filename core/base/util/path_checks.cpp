#include "core/base/util/path_checks.h"

#include "core/base/util/empty_directory.h"

namespace fs = std::filesystem;

namespace tcv {
namespace {

// "a/b/" names the same folder as "a/b"; drop the empty last component.
fs::path without_trailing_separator(fs::path p)
{
    if (!p.has_filename() && p.has_relative_path())
        p = p.parent_path();
    return p;
}

bool has_parent_component(const fs::path &p)
{
    for (const fs::path &component : p) {
        if (component.native() == "..")
            return true;
    }
    return false;
}

} // namespace

bool is_hidden_name(const fs::path &path) noexcept
{
    try {
        const fs::path name = path.filename();
        return !name.empty() && name.native().front() == '.';
    } catch (...) { // allocation failure
        return false;
    }
}

namespace {

// Whether every entry of the folder passes the test; a missing path or a file is an error.
bool every_entry(const fs::path &folder, bool (*passes)(const fs::path &entry))
{
    const fs::file_status status = fs::status(folder);
    if (!fs::exists(status))
        throw fs::filesystem_error("file not found", folder,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    if (!fs::is_directory(status))
        throw fs::filesystem_error("invalid entry", folder,
                                   std::make_error_code(std::errc::not_a_directory));
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        if (!passes(entry.path()))
            return false;
    }
    return true;
}

} // namespace

bool folder_has_no_hidden_entries(const fs::path &folder)
{
    return every_entry(folder, [](const fs::path &entry) { return !is_hidden_name(entry); });
}

bool is_empty_directory(const fs::path &folder)
{
    return every_entry(folder, [](const fs::path &entry) { return is_hidden_name(entry); });
}

bool is_resource_path(std::string_view path) noexcept
{
    return path.starts_with(":/");
}

bool is_strictly_inside(const fs::path &path, const fs::path &folder) noexcept
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (p == path.end() || p->native() != f->native())
            return false;
    }
    return p != path.end();
}

bool is_inside_for_write(const fs::path &path, const fs::path &folder) noexcept
{
    try {
        if (path.empty() || folder.empty() || has_parent_component(path))
            return false;
        return is_strictly_inside(without_trailing_separator(path.lexically_normal()),
                                  without_trailing_separator(folder.lexically_normal()));
    } catch (...) { // allocation failure
        return false;
    }
}

bool is_inside_for_removal(const fs::path &path, const fs::path &folder) noexcept
{
    try {
        if (path.empty() || folder.empty() || has_parent_component(path))
            return false;
        std::error_code ec;
        const fs::path real_path = fs::weakly_canonical(path, ec);
        if (ec)
            return false;
        const fs::path real_folder = fs::weakly_canonical(folder, ec);
        if (ec)
            return false;
        return is_strictly_inside(without_trailing_separator(real_path),
                                  without_trailing_separator(real_folder));
    } catch (...) {
        return false;
    }
}

fs::path relative_to(const fs::path &path, const fs::path &base)
{
    return fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(base));
}

} // namespace tcv
