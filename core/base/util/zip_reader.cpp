#include "core/base/util/zip_reader.h"

#include "core/base/util/path_helpers.h"
#include "core/base/util/zip_extraction.h"
#include "core/base/util/zip_libzip.h"

#include <unordered_set>

namespace fs = std::filesystem;

namespace orv::zip {

Reader::Reader(const fs::path &path)
{
    (void)open(path);
}

Reader::~Reader()
{
    (void)close();
}

result<void> Reader::open(const fs::path &path)
{
    if (m_archive)
        return std::unexpected(make_error(error_code::already_open));
    int error = ZIP_ER_OK;
    m_archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!m_archive)
        return detail::from_libzip_error(error == ZIP_ER_OK ? ZIP_ER_OPEN : error);
    if (auto loaded = load_entries(); !loaded) {
        (void)close();
        return loaded;
    }
    return {};
}

result<void> Reader::load_entries()
{
    std::vector<Entry> entries;
    std::vector<std::uint64_t> indices;
    // Two members on one path would let what a preview reads differ from what lands on disk.
    std::unordered_set<std::string> keys;
    auto walked = detail::walk_members(
        m_archive,
        [&](const detail::Member &member) -> result<void> {
            if (!keys.insert(detail::member_key(member.entry.name)).second)
                return std::unexpected(
                    Error{error_code::open_failed, member.entry.name, "archive holds two members of the same name"});
            entries.push_back(member.entry);
            indices.push_back(member.index);
            return {};
        },
        {});
    if (!walked)
        return walked;
    m_entries = std::move(entries);
    m_indices = std::move(indices);
    return {};
}

result<void> Reader::close()
{
    m_entries.clear();
    m_indices.clear();
    if (m_archive) {
        // Nothing was changed, so there is nothing to write back.
        zip_discard(m_archive);
        m_archive = nullptr;
    }
    return {};
}

result<void> Reader::for_each_entry(const entry_callback &callback, std::stop_token stop) const
{
    return detail::walk_members(
        m_archive, [&](const detail::Member &member) { return callback(member.entry); }, stop);
}

result<std::vector<std::uint8_t>> Reader::read_entry(std::string_view name, std::uint64_t max_bytes)
{
    std::size_t position = 0;
    while (position < m_entries.size() && m_entries[position].name != name)
        ++position;
    if (position == m_entries.size() || !m_archive)
        return std::unexpected(make_error(error_code::entry_not_found, std::string(name)));

    auto member = detail::describe_member(m_archive, m_indices[position]);
    if (!member)
        return std::unexpected(make_error(error_code::entry_not_found, std::string(name)));

    // Grows with the bytes that arrive; the listed size is never trusted for an allocation.
    std::vector<std::uint8_t> bytes;
    auto read = detail::read_member(m_archive, *member, max_bytes, [&](std::span<const std::uint8_t> chunk) -> result<void> {
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        return {};
    });
    if (!read)
        return std::unexpected(read.error());
    return bytes;
}

result<void> Reader::extract_all(const fs::path &base, const entry_filter &filter, std::stop_token stop,
                                 const Limits &limits)
{
    if (base.empty())
        return std::unexpected(Error{error_code::write_failed, {}, "no target folder given"});
    std::error_code ec;
    const fs::path root = strip_trailing_separators(fs::absolute(base, ec).lexically_normal());
    if (ec)
        return std::unexpected(Error{error_code::write_failed, base.string(), ec.message()});
    // A failure removes the target folder: never let that be the whole file system.
    if (root.relative_path().empty())
        return std::unexpected(Error{error_code::write_failed, base.string(), "target folder is a file system root"});

    detail::Extraction extraction(m_archive, root, limits);
    auto done = detail::walk_members(
        m_archive,
        [&](const detail::Member &member) -> result<void> {
            if (filter && !filter(member.entry))
                return {};
            return extraction.extract(member);
        },
        stop);
    if (done)
        done = extraction.verify_links();
    if (!done) {
        // No partial result survives a failed or cancelled extraction.
        fs::remove_all(root, ec);
        return done;
    }
    return {};
}

} // namespace orv::zip
