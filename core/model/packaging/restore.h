#pragma once
// Restoring a profiles backup: the live profiles folder and the live resources folder are swapped
// with the archive's content as whole folders. The archive is outside content until then: it is
// unpacked and checked in full first (every profile loads, read as content from elsewhere), and
// only then are the live folders touched. Each swap is recorded in a journal file beside the
// profiles folder before it starts; a restore that fails puts the previous folders back, and one
// that a crash interrupted is put back by recover_interrupted_restore at the next start.

#include <filesystem>

#include "core/model/packaging/folder_swap_journal.h"

namespace tcv::profiles {
class Storage;
}
namespace tcv::resources {
class Resources;
}

namespace tcv::packaging {

// Replaces the content of both stores with the backup archive's and loads them again. True when
// both stores hold the backup's content; false, with both stores holding their previous content
// again, otherwise: an archive whose profiles do not all load is refused before anything changes.
// Image references of the backup's profiles and entries of its resources manifest that are
// absolute or lead out of the backup's own folders are dropped. Runs on the calling thread; logs
// under "packaging".
bool restore_backup(tcv::profiles::Storage &profiles, tcv::resources::Resources &resources,
                    const std::filesystem::path &archive);

// The journal file of restores into the profiles folder: "<folder>.restore-journal" beside it.
std::filesystem::path restore_journal_path(const std::filesystem::path &profiles_folder);

// Call at start-up before the profiles and resources are loaded: puts back the folders of a
// restore into the profiles folder that a crash interrupted. True when there was nothing to put
// back or all of it was; false, after an error record, when the previous folders could not all be
// put back (the journal stays for the next start).
bool recover_interrupted_restore(const std::filesystem::path &profiles_folder);

} // namespace tcv::packaging
