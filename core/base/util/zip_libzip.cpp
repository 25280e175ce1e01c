#include "core/base/util/zip_libzip.h"

#include "core/base/util/path_helpers.h"

#include <algorithm>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace orv::zip::detail {

namespace {

constexpr zip_uint32_t dos_directory_bit = 0x10;

error_code code_for(int libzip_code)
{
    switch (libzip_code) {
    case ZIP_ER_RENAME:
    case ZIP_ER_CLOSE:
    case ZIP_ER_WRITE:
    case ZIP_ER_EXISTS:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_REMOVE:
    case ZIP_ER_RDONLY:
        return error_code::write_failed;
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN:
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
        return error_code::open_failed;
    case ZIP_ER_MULTIDISK:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_OPNOTSUPP:
        return error_code::unsupported;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return error_code::bad_password;
    case ZIP_ER_CANCELLED:
        return error_code::cancelled;
    default:
        return error_code::read_failed;
    }
}

bool unix_like(zip_uint8_t system)
{
    return system == ZIP_OPSYS_UNIX || system == ZIP_OPSYS_OS_X;
}

bool dos_like(zip_uint8_t system)
{
    return system == ZIP_OPSYS_DOS || system == ZIP_OPSYS_WINDOWS_NTFS || system == ZIP_OPSYS_VFAT;
}

fs::path normalised(const fs::path &path)
{
    return strip_trailing_separators(path.lexically_normal());
}

} // namespace

result<void> from_libzip_error(int libzip_code, std::string subject)
{
    if (libzip_code == ZIP_ER_OK)
        return {};
    return std::unexpected(make_error(code_for(libzip_code), std::move(subject)));
}

Error error_from(zip_error_t *error, std::string subject)
{
    const int code = error ? zip_error_code_zip(error) : ZIP_ER_INTERNAL;
    return make_error(code_for(code == ZIP_ER_OK ? ZIP_ER_INTERNAL : code), std::move(subject));
}

result<Member> describe_member(zip_t *archive, zip_uint64_t index)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
        return std::unexpected(error_from(zip_get_error(archive)));

    Member member;
    member.index = index;
    member.entry.archive_name = st.name;
    member.entry.name = member.entry.archive_name;
    std::replace(member.entry.name.begin(), member.entry.name.end(), '\\', '/');
    member.entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    if (st.valid & ZIP_STAT_MTIME)
        member.mtime = st.mtime;

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    bool directory = false;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0) {
        const unsigned mode = attributes >> 16;
        if (unix_like(system) && (mode & S_IFMT) != 0) {
            directory = S_ISDIR(mode);
            member.is_symlink = S_ISLNK(mode);
            member.permissions = mode & 07777u;
        } else if (dos_like(system) || unix_like(system)) {
            directory = (attributes & dos_directory_bit) != 0;
        }
    }
    const std::string &stored = member.entry.archive_name;
    if (!directory && !stored.empty() && (stored.back() == '/' || stored.back() == '\\'))
        directory = true;
    member.entry.is_directory = directory;
    if (directory)
        member.is_symlink = false;
    return member;
}

std::string member_key(const std::string &name)
{
    return normalised(fs::path(name)).generic_string();
}

bool lies_within(const fs::path &path, const fs::path &base, bool allow_equal)
{
    const fs::path p = normalised(path);
    const fs::path b = normalised(base);
    auto ip = p.begin();
    for (auto ib = b.begin(); ib != b.end(); ++ib, ++ip) {
        if (ip == p.end() || *ip != *ib)
            return false;
    }
    return ip != p.end() || allow_equal;
}

} // namespace orv::zip::detail

namespace orv::zip::detail {

result<void> walk_members(zip_t *archive, const member_callback &callback, const std::stop_token &stop)
{
    if (!archive)
        return std::unexpected(make_error(error_code::read_failed));
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count <= 0)
        return std::unexpected(make_error(error_code::read_failed));
    for (zip_int64_t i = 0; i < count; ++i) {
        if (stop.stop_requested())
            return std::unexpected(make_error(error_code::cancelled));
        auto member = describe_member(archive, static_cast<zip_uint64_t>(i));
        if (!member)
            return std::unexpected(member.error());
        if (auto done = callback(*member); !done)
            return done;
    }
    return {};
}

result<void> read_member(zip_t *archive, const Member &member, std::uint64_t max_bytes, const byte_sink &sink)
{
    const std::string &name = member.entry.name;
    if (member.entry.size > max_bytes)
        return std::unexpected(make_error(error_code::too_large, name));
    zip_file_t *file = zip_fopen_index(archive, member.index, 0);
    if (!file)
        return std::unexpected(error_from(zip_get_error(archive), name));

    std::uint8_t buffer[64 * 1024];
    std::uint64_t total = 0;
    result<void> outcome;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            outcome = std::unexpected(error_from(zip_file_get_error(file), name));
            break;
        }
        if (n == 0)
            break;
        total += static_cast<std::uint64_t>(n);
        // Counted on what actually came out: the listed size is only the archive's claim.
        if (total > max_bytes) {
            outcome = std::unexpected(make_error(error_code::too_large, name));
            break;
        }
        if (total > member.entry.size) {
            outcome = std::unexpected(make_error(error_code::read_failed, name));
            break;
        }
        outcome = sink(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)));
        if (!outcome)
            break;
    }
    if (outcome && total != member.entry.size)
        outcome = std::unexpected(make_error(error_code::read_failed, name));
    if (const int closed = zip_fclose(file); closed != ZIP_ER_OK && outcome)
        outcome = from_libzip_error(closed, name);
    return outcome;
}

} // namespace orv::zip::detail
