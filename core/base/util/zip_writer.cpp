#include "core/base/util/zip_writer.h"

#include "core/base/util/path_helpers.h"
#include "core/base/util/zip_libzip.h"

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace orv::zip {

namespace {

constexpr zip_uint32_t dos_directory_bit = 0x10;

struct Method {
    zip_int32_t method;
    zip_uint32_t level;
};

Method method_for(int compression)
{
    switch (compression) {
    case 1:
        return {ZIP_CM_STORE, 0};
    case 2:
        return {ZIP_CM_DEFLATE, 2};
    case 3:
        return {ZIP_CM_DEFLATE, 6};
    case 4:
        return {ZIP_CM_DEFLATE, 9};
    default:
        return {ZIP_CM_DEFLATE, 0}; // 0: the library's default level
    }
}

Error not_open()
{
    return Error{error_code::open_failed, {}, "archive is not open"};
}

Error file_system_error(const fs::path &path, const std::error_code &ec)
{
    return Error{error_code::write_failed, path.string(), ec.message()};
}

Error path_error(const fs::path &path, const char *message)
{
    return Error{error_code::write_failed, path.string(), message};
}

// A library error, with the operating system's text when the system is what failed.
Error library_error(zip_error_t *error, std::string subject)
{
    Error result = detail::error_from(error, std::move(subject));
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        result.message = std::generic_category().message(zip_error_code_system(error));
    return result;
}

// The smallest valid archive: an end-of-central-directory record and nothing else.
bool write_empty_archive(const fs::path &path)
{
    static constexpr char record[22] = {'P', 'K', 5, 6};
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(record, sizeof record);
    return static_cast<bool>(out.flush());
}

} // namespace

Writer::Writer(const fs::path &path, int compression, bool append) : m_compression(compression)
{
    (void)open(path, append);
}

Writer::~Writer()
{
    (void)close();
}

result<void> Writer::open(const fs::path &path, bool append)
{
    if (m_archive)
        return std::unexpected(make_error(error_code::already_open));
    int error = ZIP_ER_OK;
    m_archive = zip_open(path.c_str(), ZIP_CREATE | (append ? 0 : ZIP_TRUNCATE), &error);
    if (!m_archive)
        return detail::from_libzip_error(error == ZIP_ER_OK ? ZIP_ER_OPEN : error);
    m_path = path;
    return {};
}

result<void> Writer::close()
{
    if (!m_archive)
        return {};
    zip_t *archive = m_archive;
    m_archive = nullptr;
    if (zip_close(archive) != 0) {
        Error error = library_error(zip_get_error(archive), m_path.string());
        zip_discard(archive);
        return std::unexpected(std::move(error));
    }
    // libzip leaves no file behind for an archive without members; whoever asked for an
    // archive still gets one.
    std::error_code ec;
    if (!fs::exists(m_path, ec) && !write_empty_archive(m_path))
        return std::unexpected(make_error(error_code::write_failed, m_path.string()));
    return {};
}

result<void> Writer::add(const fs::path &source, const fs::path &base, const entry_filter &filter,
                         std::stop_token stop)
{
    if (!m_archive)
        return std::unexpected(not_open());
    if (strip_trailing_separators(source) != strip_trailing_separators(base)) {
        if (auto added = add_path(source, base, m_compression); !added)
            return added;
    }
    return add_directory(source, base, filter, stop);
}

result<void> Writer::add_directory(const fs::path &folder, const fs::path &base, const entry_filter &filter,
                                   const std::stop_token &stop)
{
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (stop.stop_requested())
            return std::unexpected(make_error(error_code::cancelled));
        const fs::directory_entry &item = *it;
        std::error_code item_ec;
        if (item.is_symlink(item_ec))
            continue;
        const bool is_folder = item.is_directory(item_ec);
        // Pipes, sockets and devices have no content to archive (reading a pipe would block).
        if (!is_folder && !item.is_regular_file(item_ec))
            continue;
        int compression = m_compression;
        if (filter && !filter(item, compression))
            continue;
        if (auto added = add_path(item.path(), base, compression); !added)
            return added;
        if (is_folder) {
            if (auto added = add_directory(item.path(), base, filter, stop); !added)
                return added;
        }
    }
    if (ec)
        return std::unexpected(file_system_error(folder, ec));
    return {};
}

result<void> Writer::add_path(const fs::path &source, const fs::path &base, int compression)
{
    if (!m_archive)
        return std::unexpected(not_open());
    try {
        if (!source.is_absolute())
            return std::unexpected(path_error(source, "source path is not absolute"));
        const fs::path src = strip_trailing_separators(source);
        const fs::path root = strip_trailing_separators(base);
        if (!detail::lies_within(src, root, false))
            return std::unexpected(path_error(source, "source path is not inside base path"));
        if (fs::is_symlink(fs::symlink_status(root)))
            return std::unexpected(path_error(base, "base path is a symlink"));
        const std::string name =
            fs::weakly_canonical(src).lexically_relative(fs::weakly_canonical(root)).generic_string();
        // Never write a member name that would climb out of the folder it is extracted into.
        if (name.empty() || name == "." || name.starts_with(".."))
            return std::unexpected(path_error(source, "source path is not inside base path"));
        return add_member(src, name, compression);
    } catch (const fs::filesystem_error &e) {
        return std::unexpected(file_system_error(e.path1().empty() ? source : e.path1(), e.code()));
    } catch (const std::exception &e) {
        return std::unexpected(path_error(source, e.what()));
    }
}

result<void> Writer::add_member(const fs::path &source, const std::string &name, int compression)
{
    std::error_code ec;
    const fs::file_status status = fs::status(source, ec);
    if (ec)
        return std::unexpected(file_system_error(source, ec));
    const bool is_folder = fs::is_directory(status);

    zip_int64_t index = -1;
    if (is_folder) {
        index = zip_dir_add(m_archive, name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
        zip_source_t *data = zip_source_file(m_archive, source.c_str(), 0, 0);
        if (!data)
            return std::unexpected(library_error(zip_get_error(m_archive), name));
        index = zip_file_add(m_archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            zip_source_free(data);
    }
    if (index < 0)
        return std::unexpected(library_error(zip_get_error(m_archive), name));
    const auto at = static_cast<zip_uint64_t>(index);

    if (!is_folder) {
        const Method method = method_for(compression);
        if (zip_set_file_compression(m_archive, at, method.method, method.level) != 0)
            return std::unexpected(library_error(zip_get_error(m_archive), name));
    }
    // Unix attributes keep permissions (executable bits above all) across the round trip.
    const auto permissions = static_cast<zip_uint32_t>(status.permissions() & fs::perms::mask) & 0777u;
    const zip_uint32_t mode = (is_folder ? S_IFDIR : S_IFREG) | permissions;
    const zip_uint32_t attributes = (mode << 16) | (is_folder ? dos_directory_bit : 0);
    if (zip_file_set_external_attributes(m_archive, at, 0, ZIP_OPSYS_UNIX, attributes) != 0)
        return std::unexpected(library_error(zip_get_error(m_archive), name));
    if (is_folder) {
        const auto modified = fs::last_write_time(source, ec);
        if (!ec) {
            const auto when = std::chrono::file_clock::to_sys(modified);
            zip_file_set_mtime(m_archive, at, std::chrono::system_clock::to_time_t(
                                                  std::chrono::time_point_cast<std::chrono::system_clock::duration>(when)),
                               0);
        }
    }
    return {};
}

} // namespace orv::zip
