// The zip reader as an import drives it: open, list, read members into memory, extract into a
// temporary folder. Beyond crashes it checks what extraction promises: nothing lands outside the
// target, no link leads out of it, no file gets group or other write or a set-id bit, and a
// refused extraction leaves nothing behind.
#include "core/base/util/zip_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Small bounds keep every run fast; the logic is the same as with the defaults.
constexpr std::uint64_t member_bound = 1u << 20;
constexpr orv::zip::Limits limits{member_bound, 4 * member_bound};

const fs::path &work_folder()
{
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tactiva-fuzz-zip-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

void fail(const char *what, const fs::path &path)
{
    std::fprintf(stderr, "fuzz_zip: %s: %s\n", what, path.c_str());
    std::abort();
}

void check_extracted(const fs::path &target)
{
    const fs::path real_target = fs::canonical(target);
    for (const auto &item : fs::recursive_directory_iterator(target)) {
        const auto status = item.symlink_status();
        if (fs::is_symlink(status)) {
            std::error_code ec;
            const fs::path real = fs::weakly_canonical(item.path(), ec);
            const auto [end, _] = std::mismatch(real_target.begin(), real_target.end(), real.begin(), real.end());
            if (!ec && end != real_target.end())
                fail("link leads outside the target", item.path());
            continue;
        }
        const auto forbidden = fs::perms::group_write | fs::perms::others_write | fs::perms::set_uid
                               | fs::perms::set_gid | fs::perms::sticky_bit;
        if ((status.permissions() & forbidden) != fs::perms::none)
            fail("unsafe mode", item.path());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const fs::path &work = work_folder();
    const fs::path archive = work / "in.zip";
    const fs::path target = work / "out";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }

    orv::zip::Reader reader(archive);
    if (reader.is_open()) {
        (void)reader.for_each_entry([](const orv::zip::Entry &) -> orv::zip::result<void> { return {}; });
        for (const auto &entry : reader.entries())
            (void)reader.read_entry(entry.name, member_bound);
        const bool extracted = reader.extract_all(target, {}, {}, limits).has_value();
        if (extracted)
            check_extracted(target);
        else if (fs::exists(fs::symlink_status(target)))
            fail("refused extraction left its folder", target);
    }
    for (const auto &item : fs::directory_iterator(work)) {
        if (item.path() != archive && item.path() != target)
            fail("extraction wrote outside its target", item.path());
    }
    std::error_code ec;
    fs::remove_all(target, ec);
    return 0;
}
