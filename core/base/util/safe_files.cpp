#include "core/base/util/safe_files.h"

#include <array>
#include <fstream>
#include <utility>
#include <vector>

#include "core/base/logging/logging.h"
#include "core/base/util/path_checks.h"
#include "core/base/util/temp_paths.h"

namespace fs = std::filesystem;

namespace tcv {
namespace {

constexpr fs::copy_options copy_tree = fs::copy_options::recursive | fs::copy_options::copy_symlinks;

// Status with links followed; "exists" covers every file type.
bool path_exists(const fs::path &p)
{
    std::error_code ec;
    return fs::exists(fs::status(p, ec));
}

fs::path without_trailing_separator(fs::path p)
{
    if (!p.has_filename() && p.has_relative_path())
        p = p.parent_path();
    return p;
}

// move_path, telling the caller whether a failure came after the copy was complete (so the
// destination holds everything and only the source's removal failed) or before it.
void move_tracked(const fs::path &from, const fs::path &to, bool &copy_complete)
{
    copy_complete = false;
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        fs::copy(from, to, copy_tree);
        copy_complete = true;
        fs::remove_all(from);
    }
    relink_moved_symlinks(from, to);
}

} // namespace

void safe_write_file(const std::string &content, const fs::path &path)
{
    const fs::path temporary = path.native() + ".tmp";
    try {
        std::ofstream out;
        out.exceptions(std::ios::failbit | std::ios::badbit);
        out.open(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), std::streamsize(content.size()));
        out.flush();
        out.close();
        replace_with_backup(temporary, path);
    } catch (const std::exception &) {
        if (path_exists(temporary)) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
        }
        throw;
    }
}

bool replace_with_backup(const fs::path &source, const fs::path &destination)
{
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        return false;
    if (!path_exists(destination)) {
        move_path(source, destination);
        return true;
    }
    const fs::path backup = backup_path_for(destination.string());
    try {
        if (path_exists(backup))
            fs::remove(backup);
        move_path(destination, backup);
        move_path(source, destination);
        fs::remove(backup);
    } catch (const std::exception &) {
        if (!path_exists(destination) && path_exists(backup)) {
            try {
                move_path(backup, destination);
            } catch (const std::exception &) {
                // The backup stays; readers fall back to it. Report the original failure.
            }
        }
        throw;
    }
    return true;
}

std::string backup_path_for(const std::string &path)
{
    return path + ".bak";
}

bool move_path(const fs::path &from, const fs::path &to)
{
    bool copy_complete = false;
    move_tracked(from, to, copy_complete);
    return true;
}

bool rename_path(const fs::path &from, const fs::path &to, std::error_code &ec)
{
    ec.clear();
    fs::rename(from, to, ec);
    if (ec) {
        fs::copy(from, to, copy_tree, ec);
        if (ec)
            return false;
        fs::remove_all(from, ec);
    }
    relink_moved_symlinks(from, to);
    return !ec;
}

void relink_moved_symlinks(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    if (!fs::is_directory(to, ec))
        return;

    std::vector<std::pair<fs::path, fs::path>> relinks;
    fs::recursive_directory_iterator it(to, fs::directory_options::none, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        try {
            std::error_code entry_ec;
            if (!it->is_symlink(entry_ec))
                continue;
            const fs::path target = fs::read_symlink(it->path(), entry_ec);
            if (entry_ec || !target.has_root_directory() || !is_strictly_inside(target, from))
                continue;
            relinks.emplace_back(it->path(), to / relative_to(target, from));
        } catch (const std::exception &) {
            // This entry keeps its link.
        }
    }

    for (const auto &[link, target] : relinks) {
        // Make the new link beside the old one and rename it over, so a failure keeps the old link.
        try {
            const fs::path fresh = link.native() + "." + make_uuid_string();
            std::error_code link_ec;
            fs::create_symlink(target, fresh, link_ec);
            if (link_ec)
                continue;
            fs::rename(fresh, link, link_ec);
            if (link_ec)
                fs::remove(fresh, link_ec);
        } catch (const std::exception &) {
        }
    }
}

bool replace_folder(const fs::path &source, const fs::path &destination)
{
    const fs::path target = without_trailing_separator(destination);
    const fs::path parked = target.parent_path() / (target.filename().native() + "." + make_uuid_string());
    enum class Step { checking, parking, installing } step = Step::checking;
    bool copy_complete = false;
    try {
        if (!fs::exists(source))
            return false;
        if (fs::exists(target)) {
            step = Step::parking;
            move_tracked(target, parked, copy_complete);
            step = Step::installing;
            move_tracked(source, target, copy_complete);
            std::error_code ignored;
            fs::remove_all(parked, ignored);
            return true;
        }
        if (target.has_parent_path())
            fs::create_directories(target.parent_path());
        step = Step::installing;
        move_tracked(source, target, copy_complete);
        return true;
    } catch (const std::exception &) {
        std::error_code ec;
        const bool have_parked = path_exists(parked);
        const bool have_target = path_exists(target);
        if (have_parked && !have_target) {
            rename_path(parked, target, ec);
        } else if (have_parked && have_target && !copy_complete) {
            if (step == Step::parking) {
                // The parked copy is partial; the old folder is still whole in its place.
                fs::remove_all(parked, ec);
            } else {
                // The source is untouched and the destination only a partial copy of it: put the
                // old folder back so the caller can try again.
                fs::remove_all(target, ec);
                if (!ec)
                    rename_path(parked, target, ec);
            }
        }
        // Otherwise a copy was complete but its source could not be removed: both trees may hold
        // data that exists nowhere else, so nothing is deleted.
        if (have_parked && path_exists(parked))
            logging::log(0, logging::default_module(), __PRETTY_FUNCTION__, logging::msg_type::text,
                         "folder swap of {} failed; the previous folder is kept at {}",
                         target.string(), parked.string());
        throw;
    }
}

std::string read_file(const fs::path &path)
{
    std::ifstream in;
    in.exceptions(std::ios::failbit | std::ios::badbit);
    in.open(path, std::ios::binary);
    // Reaching the end sets failbit; only a bad state is an error from here on.
    in.exceptions(std::ios::badbit);
    std::string data;
    std::array<char, 64 * 1024> buffer;
    do {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        data.append(buffer.data(), std::size_t(in.gcount()));
    } while (in);
    if (!in.eof())
        throw std::ios_base::failure("cannot read " + path.string());
    return data;
}

} // namespace tcv
