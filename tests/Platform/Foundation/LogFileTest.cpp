#include "ClockFixture.h"
#include "Platform/Foundation/NSLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class LogFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/corvelle-log-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        folder = root + "/Library/Logs";
    }
    void TearDown() override
    {
        NSLogCloseFile();
        NSLogSetVerbose(false);
        fs::remove_all(root);
    }

    static std::string read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static unsigned mode(const std::string& path)
    {
        struct stat info { };
        EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
    static std::vector<std::string> lines(const std::string& path)
    {
        std::vector<std::string> out;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    std::string root;
    std::string folder;
};

}  // namespace

TEST_F(LogFile, LinesGoToAnOwnerOnlyFileAndToTheTerminalOnlyWhenVerbose)
{
    // A folder and a file an earlier run left readable by others are narrowed.
    fs::create_directories(folder);
    chmod(folder.c_str(), 0755);
    {
        std::ofstream(folder + "/app.log") << "an earlier line\n";
    }
    chmod((folder + "/app.log").c_str(), 0644);

    std::string error;
    ASSERT_TRUE(NSLogOpenFile(folder, "app.log", 1 << 20, &error)) << error;
    EXPECT_EQ(NSLogFilePath(), folder + "/app.log");
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(folder + "/app.log"), 0600u);

    testing::internal::CaptureStderr();
    NSLog("quiet %d", 1);
    NSLogVerbose("a body %@", std::string("{\"x\":1}"));
    NSLogSetVerbose(true);
    NSLog("loud %d", 2);
    NSLogVerbose("a body %@", std::string("{\"x\":2}"));
    const std::string terminal = testing::internal::GetCapturedStderr();

    const std::string text = read(folder + "/app.log");
    EXPECT_EQ(text.rfind("an earlier line\n", 0), 0u) << "an open appends";
    EXPECT_NE(text.find("] quiet 1\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("{\"x\":1}"), std::string::npos) << "a verbose line is dropped unless verbose";
    EXPECT_NE(text.find("] loud 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] a body {\"x\":2}\n"), std::string::npos) << text;
    EXPECT_EQ(terminal.find("quiet"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("] loud 2\n"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("{\"x\":2}"), std::string::npos) << terminal;
}

TEST_F(LogFile, AFullFileMovesAsideSoTheLogStaysBounded)
{
    const size_t bound = 2000;
    ASSERT_TRUE(NSLogOpenFile(folder, "app.log", bound));
    const std::string file = folder + "/app.log";
    for (int i = 0; i < 200; ++i)
        NSLog("line %03d %@", i, std::string(40, 'x'));

    EXPECT_LE(fs::file_size(file), bound);
    EXPECT_LE(fs::file_size(file + ".1"), bound);
    EXPECT_FALSE(fs::exists(file + ".2")) << "only one older file is kept";
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(mode(file + ".1"), 0600u);
    // The newest lines are in the file, those just before them in ".1", each whole and in order.
    auto recent = lines(file);
    auto older = lines(file + ".1");
    ASSERT_FALSE(recent.empty());
    ASSERT_FALSE(older.empty());
    EXPECT_NE(recent.back().find("line 199 "), std::string::npos);
    const size_t firstRecent = std::stoul(recent.front().substr(recent.front().find("line ") + 5, 3));
    const size_t lastOlder = std::stoul(older.back().substr(older.back().find("line ") + 5, 3));
    EXPECT_EQ(lastOlder + 1, firstRecent);
    for (const auto& line : older)
        EXPECT_NE(line.find(std::string(40, 'x')), std::string::npos) << line;

    // A file reopened near its bound counts what it holds already.
    NSLogCloseFile();
    ASSERT_TRUE(NSLogOpenFile(folder, "app.log", fs::file_size(file) + 10));
    NSLog("past the bound %@", std::string(40, 'y'));
    EXPECT_EQ(lines(file).size(), 1u);
}

TEST_F(LogFile, AFileThatCannotBeMovedAsideKeepsEveryLineAndIsMovedOnceItCanBe)
{
    const size_t bound = 2000;
    const std::string file = folder + "/app.log";
    // A folder where the older file goes: the full file cannot be moved there.
    fs::create_directories(file + ".1/inside");
    ASSERT_TRUE(NSLogOpenFile(folder, "app.log", bound));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 200; ++i)
        NSLog("line %03d %@", i, std::string(40, 'x'));
    const std::string terminal = testing::internal::GetCapturedStderr();

    // Every line is still there, in order, with one word of why the log grew.
    std::vector<std::string> kept;
    size_t told = 0;
    for (const auto& line : lines(file)) {
        if (line.find("cannot be moved") != std::string::npos)
            ++told;
        else
            kept.push_back(line);
    }
    ASSERT_EQ(kept.size(), 200u);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_NE(kept[i].find(stringWithFormat("line %03d ", static_cast<int>(i))), std::string::npos) << kept[i];
    EXPECT_EQ(told, 1u) << "said once, not at every line";
    EXPECT_NE(terminal.find("cannot be moved to " + file + ".1"), std::string::npos) << terminal;
    EXPECT_TRUE(fs::is_directory(file + ".1"));

    // Once the way is clear, the move is tried again within a bound's worth
    // of lines, and the whole file goes aside.
    fs::remove_all(file + ".1");
    const size_t grown = fs::file_size(file);
    int next = 200;
    while (!fs::exists(file + ".1") && next < 300)
        NSLog("line %03d %@", next++, std::string(40, 'x'));
    ASSERT_TRUE(fs::is_regular_file(file + ".1"));
    EXPECT_LE(static_cast<size_t>(next - 200) * 40, bound);
    EXPECT_GE(fs::file_size(file + ".1"), grown);
    EXPECT_EQ(lines(file).size(), 1u);
    EXPECT_EQ(mode(file), 0600u);
}

// A log file removed while the application runs (by hand, or with its
// folder) is begun again at its path: the lines after it are not appended to
// a file nobody can reach any more.
TEST_F(LogFile, AFileRemovedWhileLoggingIsBegunAgainAtItsPath)
{
    // The path is looked at every so often: past that interval the next line
    // notices (the lines within it are another test's).
    ScopedManualClock clock;
    const std::string file = folder + "/app.log";
    ASSERT_TRUE(NSLogOpenFile(folder, "app.log", 1 << 20));
    NSLog("before the removal");
    const struct {
        const char* what;
        std::function<void()> remove;
    } cases[] = {
        { "the file", [&] { fs::remove(file); } },
        { "its folder", [&] { fs::remove_all(folder); } },
        { "the file, moved away", [&] { fs::rename(file, root + "/elsewhere.log"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.remove();
        clock->advance(kNSLogSecondsBetweenLooks);
        for (int i = 0; i < 950; ++i)
            NSLog("line %03d after", i);
        auto found = lines(file);
        ASSERT_EQ(found.size(), 951u);
        EXPECT_NE(found[0].find("the log file " + file + " was removed or replaced: a new one is begun here"),
            std::string::npos)
            << found[0];
        for (int i = 0; i < 950; ++i)
            EXPECT_NE(found[size_t(i) + 1].find(stringWithFormat("] line %03d after", i)), std::string::npos)
                << found[size_t(i) + 1];
        EXPECT_EQ(mode(file), 0600u);
        EXPECT_EQ(mode(folder), 0700u);
    }
    EXPECT_EQ(lines(root + "/elsewhere.log").size(), 951u) << "the moved file took no later line";
}

// Something the log did not make in its file's place (a folder, a link) is
// left as it is, never moved aside nor written through; the lines go to the
// terminal meanwhile, and once the place is free a new file tells how many.
TEST_F(LogFile, AFolderOrLinkInTheFilesPlaceLosesNoLineAndIsNeverMovedAside)
{
    ScopedManualClock clock;
    const size_t bound = 2000;
    const std::string file = folder + "/app.log";
    const std::string target = root + "/target.txt";
    const struct {
        const char* what;
        std::function<void()> put;
        std::function<void()> check;
    } cases[] = {
        { "a folder",
            [&] {
                fs::create_directories(file + "/inside");
                std::ofstream(file + "/inside/kept.txt") << "not the log's\n";
            },
            [&] {
                EXPECT_TRUE(fs::is_directory(file));
                EXPECT_EQ(read(file + "/inside/kept.txt"), "not the log's\n");
            } },
        { "a link",
            [&] {
                std::ofstream(target) << "not the log's\n";
                fs::create_symlink(target, file);
            },
            [&] {
                EXPECT_TRUE(fs::is_symlink(file));
                EXPECT_EQ(read(target), "not the log's\n");
            } },
    };
    ASSERT_TRUE(NSLogOpenFile(folder, "app.log", bound));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NSLog("before %@", std::string(c.what));
        fs::remove(file);
        fs::remove(file + ".1");
        c.put();
        clock->advance(kNSLogSecondsBetweenLooks);
        // Past the bound many times over: nothing is moved aside.
        testing::internal::CaptureStderr();
        for (int i = 0; i < 200; ++i)
            NSLog("line %03d %@", i, std::string(40, 'x'));
        const std::string terminal = testing::internal::GetCapturedStderr();
        c.check();
        EXPECT_FALSE(fs::exists(file + ".1")) << "nothing was moved aside";
        const std::string told = "the log cannot be written to " + file;
        size_t at = terminal.find(told);
        ASSERT_NE(at, std::string::npos) << terminal;
        EXPECT_EQ(terminal.find("cannot be written", at + told.size()), std::string::npos) << "said once";
        for (int i = 0; i < 200; ++i) {
            at = terminal.find(stringWithFormat("] line %03d ", i), at);
            ASSERT_NE(at, std::string::npos) << "line " << i << " lost";
        }

        // Once the place is free, the log is a file there again.
        fs::remove_all(file);
        NSLog("after %@", std::string(c.what));
        auto found = lines(file);
        ASSERT_EQ(found.size(), 2u);
        EXPECT_NE(found[0].find("could not be written: a new one is begun here; 200 lines went to the terminal"),
            std::string::npos)
            << found[0];
        EXPECT_NE(found[1].find("] after "), std::string::npos) << found[1];
        EXPECT_EQ(mode(file), 0600u);
    }
}

TEST_F(LogFile, AFileThatCannotBeOpenedLeavesTheLogOnTheTerminal)
{
    fs::create_directories(root + "/Library");
    {
        std::ofstream(folder) << "a file where the folder would go";
    }
    std::string error;
    EXPECT_FALSE(NSLogOpenFile(folder, "app.log", 1 << 20, &error));
    EXPECT_NE(error.find(folder), std::string::npos) << error;
    EXPECT_EQ(NSLogFilePath(), "");
    testing::internal::CaptureStderr();
    NSLog("still heard");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("] still heard\n"), std::string::npos);
}

TEST_F(LogFile, LinesFromManyThreadsStayWholeAcrossMovesAside)
{
    ASSERT_TRUE(NSLogOpenFile(folder, "app.log", 4000));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t]() {
            for (int i = 0; i < 200; ++i)
                NSLog("thread %d line %03d end", t, i);
        });
    for (auto& thread : threads)
        thread.join();
    for (const char* name : { "/app.log", "/app.log.1" }) {
        auto found = lines(folder + name);
        EXPECT_FALSE(found.empty()) << name;
        for (const auto& line : found)
            EXPECT_TRUE(line.find("] thread ") != std::string::npos && line.size() > 4
                && line.compare(line.size() - 4, 4, " end") == 0)
                << name << ": " << line;
    }
}

