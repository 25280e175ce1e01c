#pragma once
// Small helpers the test programs share.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder below the system temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path &p) const { return m_path / p; }

private:
    std::filesystem::path m_path;
};

// Writes bytes to a file, creating its parent folders.
void write_file(const std::filesystem::path &path, std::string_view bytes);
// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path &path);

// Runs python3 with the script text and arguments; returns its exit code and standard output.
struct ProcessResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};
ProcessResult run_python(const std::string &script, const std::vector<std::string> &args = {});

} // namespace testsupport
