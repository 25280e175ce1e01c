#include "core/model/packaging/folder_swap_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/base/logging/logging.h"
#include "core/base/util/input_limits.h"
#include "core/base/util/safe_files.h"
#include "core/base/util/temp_paths.h"
#include "core/model/packaging/packaging_log.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace tcv::packaging {
namespace {

std::function<void()> &step_hook()
{
    static std::function<void()> hook;
    return hook;
}

void step_done()
{
    if (step_hook())
        step_hook()();
}

bool path_present(const fs::path &path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

void log_error(const char *function, const std::string &text)
{
    logging::log(0, log_module, function, logging::msg_type::text, "{}", text);
}

void sync_folder(const fs::path &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// Written beside the file, flushed to the disk, renamed over it, and the rename flushed too: after
// a crash the file holds either the previous record or this one.
void write_durably(const fs::path &file, const std::string &text)
{
    const fs::path partial = file.native() + ".tmp";
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot write " + partial.string());
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const bool flushed = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    std::error_code ec;
    if (flushed)
        fs::rename(partial, file, ec);
    if (!flushed || ec) {
        fs::remove(partial, ec);
        throw std::runtime_error("cannot write the restore journal " + file.string());
    }
    sync_folder(file.parent_path());
}

json to_json(const std::vector<FolderSwap> &swaps)
{
    json list = json::array();
    for (const auto &swap : swaps)
        list.push_back({{"source", swap.source.string()},
                        {"target", swap.target.string()},
                        {"backup", swap.backup.string()},
                        {"had_target", swap.had_target}});
    return {{"swaps", list}};
}

// A backup is always "<target>.<uuid>" beside the target; anything else in the file is not ours.
bool is_sound(const FolderSwap &swap)
{
    const std::string prefix = swap.target.filename().string() + ".";
    return swap.target.is_absolute() && swap.target.has_filename() &&
           swap.backup.parent_path() == swap.target.parent_path() &&
           swap.backup.filename().string().starts_with(prefix) &&
           swap.backup.filename().string().size() > prefix.size();
}

std::vector<FolderSwap> read_journal(const fs::path &file)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size > tcv::limits::manifest_bytes)
        throw std::runtime_error("unreadable restore journal " + file.string());
    const json document = json::parse(tcv::read_file(file));
    std::vector<FolderSwap> swaps;
    for (const auto &entry : document.at("swaps")) {
        FolderSwap swap{entry.at("source").get<std::string>(), entry.at("target").get<std::string>(),
                        entry.at("backup").get<std::string>(), entry.at("had_target").get<bool>()};
        if (!is_sound(swap))
            throw std::runtime_error("restore journal names foreign folders: " + swap.target.string());
        swaps.push_back(std::move(swap));
    }
    return swaps;
}

// Brings the previous content back to the target. The new content goes back to its source when
// that place is free, else it is removed.
bool undo_swap(const FolderSwap &swap) noexcept
{
    try {
        const bool parked = path_present(swap.backup);
        if (swap.had_target && !parked)
            return true; // the previous content never left the target
        std::error_code ec;
        if (path_present(swap.target)) {
            if (!path_present(swap.source) && fs::is_directory(swap.source.parent_path(), ec))
                tcv::rename_path(swap.target, swap.source, ec);
            if (path_present(swap.target))
                fs::remove_all(swap.target, ec);
            if (path_present(swap.target))
                return false;
        }
        if (!swap.had_target)
            return true;
        fs::rename(swap.backup, swap.target, ec);
        return !ec;
    } catch (...) {
        return false;
    }
}

bool undo_all(const std::vector<FolderSwap> &swaps, const char *function) noexcept
{
    bool undone = true;
    for (auto swap = swaps.rbegin(); swap != swaps.rend(); ++swap) {
        if (undo_swap(*swap))
            continue;
        undone = false;
        log_error(function, "failed to put back " + swap->target.string() + " from " + swap->backup.string());
    }
    return undone;
}

void remove_journal_file(const fs::path &file) noexcept
{
    if (file.empty())
        return;
    std::error_code ignored;
    fs::remove(file, ignored);
    fs::remove(file.native() + ".tmp", ignored);
    sync_folder(file.parent_path());
}

} // namespace

FolderSwapJournal::~FolderSwapJournal()
{
    undo();
}

void FolderSwapJournal::record(FolderSwap swap)
{
    m_swaps.push_back(std::move(swap));
    if (m_file.empty())
        return;
    try {
        write_durably(m_file, to_json(m_swaps).dump());
    } catch (...) {
        // Not on disk, so not begun: nothing to undo for it.
        m_swaps.pop_back();
        throw;
    }
    step_done();
}

void FolderSwapJournal::commit() noexcept
{
    remove_journal_file(m_file);
    m_swaps.clear();
}

void FolderSwapJournal::undo() noexcept
{
    if (m_swaps.empty())
        return;
    if (undo_all(m_swaps, __PRETTY_FUNCTION__))
        remove_journal_file(m_file);
    m_swaps.clear();
}

void swap_in_folder(FolderSwapJournal &journal, const fs::path &source, const fs::path &target)
{
    if (source.empty() || target.empty())
        fail("Folder swap without a source or target folder");
    fs::path backup = target;
    backup += "." + tcv::make_uuid_string();
    const bool had_target = path_present(target);
    journal.record({source, target, backup, had_target});

    // One rename beside the target: the backup either holds all of the previous content or none.
    if (had_target) {
        fs::rename(target, backup);
        step_done();
    }
    try {
        tcv::move_path(source, target);
    } catch (...) {
        // A copy across file systems that broke off leaves part of the source at the target. The
        // source still counts as not moved, so the copy goes and the undo can bring the previous
        // folder back into a free place.
        if (path_present(source)) {
            std::error_code ignored;
            fs::remove_all(target, ignored);
        }
        throw;
    }
    step_done();
}

bool recover_folder_swaps(const fs::path &journal_file)
{
    std::error_code ignored;
    fs::remove(journal_file.native() + ".tmp", ignored);
    if (!path_present(journal_file))
        return true;
    try {
        if (!undo_all(read_journal(journal_file), __PRETTY_FUNCTION__))
            return false;
    } catch (const std::exception &e) {
        log_error(__PRETTY_FUNCTION__, e.what());
        return false;
    }
    remove_journal_file(journal_file);
    logging::log(1, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                 "put back the folders of an interrupted restore ({})", journal_file.string());
    return true;
}

void set_folder_swap_step_hook(std::function<void()> hook)
{
    step_hook() = std::move(hook);
}

} // namespace tcv::packaging
