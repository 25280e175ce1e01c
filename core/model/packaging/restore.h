#pragma once
// Restoring a profiles backup: the live profiles folder and the live resources folder are swapped
// with the archive's content as whole folders. Each swap is recorded in a journal, and a journal
// that goes out of scope before it is committed puts the previous folders back, so a restore that
// fails at any step leaves the user's content as it was.

#include <filesystem>
#include <vector>

namespace tcv::profiles {
class Storage;
}
namespace tcv::resources {
class Resources;
}

namespace tcv::packaging {

// One exchange of folders.
struct FolderSwap {
    std::filesystem::path source; // where the new content came from
    std::filesystem::path target; // the live folder that now holds the new content
    std::filesystem::path backup; // where the previous content of the target was moved
};

// The swaps made so far, in order. Destroying a journal that still holds swaps undoes them;
// commit() keeps them.
class FolderSwapJournal {
public:
    FolderSwapJournal() = default;
    FolderSwapJournal(const FolderSwapJournal &) = delete;
    FolderSwapJournal &operator=(const FolderSwapJournal &) = delete;
    ~FolderSwapJournal();

    void record(FolderSwap swap);
    const std::vector<FolderSwap> &swaps() const { return m_swaps; }
    // Empties the journal without undoing anything.
    void commit() noexcept { m_swaps.clear(); }

private:
    // For each swap, first to last: a target whose source is gone goes back to the source, and a
    // backup goes back to a target that is then missing. Failures are ignored.
    void undo() noexcept;

    std::vector<FolderSwap> m_swaps;
};

// Moves the target aside to "<target>.<uuid>" and the source into its place, recording the swap
// first. Throws std::filesystem::filesystem_error or std::runtime_error when a move fails; a
// partial copy left at the target is removed first, so undoing the journal brings the previous
// folder back. A target that does not exist has nothing to keep and is simply filled.
void swap_in_folder(FolderSwapJournal &journal, const std::filesystem::path &source,
                    const std::filesystem::path &target);

// Replaces the content of both stores with the backup archive's and loads them again. True when
// both stores hold the backup's content; false, with both stores holding their previous content
// again, otherwise. Runs on the calling thread; logs under "packaging".
bool restore_backup(tcv::profiles::Storage &profiles, tcv::resources::Resources &resources,
                    const std::filesystem::path &archive);

} // namespace tcv::packaging
