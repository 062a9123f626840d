#include "support/ChildProcess.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string firstLineOf(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// This process's own children that run `program`.
std::vector<pid_t> childrenRunning(const std::string& program)
{
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (firstLineOf(entry.path().string() + "/comm") != program)
            continue;
        std::ifstream status(entry.path().string() + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("PPid:", 0) == 0 && std::atoi(line.c_str() + 5) == getpid())
                found.push_back(std::atoi(name.c_str()));
    }
    return found;
}

// Whether `pid` still runs `program` (a zombie runs nothing).
bool stillRuns(pid_t pid, const std::string& program)
{
    std::string stat = firstLineOf("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    if (stat.empty() || close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z')
        return false;
    return firstLineOf("/proc/" + std::to_string(pid) + "/comm") == program;
}

const char* const kHelpers[] = { "Xvfb", "dbus-daemon" };

// Starts the display (with its session bus, unless the test process has
// one), writes the helpers' ids to `record`, and leaves as a death test's
// child does, without its destructors.
[[noreturn]] void startTheDisplayAndLeave(const std::string& record)
{
    startVirtualDisplayInLeavingChild();
    std::ofstream out(record);
    for (const char* program : kHelpers)
        for (pid_t pid : childrenRunning(program))
            out << program << " " << pid << "\n";
    out.close();
    std::fprintf(stderr, "helpers recorded\n");
    _exit(0);
}

}  // namespace

// A test run leaves no process behind, even a death test's child that
// started the display and ended with _exit().
TEST(TestHelpersDeathTest, TheDisplayEndsWithAChildThatLeavesWithoutItsDestructors)
{
    if (!onPath("Xvfb")) {
        if (servicesAreRequired())
            FAIL() << "Xvfb is not installed";
        GTEST_SKIP() << "Xvfb is not installed";
    }
    // The child runs this test again from its start: it finds the folder the parent made.
    const char* variable = "CORVELLE_TEST_HELPERS_FOLDER";
    if (!std::getenv(variable)) {
        char pattern[] = "/tmp/corvelle-helpers-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        setenv(variable, pattern, 1);
    }
    std::string folder = std::getenv(variable);
    std::string record = folder + "/helpers";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startTheDisplayAndLeave(record), ::testing::ExitedWithCode(0), "helpers recorded");
    std::vector<std::pair<std::string, pid_t>> helpers;
    std::ifstream in(record);
    std::string program;
    pid_t pid = 0;
    while (in >> program >> pid)
        helpers.emplace_back(program, pid);
    std::filesystem::remove_all(folder);
    unsetenv(variable);
    ASSERT_FALSE(helpers.empty());
    EXPECT_EQ(helpers.front().first, "Xvfb");
    for (const auto& [name, id] : helpers)
        EXPECT_TRUE(waitForReady([&, id = id, name = name] { return !stillRuns(id, name); }, 10))
            << name << " " << id << " outlived the process that started it";
}
