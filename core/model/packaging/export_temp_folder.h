#pragma once
// The working folder of one export: a fresh uuid-named folder in the application's temporary
// folder, removed with everything below it however the export ends.

#include <filesystem>

namespace tcv::packaging {

class ExportTempFolder {
public:
    // Throws std::filesystem::filesystem_error when the folder cannot be made.
    ExportTempFolder();
    // Removal errors are ignored: what cannot be removed stays behind.
    ~ExportTempFolder();
    ExportTempFolder(const ExportTempFolder &) = delete;
    ExportTempFolder &operator=(const ExportTempFolder &) = delete;

    const std::filesystem::path &path() const noexcept { return m_path; }

private:
    std::filesystem::path m_path;
};

// Moves the finished archive to the target path, replacing a file there. A rename when both lie
// on one file system; otherwise the archive is copied beside the target first and renamed over
// it, so the target never holds a partial archive. Throws std::filesystem::filesystem_error.
void move_archive_into_place(const std::filesystem::path &archive, const std::filesystem::path &target);

} // namespace tcv::packaging
