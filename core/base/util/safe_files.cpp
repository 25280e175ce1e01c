#include "core/base/util/safe_files.h"

#include <array>
#include <atomic>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "core/base/logging/logging.h"
#include "core/base/util/path_checks.h"
#include "core/base/util/temp_paths.h"

#include <fcntl.h>
#include <unistd.h>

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

void remove_quietly(const fs::path &p)
{
    std::error_code ignored;
    if (!p.empty())
        fs::remove(p, ignored);
}

fs::path without_trailing_separator(fs::path p)
{
    if (!p.has_filename() && p.has_relative_path())
        p = p.parent_path();
    return p;
}

// Closes the descriptor when it goes out of scope; close() reports the errors a caller must see.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

std::error_code last_error()
{
    return {errno, std::generic_category()};
}

[[noreturn]] void throw_write_error(const std::string &what, const fs::path &path)
{
    const std::error_code code = last_error();
    throw std::ios_base::failure(what + " " + path.string() + ": " + code.message(), code);
}

void write_all(int fd, const char *data, std::size_t size, const fs::path &name)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw_write_error("cannot write", name);
        }
        data += written;
        size -= std::size_t(written);
    }
}

void copy_into(const fs::path &source, int fd, const fs::path &name)
{
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        throw_write_error("cannot open", source);
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw_write_error("cannot read", source);
        if (got == 0)
            return;
        write_all(fd, buffer.data(), std::size_t(got), name);
    }
}

// ".<process>-<count>-<random>.tmp": the process id and a count keep names of live writers apart
// even where the random part repeats (a forked process starts from its parent's generator).
std::string temporary_suffix()
{
    static std::atomic<unsigned> count{0};
    return "." + std::to_string(::getpid()) + "-" + std::to_string(count++) + "-"
           + make_uuid_string().substr(0, 8) + ".tmp";
}

// A new file beside the target, filled and flushed to disk. Its name ("<target>.<unique>.tmp") is
// created exclusively, so writers of one target never share it. Throws std::ios_base::failure;
// the file is removed again on failure.
fs::path durable_temporary(const fs::path &target, const std::function<void(int, const fs::path &)> &fill)
{
    fs::path name;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        name = target.native() + temporary_suffix();
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw_write_error("cannot create", name);
    Descriptor out(fd);
    try {
        fill(out.get(), name);
        if (::fsync(out.get()) != 0)
            throw_write_error("cannot flush", name);
        if (out.close() != 0)
            throw_write_error("cannot close", name);
    } catch (const std::exception &) {
        remove_quietly(name);
        throw;
    }
    return name;
}

void flush_file(const fs::path &path)
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0 || ::fsync(file.get()) != 0)
        throw fs::filesystem_error("cannot flush", path, last_error());
}

// Makes renames and removals in the folder survive a power loss. File systems that cannot flush a
// folder say so with EINVAL; there is nothing more to do on them.
void sync_folder(const fs::path &folder)
{
    const fs::path name = folder.empty() ? fs::path(".") : folder;
    Descriptor dir(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || (::fsync(dir.get()) != 0 && errno != EINVAL))
        throw fs::filesystem_error("cannot flush folder", name, last_error());
}

// Renames the flushed file over the target in one step, so the target's name always holds the old
// or the new content whole, then flushes the folder. A backup left by an earlier interrupted
// write is dropped only once the new content is on disk: until then it may be the readable copy.
void install(const fs::path &flushed, const fs::path &target)
{
    const fs::path backup = backup_path_for(target.string());
    // A folder in the backup's place is no readable copy, and would stay behind for good.
    if (fs::is_directory(fs::symlink_status(backup)))
        fs::remove(backup);
    fs::rename(flushed, target);
    sync_folder(target.parent_path());
    std::error_code ignored;
    fs::remove(backup, ignored);
}

// Flushes every file and folder of a copied tree, and the folder holding it, so the copy is on
// disk before its source is removed. Links are flushed with the folders holding them.
void flush_tree(const fs::path &root, std::error_code &ec)
{
    const auto flush = [&ec](const fs::path &path, int flags) {
        Descriptor entry(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | flags));
        if (entry.get() < 0 || (::fsync(entry.get()) != 0 && errno != EINVAL))
            ec = last_error();
    };
    ec.clear();
    const fs::file_status status = fs::symlink_status(root, ec);
    if (ec || fs::is_symlink(status))
        return;
    flush(root, fs::is_directory(status) ? O_DIRECTORY : 0);
    if (fs::is_directory(status)) {
        fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
        for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
            std::error_code type_ec;
            if (it->is_symlink(type_ec))
                continue;
            if (it->is_directory(type_ec))
                flush(it->path(), O_DIRECTORY);
            else if (it->is_regular_file(type_ec))
                flush(it->path(), 0);
        }
    }
    if (!ec) {
        try {
            sync_folder(root.parent_path());
        } catch (const fs::filesystem_error &e) {
            ec = e.code();
        }
    }
}

void flush_tree(const fs::path &root)
{
    std::error_code ec;
    flush_tree(root, ec);
    if (ec)
        throw fs::filesystem_error("cannot flush", root, ec);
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
        flush_tree(to);
        copy_complete = true;
        fs::remove_all(from);
    }
    relink_moved_symlinks(from, to);
}

} // namespace

void safe_write_file(const std::string &content, const fs::path &path)
{
    fs::path temporary;
    try {
        temporary = durable_temporary(path, [&](int fd, const fs::path &name) {
            write_all(fd, content.data(), content.size(), name);
        });
        install(temporary, path);
    } catch (const std::exception &) {
        remove_quietly(temporary);
        throw;
    }
}

bool replace_with_backup(const fs::path &source, const fs::path &destination)
{
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        return false;
    flush_file(source);
    try {
        install(source, destination);
        return true;
    } catch (const fs::filesystem_error &e) {
        if (e.code() != std::errc::cross_device_link)
            throw;
    }
    // Another file system: copy beside the destination first, so it is replaced in one step too.
    fs::path temporary;
    try {
        temporary = durable_temporary(destination, [&](int fd, const fs::path &name) { copy_into(source, fd, name); });
        install(temporary, destination);
    } catch (const std::exception &) {
        remove_quietly(temporary);
        throw;
    }
    fs::remove(source);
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
        if (!ec)
            flush_tree(to, ec);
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
