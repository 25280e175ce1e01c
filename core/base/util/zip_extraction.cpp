#include "core/base/util/zip_extraction.h"

#include "core/base/util/file_modes.h"
#include "core/base/util/path_helpers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace fs = std::filesystem;

namespace orv::zip::detail {

namespace {

// Longer link targets than any system accepts are not links but an attack on memory.
constexpr std::uint64_t max_link_target = 4096;

Error outside(const std::string &member)
{
    return Error{error_code::read_failed, member, "entry would be extracted outside the target folder"};
}

Error link_outside(const std::string &member)
{
    return Error{error_code::read_failed, member, "link points outside the target folder"};
}

Error write_error(const std::string &member)
{
    return make_error(error_code::write_failed, member);
}

bool is_link(const fs::path &path)
{
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

} // namespace

Extraction::Extraction(zip_t *archive, fs::path base, const Limits &limits)
    : m_archive(archive), m_base(std::move(base)), m_limits(limits)
{
    std::error_code ec;
    m_real_base = fs::weakly_canonical(m_base, ec);
    if (ec)
        m_real_base.clear();
}

bool Extraction::resolves_inside(const fs::path &path) const
{
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(path, ec);
    return !ec && !m_real_base.empty() && lies_within(real, m_real_base, true);
}

result<fs::path> Extraction::destination(const Member &member) const
{
    const std::string &name = member.entry.name;
    const fs::path relative(name);
    if (relative.has_root_directory() || relative.has_root_name())
        return std::unexpected(outside(name));
    fs::path dest = strip_trailing_separators((m_base / relative).lexically_normal());
    // The target folder itself may be named by a directory member ("./"), never by a file.
    if (!lies_within(dest, m_base, member.entry.is_directory))
        return std::unexpected(outside(name));
    // Links already extracted may redirect the folder that receives the member.
    if (!resolves_inside(dest == m_base ? dest : dest.parent_path()))
        return std::unexpected(outside(name));
    return dest;
}

result<void> Extraction::extract(const Member &member)
{
    auto dest = destination(member);
    if (!dest)
        return std::unexpected(dest.error());
    if (member.entry.is_directory)
        return make_directory(member, *dest);
    std::error_code ec;
    fs::create_directories(dest->parent_path(), ec);
    if (ec)
        return std::unexpected(write_error(member.entry.name));
    // A member replaces an earlier link of the same name instead of writing through it.
    if (is_link(*dest) && !fs::remove(*dest, ec))
        return std::unexpected(write_error(member.entry.name));
    return member.is_symlink ? make_link(member, *dest) : write_file(member, *dest);
}

result<void> Extraction::make_directory(const Member &member, const fs::path &dest) const
{
    if (!resolves_inside(dest))
        return std::unexpected(outside(member.entry.name));
    std::error_code ec;
    fs::create_directories(dest, ec);
    if (ec || !fs::is_directory(dest, ec))
        return std::unexpected(write_error(member.entry.name));
    fs::permissions(dest, tcv::normalized_mode(fs::perms::none, true), fs::perm_options::replace, ec);
    if (ec)
        return std::unexpected(write_error(member.entry.name));
    return {};
}

result<void> Extraction::read_counted(const Member &member, std::uint64_t max_bytes, const byte_sink &sink)
{
    const std::uint64_t left = m_limits.total_bytes - std::min(m_extracted, m_limits.total_bytes);
    return read_member(m_archive, member, std::min(max_bytes, left),
                       [&](std::span<const std::uint8_t> bytes) -> result<void> {
                           m_extracted += bytes.size();
                           return sink(bytes);
                       });
}

result<void> Extraction::write_file(const Member &member, const fs::path &dest)
{
    const std::string &name = member.entry.name;
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(dest.c_str(), "wb"));
    if (!out)
        return std::unexpected(write_error(name));
    auto copied = read_counted(member, m_limits.member_bytes, [&](std::span<const std::uint8_t> bytes) -> result<void> {
        if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size())
            return std::unexpected(write_error(name));
        return {};
    });
    if (!copied)
        return copied;
    if (std::fclose(out.release()) != 0)
        return std::unexpected(write_error(name));

    std::error_code ec;
    const auto requested = static_cast<fs::perms>(member.permissions.value_or(0));
    fs::permissions(dest, tcv::normalized_mode(requested, false), fs::perm_options::replace, ec);
    if (ec)
        return std::unexpected(write_error(name));
    if (member.mtime) {
        const auto when = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(*member.mtime));
        fs::last_write_time(dest, when, ec);
    }
    return {};
}

result<void> Extraction::make_link(const Member &member, const fs::path &dest)
{
    const std::string &name = member.entry.name;
    if (member.entry.size == 0 || member.entry.size > max_link_target)
        return std::unexpected(make_error(error_code::read_failed, name));
    std::string target;
    auto read = read_counted(member, max_link_target, [&](std::span<const std::uint8_t> bytes) -> result<void> {
        target.append(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        return {};
    });
    if (!read)
        return read;
    const fs::path target_path(target);
    if (target_path.is_absolute() || target_path.has_root_name()
        || !resolves_inside(dest.parent_path() / target_path))
        return std::unexpected(link_outside(name));

    std::error_code ec;
    fs::create_symlink(target_path, dest, ec);
    if (ec)
        return std::unexpected(write_error(name));
    m_links.push_back({dest, name});
    return {};
}

result<void> Extraction::verify_links() const
{
    for (const auto &link : m_links) {
        if (is_link(link.path) && !resolves_inside(link.path))
            return std::unexpected(link_outside(link.member));
    }
    return {};
}

} // namespace orv::zip::detail
