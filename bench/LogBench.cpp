// A line into the open log file beside its floor, a bare write(2) of the same
// bytes to a file of its own. The line pays for its time stamp and the
// process's name, the lock, and the writer's watch on its path; the floor for
// the write alone. Rounds of many lines alternate which side goes first; the
// counter `line_to_bare_write` is the median of the per-round ratios, with
// their least and greatest beside it and the machine's load in the label.
//
// CORVELLE_LOGBENCH_ROUNDS sets the rounds (15 by default) and
// CORVELLE_LOGBENCH_LINES the lines of each side in a round (20,000).

#include "Platform/Foundation/NSLog.h"
#include "bench/support/Rounds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int fromEnvironment(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

// A line of a sync at its busiest, as the log writes it.
constexpr const char* kMessage = "the rst is %d of the product table, %d bytes";

void LineIntoTheOpenLogBesideABareWrite(benchmark::State& state)
{
    const int rounds = fromEnvironment("CORVELLE_LOGBENCH_ROUNDS", 15);
    const int lines = fromEnvironment("CORVELLE_LOGBENCH_LINES", 20000);
    char pattern[] = "/tmp/corvelle-logbench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = pattern;
    const std::string folder = root + "/Library/Logs";
    std::string error;
    // Never moved aside within the run: each round empties both files.
    if (!NSLogOpenFile(folder, "bench.log", size_t(1) << 40, &error)) {
        state.SkipWithError(error.c_str());
        fs::remove_all(root);
        return;
    }
    const std::string logPath = folder + "/bench.log";
    const std::string barePath = root + "/bare.log";
    const int bare = open(barePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

    // The floor writes the bytes of a line as the log made it.
    NSLog(kMessage, 1000000, 1000000);
    std::string line;
    {
        const int in = open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[512];
        const ssize_t n = in >= 0 ? read(in, buffer, sizeof buffer) : -1;
        if (n > 0)
            line.assign(buffer, static_cast<size_t>(n));
        if (in >= 0)
            close(in);
    }
    if (bare < 0 || line.empty() || line.back() != '\n') {
        state.SkipWithError("the floor's file or the log's line is missing");
        if (bare >= 0)
            close(bare);
        NSLogCloseFile();
        fs::remove_all(root);
        return;
    }

    const auto empty = [&] {
        (void)truncate(logPath.c_str(), 0);
        (void)ftruncate(bare, 0);
    };
    const auto logLines = [&] {
        for (int i = 0; i < lines; ++i)
            NSLog(kMessage, 1000000 + i, 1000000 + i);
    };
    const auto bareWrites = [&] {
        for (int i = 0; i < lines; ++i) {
            if (write(bare, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                std::abort();
        }
    };

    const BenchRounds::LoadLabel load;
    std::vector<double> logTimes, bareTimes;
    BenchRounds::timeInterleaved(state, rounds, logLines, bareWrites, empty, logTimes, bareTimes);
    std::vector<double> ratios;
    for (size_t i = 0; i < logTimes.size() && i < bareTimes.size(); ++i)
        ratios.push_back(logTimes[i] / bareTimes[i]);
    const double perLine = 1e9 / lines;
    state.counters["line_ns_median"] = BenchRounds::median(logTimes) * perLine;
    state.counters["line_ns_min"] = *std::min_element(logTimes.begin(), logTimes.end()) * perLine;
    state.counters["bare_write_ns_median"] = BenchRounds::median(bareTimes) * perLine;
    state.counters["bare_write_ns_min"] = *std::min_element(bareTimes.begin(), bareTimes.end()) * perLine;
    state.counters["line_to_bare_write"] = BenchRounds::median(ratios);
    state.counters["line_to_bare_write_least"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["line_to_bare_write_greatest"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["rounds"] = static_cast<double>(ratios.size());
    load.apply(state, std::to_string(line.size()) + "-byte lines");

    close(bare);
    NSLogCloseFile();
    fs::remove_all(root);
}

}  // namespace

BENCHMARK(LineIntoTheOpenLogBesideABareWrite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
