#pragma once
// Exchanging live folders for new content so that a failure, or a crash, at any step can be
// undone. Each swap is recorded before it starts; with a journal file the record is on disk first,
// so the next start can put the previous folders back (recover_folder_swaps).
//
// A swap parks the target beside itself as "<target>.<uuid>" with one rename, then moves the new
// content into the target's place. Which step was reached is read from the disk: a backup that
// exists holds the previous content, and the target then holds new or partial content.

#include <filesystem>
#include <functional>
#include <vector>

namespace tcv::packaging {

// One exchange of folders.
struct FolderSwap {
    std::filesystem::path source;  // where the new content came from
    std::filesystem::path target;  // the live folder that now holds the new content
    std::filesystem::path backup;  // where the previous content of the target was moved
    bool had_target = true;        // whether there was a previous content to park
};

// The swaps made so far, in order. Destroying a journal that still holds swaps undoes them;
// commit() keeps them.
class FolderSwapJournal {
public:
    // Without a file the journal lives in memory only. With one, every record reaches the file
    // (written, flushed and renamed into place) before the step it describes.
    explicit FolderSwapJournal(std::filesystem::path file = {}) : m_file(std::move(file)) {}
    FolderSwapJournal(const FolderSwapJournal &) = delete;
    FolderSwapJournal &operator=(const FolderSwapJournal &) = delete;
    ~FolderSwapJournal();

    // Throws std::runtime_error when the journal file cannot be written.
    void record(FolderSwap swap);
    const std::vector<FolderSwap> &swaps() const { return m_swaps; }
    // Empties the journal, and removes its file, without undoing anything.
    void commit() noexcept;

private:
    // Undoes the swaps, last first; the file goes only when every one was undone, so that the next
    // start tries again. Failures are logged at error level.
    void undo() noexcept;

    std::filesystem::path m_file;
    std::vector<FolderSwap> m_swaps;
};

// Moves the target aside to "<target>.<uuid>" and the source into its place, recording the swap
// first. Throws std::filesystem::filesystem_error or std::runtime_error when a move fails; a
// partial copy left at the target is removed first, so undoing the journal brings the previous
// folder back. A target that does not exist has nothing to keep and is simply filled.
void swap_in_folder(FolderSwapJournal &journal, const std::filesystem::path &source,
                    const std::filesystem::path &target);

// Puts the previous folders of an interrupted swap back, from the journal file a crashed process
// left. True when there was nothing to do or everything was put back (the file is then removed);
// false, after an error record, with the file kept.
bool recover_folder_swaps(const std::filesystem::path &journal_file);

// Test seam: called after each journal write and each move of swap_in_folder, so a test can stop
// the process at every step. Empty in the application.
void set_folder_swap_step_hook(std::function<void()> hook);

} // namespace tcv::packaging
