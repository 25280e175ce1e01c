// The order in which the safe writes reach the disk, and what they make of a backup left by an
// interrupted write. The order is observed through pass-through wrappers of fsync and rename in
// this test program, which note their calls only while a test asks them to.
#include "core/base/util/safe_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

namespace {

std::atomic<bool> noting{false};
std::mutex noted_mutex;
std::vector<std::string> noted;

void note(std::string call)
{
    if (!noting)
        return;
    const std::lock_guard lock(noted_mutex);
    noted.push_back(std::move(call));
}

template <typename Function>
Function next_definition(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd)
{
    static const auto real = next_definition<int (*)(int)>("fsync");
    std::error_code ec;
    note("flush " + fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string());
    return real(fd);
}

extern "C" int rename(const char *from, const char *to) noexcept
{
    static const auto real = next_definition<int (*)(const char *, const char *)>("rename");
    note(std::string("rename ") + from + " " + to);
    return real(from, to);
}

namespace {

class SafeWriteDurability : public testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path folder = fs::canonical(dir.path());
    fs::path target = folder / "manifest.json";
    fs::path backup = folder / "manifest.json.bak";

    std::vector<std::string> noted_during(const std::function<void()> &work)
    {
        {
            const std::lock_guard lock(noted_mutex);
            noted.clear();
        }
        noting = true;
        work();
        noting = false;
        const std::lock_guard lock(noted_mutex);
        return noted;
    }

    std::vector<fs::path> entries() const
    {
        std::vector<fs::path> names;
        for (const auto &e : fs::directory_iterator(folder))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The new content reaches the disk under its temporary name, then takes the target's name in one
// rename, then the folder is flushed so the rename survives a power loss too.
TEST_F(SafeWriteDurability, ContentIsFlushedBeforeTheRenameAndTheFolderAfter)
{
    write_file(target, "old");
    const struct {
        const char *name;
        std::function<void()> write;
    } cases[] = {
        {"safe_write_file", [&] { tcv::safe_write_file("new", target); }},
        {"replace_with_backup",
         [&] {
             write_file(folder / "source", "moved");
             tcv::replace_with_backup(folder / "source", target);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto calls = noted_during(c.write);
        const auto rename = std::find_if(calls.begin(), calls.end(), [&](const std::string &call) {
            return call.starts_with("rename ") && call.ends_with(" " + target.string());
        });
        ASSERT_NE(rename, calls.end()) << testing::PrintToString(calls);
        const std::string moved = rename->substr(7, rename->size() - 8 - target.string().size());
        EXPECT_NE(std::find(calls.begin(), rename, "flush " + moved), rename) << testing::PrintToString(calls);
        EXPECT_NE(std::find(rename, calls.end(), "flush " + folder.string()), calls.end())
            << testing::PrintToString(calls);
        EXPECT_EQ(entries(), std::vector<fs::path>{"manifest.json"});
    }
    EXPECT_EQ(read_file(target), "moved");
}

// A backup left by an interrupted write is the readers' copy while the target is missing or
// broken: a failed write keeps it, and it goes only once new content is in place.
TEST_F(SafeWriteDurability, BackupOfAnInterruptedWriteStaysUntilNewContentIsInPlace)
{
    write_file(backup, "old");
    write_file(target / "x", "x"); // a folder in the target's place: the rename fails
    EXPECT_THROW(tcv::safe_write_file("new", target), fs::filesystem_error);
    EXPECT_EQ(read_file(backup), "old");
    EXPECT_EQ(entries(), (std::vector<fs::path>{"manifest.json", "manifest.json.bak"}));

    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "target broken" : "target missing");
        fs::remove_all(target);
        write_file(backup, "old");
        if (broken)
            write_file(target, "");
        tcv::safe_write_file("new", target);
        EXPECT_EQ(read_file(target), "new");
        EXPECT_EQ(entries(), std::vector<fs::path>{"manifest.json"});
    }
}

} // namespace