namespace {

// Runs `work`, which must not wait on the named pipe at `pipe`. Should it
// wait all the same, a reader opened on the pipe lets it through, so that
// the test fails rather than hangs.
bool finishesWithoutAReader(const std::function<void()>& work, const std::string& pipe)
{
    std::promise<void> done;
    auto finished = done.get_future();
    std::thread worker([&] {
        work();
        done.set_value();
    });
    const bool inTime = finished.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    const int reader = inTime ? -1 : open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    worker.join();
    if (reader >= 0) {
        NSLogCloseFile();
        close(reader);
    }
    return inTime;
}

}  // namespace

// Only a regular file of the user's with no other name is the log's. What
// else may be at its path is never written, narrowed nor waited on: a name
// whose removal loses nothing is taken for a new file; anything else is
// left as it is and the lines go to the terminal. Both when the log is
// opened and when it finds the thing there at a later look.
TEST_F(LogFile, AnEntryThatIsNotTheLogsOwnIsNeverWrittenNorWaitedOn)
{
    ScopedManualClock clock;
    const std::string other = root + "/other.txt";
    const std::string elsewhere = root + "/elsewhere";
    const auto put = [](const std::string& path, unsigned bits) {
        std::ofstream(path) << "not the log's\n";
        chmod(path.c_str(), bits);
    };
    const auto kept = [](const std::string& path, unsigned bits) {
        EXPECT_EQ(read(path), "not the log's\n") << path;
        EXPECT_EQ(mode(path), bits) << path;
    };
    struct Case {
        const char* what;
        // Puts the thing in place of the file at `path` (in `logs`).
        std::function<void(const std::string& logs, const std::string& path)> put;
        // Checks that what was put there is as it was.
        std::function<void(const std::string& path)> untouched;
        // The name is taken for a new file; otherwise the log cannot be there.
        bool newFile;
        const char* why;
    };
    std::vector<Case> cases = {
        { "a named pipe", [](const std::string&, const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
            [](const std::string&) {}, true, "a named pipe was there" },
        { "a second name of another file",
            [&](const std::string&, const std::string& path) {
                put(other, 0644);
                ASSERT_EQ(link(other.c_str(), path.c_str()), 0);
            },
            [&](const std::string&) { kept(other, 0644); }, true, "it is also another file's name" },
        { "a link in the folder's place",
            [&](const std::string& logs, const std::string&) {
                fs::create_directories(elsewhere);
                chmod(elsewhere.c_str(), 0755);
                put(elsewhere + "/app.log", 0644);
                fs::remove_all(logs);
                fs::create_directory_symlink(elsewhere, logs);
            },
            [&](const std::string&) {
                kept(elsewhere + "/app.log", 0644);
                EXPECT_EQ(mode(elsewhere), 0755u);
            },
            false, "" },
    };
    // Another user's file can only be made by the superuser.
    if (geteuid() == 0) {
        cases.push_back({ "another user's file",
            [&](const std::string&, const std::string& path) {
                put(path, 0666);
                ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
            },
            [&](const std::string& path) {
                kept(path, 0666);
                struct stat info { };
                EXPECT_EQ(stat(path.c_str(), &info), 0);
                EXPECT_EQ(info.st_uid, 65534u);
            },
            false, "" });
    }

    int made = 0;
    for (const auto& c : cases) {
        for (const bool atOpen : { true, false }) {
            SCOPED_TRACE(std::string(c.what) + (atOpen ? ", when the log opens" : ", found by a later look"));
            fs::remove_all(other);
            fs::remove_all(elsewhere);
            const std::string logs = root + "/home" + std::to_string(made++) + "/Logs";
            const std::string file = logs + "/app.log";
            fs::create_directories(logs);
            std::string error;
            bool opened = false;
            testing::internal::CaptureStderr();
            const bool finished = finishesWithoutAReader(
                [&] {
                    if (atOpen) {
                        c.put(logs, file);
                        opened = NSLogOpenFile(logs, "app.log", 1 << 20, &error);
                    } else {
                        opened = NSLogOpenFile(logs, "app.log", 1 << 20, &error);
                        NSLog("before");
                        fs::remove(file);
                        c.put(logs, file);
                        clock->advance(kNSLogSecondsBetweenLooks);
                    }
                    NSLog("after");
                    NSLog("and on");
                },
                file);
            const std::string terminal = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(finished) << "the log waited on the pipe";
            c.untouched(file);
            if (c.newFile) {
                EXPECT_TRUE(opened) << error;
                ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
                EXPECT_EQ(fs::hard_link_count(file), 1u);
                EXPECT_EQ(mode(file), 0600u);
                auto found = lines(file);
                ASSERT_EQ(found.size(), 3u) << terminal;
                EXPECT_NE(found[0].find("the log file " + file), std::string::npos) << found[0];
                EXPECT_NE(found[0].find(std::string("(") + c.why + ")"), std::string::npos) << found[0];
                EXPECT_NE(found[1].find("] after"), std::string::npos) << found[1];
                EXPECT_NE(found[2].find("] and on"), std::string::npos) << found[2];
            } else {
                if (atOpen) {
                    EXPECT_FALSE(opened);
                    EXPECT_NE(error.find(logs), std::string::npos) << error;
                    EXPECT_EQ(NSLogFilePath(), "");
                } else {
                    EXPECT_TRUE(opened) << error;
                    const std::string told = "the log cannot be written to " + logs;
                    const size_t at = terminal.find(told);
                    ASSERT_NE(at, std::string::npos) << terminal;
                    EXPECT_EQ(terminal.find("cannot be written", at + told.size()), std::string::npos) << "said once";
                }
                EXPECT_NE(terminal.find("] after\n"), std::string::npos) << terminal;
                EXPECT_NE(terminal.find("] and on\n"), std::string::npos) << terminal;
            }
            NSLogCloseFile();
        }
    }
}

// Another file of the user's renamed onto the log's path is the log's from
// then on: the log notices it at its next look (after so many lines, or the
// first line after so long) and goes on in it, keeping what it held; the
// lines before that look go to the file the rename replaced.
TEST_F(LogFile, AFileRenamedOntoThePathIsNoticedAtTheNextLookAndKept)
{
    ScopedManualClock clock;
    const std::string file = folder + "/app.log";
    const std::string other = root + "/other.log";
    const struct {
        const char* what;
        double wait;
        size_t unnoticed;
    } cases[] = {
        // The line before the rename is the first of those between looks.
        { "lines written at once", 0, kNSLogLinesBetweenLooks - 1 },
        { "the first line a while later", kNSLogSecondsBetweenLooks, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(NSLogOpenFile(folder, "app.log", 1 << 20));
        NSLog("before");
        // The file the rename replaces is read through a descriptor of its own.
        const int replaced = open(file.c_str(), O_RDONLY);
        ASSERT_GE(replaced, 0);
        std::ofstream(other) << "kept line\n";
        fs::rename(other, file);
        clock->advance(c.wait);
        const size_t total = kNSLogLinesBetweenLooks + 10;
        for (size_t i = 0; i < total; ++i)
            NSLog("line %03d", static_cast<int>(i));

        std::string old;
        char buffer[4096];
        for (ssize_t n; (n = ::read(replaced, buffer, sizeof buffer)) > 0;)
            old.append(buffer, static_cast<size_t>(n));
        close(replaced);
        for (size_t i = 0; i < total; ++i) {
            const bool there = old.find(stringWithFormat("] line %03d\n", static_cast<int>(i))) != std::string::npos;
            EXPECT_EQ(there, i < c.unnoticed) << "line " << i;
        }
        auto found = lines(file);
        ASSERT_EQ(found.size(), 2 + total - c.unnoticed);
        EXPECT_EQ(found[0], "kept line");
        EXPECT_NE(found[1].find("the log file " + file + " was removed or replaced: it goes on in the file now there"),
            std::string::npos)
            << found[1];
        for (size_t i = c.unnoticed; i < total; ++i)
            EXPECT_NE(found[2 + i - c.unnoticed].find(stringWithFormat("] line %03d", static_cast<int>(i))),
                std::string::npos)
                << found[2 + i - c.unnoticed];
        EXPECT_EQ(mode(file), 0600u);
        NSLogCloseFile();
        fs::remove(file);
    }
}

// Each line names the process that wrote it, a forked child's its own.
TEST_F(LogFile, EachLineNamesItsOwnProcessAlsoInAForkedChild)
{
    ASSERT_TRUE(NSLogOpenFile(folder, "app.log", 1 << 20));
    NSLog("from the parent");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NSLog("from the child");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    NSLog("from the parent again");
    const std::string text = read(folder + "/app.log");
    const std::string parent = "[" + std::to_string(getpid()) + "] ";
    EXPECT_NE(text.find(parent + "from the parent\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[" + std::to_string(child) + "] from the child\n"), std::string::npos) << text;
    EXPECT_NE(text.find(parent + "from the parent again\n"), std::string::npos) << text;
}
