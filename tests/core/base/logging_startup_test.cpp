// Start-up behaviour that depends on spdlog's process-wide state being new. Each check runs in a
// fresh copy of this test program (a death test in "threadsafe" style re-executes it), exactly
// as the application starts, and reports what went wrong through its exit code and stderr.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "core/base/logging/log_files.h"
#include "core/base/logging/logging.h"
#include "core/base/logging/sinks.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using logging::msg_type;
using testsupport::read_file;

namespace {

[[noreturn]] void finish(const std::string &failure)
{
    if (!failure.empty())
        std::fprintf(stderr, "check failed: %s\n", failure.c_str());
    std::fflush(nullptr);
    std::exit(failure.empty() ? 0 : 1);
}

#define EXPECT_IN_FRESH_PROCESS(check, stderr_pattern)                                                   \
    EXPECT_EXIT(finish(check), ::testing::ExitedWithCode(0), stderr_pattern)

struct LoggingStartup : ::testing::Test {
    // Set before anything else in the test body, so SharedFolder knows where it runs.
    LoggingStartup() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The parent's temporary folder, shared with the fresh processes through the environment.
class SharedFolder {
public:
    SharedFolder()
    {
        static const char *const variable = "TACTIVA_LOGGING_TEST_FOLDER";
        if (::testing::internal::InDeathTestChild()) {
            m_path = std::getenv(variable);
        } else {
            m_owned.emplace();
            m_path = m_owned->path();
            setenv(variable, m_path.c_str(), 1);
        }
    }
    const fs::path &path() const { return m_path; }

private:
    std::optional<testsupport::TempDir> m_owned;
    fs::path m_path;
};

logging::file_sink_config file(const fs::path &path, int kind = 1)
{
    logging::file_sink_config config;
    config.kind = kind;
    config.set_file_name(path.string());
    return config;
}

bool contains(const std::string &text, std::string_view part) { return text.find(part) != std::string::npos; }

void log_each_level()
{
    for (int level = 0; level <= 4; ++level)
        logging::log(level, logging::default_module(), __PRETTY_FUNCTION__, msg_type::text, "record at {}", level);
}

std::string start_application(const fs::path &folder, std::string_view loglevel, std::string_view marker)
{
    logging::set_default_module("Tactiva");
    logging::add_application_log_files(folder, "Tactiva", logging::level_from_option(loglevel));
    logging::log(2, logging::default_module(), "int main(int, char **)", msg_type::text, "{}", marker);
    log_each_level();
    return {};
}

std::string early_records_go_to_standard_output()
{
    testsupport::TempDir dir;
    const fs::path captured = dir / "stdout.txt";
    std::fflush(stdout);
    const int saved = dup(1);
    const int fd = open(captured.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    dup2(fd, 1);
    close(fd);

    logging::log(3, "Early", "void early()", msg_type::text, "debug before set-up");
    logging::set_default_module(""); // raises spdlog's levels to trace all the same
    const bool name_kept = logging::default_module().empty();
    logging::log(3, "Early", "void early()", msg_type::text, "debug after levels");
    logging::set_default_module("Tactiva");
    logging::add_file_sink(file(dir / "t.json", 2));
    logging::log(2, "Early", "void early()", msg_type::text, "after the first sink");
    logging::log(7, "Early", "void early()", msg_type::text, "level seven");

    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    const std::string out = read_file(captured);
    const std::string file = read_file(dir / "t.json");

    if (!name_kept)
        return "an empty name replaced the default module";
    if (contains(out, "debug before set-up"))
        return "spdlog's console logger wrote debug records before its level was raised";
    if (!contains(out, R"("message":"debug after levels","module":"Early")"))
        return "the JSON payload did not reach standard output: " + out;
    if (contains(out, "after the first sink") || !contains(file, "after the first sink"))
        return "records after the first sink still reach standard output or miss the file";
    if (!contains(file, R"("level":"off","message":"level seven")"))
        return "a record at level 7 is not in the file as soon as it is logged: " + file;
    if (contains(file, "debug after levels"))
        return "the file received a record logged before it was registered";
    if (spdlog::default_logger()->name() != "Tactiva")
        return "the library's logger is not named after the default module";
    return {};
}

std::string failed_files_are_reported_and_skipped(const fs::path &folder)
{
    testsupport::write_file(folder / "plain-file", "x");
    testsupport::write_file(folder / "k3.log", "old\n");

    logging::add_file_sink(file(folder / "zero.log").set_max_size(0));
    logging::add_file_sink(file(folder / "plain-file/sub/a.log"));
    logging::add_file_sink(file(folder / "k3.log", 3).set_rotate_on_open(true));
    logging::add_file_sink(file(folder / "good.log"));
    logging::log(2, "UI", "void f()", msg_type::text, "kept");

    if (fs::exists(folder / "zero.log"))
        return "a file with maximum size 0 was created";
    if (!contains(read_file(folder / "good.log"), "kept"))
        return "a failed file kept the good one from working";
    if (read_file(folder / "k3.1.log") != "old\n" || !fs::exists(folder / "k3.log") || !read_file(folder / "k3.log").empty())
        return "kind 3 should rotate the file and write nothing to it";
    return {};
}

} // namespace

TEST_F(LoggingStartup, RecordsBeforeTheFirstSinkGoToStandardOutput)
{
    EXPECT_IN_FRESH_PROCESS(early_records_go_to_standard_output(), "");
}

TEST_F(LoggingStartup, EveryStartRotatesBothFiles)
{
    SharedFolder folder;
    EXPECT_IN_FRESH_PROCESS(start_application(folder.path(), "", "first run"), "");
    EXPECT_IN_FRESH_PROCESS(start_application(folder.path(), "", "second run"), "");

    for (const char *ext : {".log", ".json"}) {
        const std::string current = read_file(folder.path() / (std::string("Tactiva") + ext));
        const std::string previous = read_file(folder.path() / (std::string("Tactiva.1") + ext));
        EXPECT_TRUE(contains(current, "second run") && !contains(current, "first run")) << ext;
        EXPECT_TRUE(contains(previous, "first run") && !contains(previous, "second run")) << ext;
        EXPECT_FALSE(fs::exists(folder.path() / (std::string("Tactiva.2") + ext)));
    }
    EXPECT_TRUE(contains(read_file(folder.path() / "Tactiva.log"), " Tactiva "));
}

TEST_F(LoggingStartup, LoglevelOptionDecidesWhatTheFilesHold)
{
    const struct {
        const char *option;
        int highest; // the most detailed level written
    } cases[] = {{"2", 4}, {"1", 3}, {"0", 2}, {"3", 2}, {"", 2}};
    SharedFolder folder;
    for (const auto &c : cases)
        EXPECT_IN_FRESH_PROCESS(start_application(folder.path() / (std::string("opt") + c.option), c.option, "run"), "");

    for (const auto &c : cases) {
        for (const char *name : {"Tactiva.log", "Tactiva.json"}) {
            const std::string text = read_file(folder.path() / (std::string("opt") + c.option) / name);
            for (int level = 0; level <= 4; ++level)
                EXPECT_EQ(contains(text, fmt::format("record at {}", level)), level <= c.highest)
                    << "loglevel \"" << c.option << "\" " << name << " level " << level;
        }
    }
}

TEST_F(LoggingStartup, FileThatCannotBeCreatedIsReportedAndSkipped)
{
    SharedFolder folder;
    EXPECT_IN_FRESH_PROCESS(failed_files_are_reported_and_skipped(folder.path()),
                            "Error on creating rotating file sink: .*max_size.*\n"
                            "Error on creating rotating file sink: ");
}
