// The first view of a new office file: what the person waits for and what the
// machine spends, for the first office file of a run (the converter starts)
// and for a second new file (the converter is already running), beside the
// way each file used to be converted: the suite started cold for it with its
// profile already made. Each round starts from a fresh home with no converter
// running; the second file is the same letter under another name, so the
// conversion itself is the same work. CPU counts this process and every
// process of the converter's group (the bridge and the suite), or for the
// cold way the suite's process and its children.
//
// Counters: the median and minimum over the rounds of each side's wall and
// CPU seconds, and the median and minimum of the per-round ratios of the
// second file to the first, and of the second file to the cold way.

#include "OfficeFixture.h"
#include "RunLoopPump.h"
#include "TemporaryHome.h"
#include "bench/support/Rounds.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/UIKit/OfficeDocumentConverter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using BenchRounds::median;
using BenchRounds::secondsSince;

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double ownCpu()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double childrenCpu()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of the living processes of a group, with what their collected children spent.
double groupCpu(pid_t group)
{
    double ticks = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::string field;
        std::vector<std::string> fields;
        while (rest >> field)
            fields.push_back(field);
        // From the state: pgrp is the third, utime, stime, cutime, cstime the twelfth to fifteenth.
        if (fields.size() < 15 || std::stol(fields[2]) != group)
            continue;
        for (int k = 11; k <= 14; ++k)
            ticks += std::stod(fields[static_cast<size_t>(k)]);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Cost {
    double wall = 0;
    double cpu = 0;
};

// Converts `path` through the application's converter and waits for the answer on the main run loop.
Cost viewFirstTime(const std::string& path)
{
    auto converter = OfficeDocumentConverter::converterProcess();
    double groupBefore = converter ? groupCpu(*converter) : 0;
    double ownBefore = ownCpu();
    auto start = std::chrono::steady_clock::now();
    bool done = false, shown = false;
    auto conversion
        = OfficeDocumentConverter::convert(path, [&](const std::optional<std::string>& pdf, const std::string&) {
              done = true;
              shown = pdf.has_value();
          });
    pumpMainRunLoopUntil([&] { return done; }, 600);
    Cost cost;
    cost.wall = secondsSince(start);
    converter = OfficeDocumentConverter::converterProcess();
    cost.cpu = ownCpu() - ownBefore + (converter ? groupCpu(*converter) : 0) - groupBefore;
    if (!shown) {
        std::fprintf(stderr, "%s was not converted\n", path.c_str());
        std::abort();
    }
    return cost;
}

// The way each new file was converted before: the suite started for it alone.
Cost convertCold(const std::string& path, const std::string& scratch)
{
    std::string out = scratch + "/cold-out";
    std::filesystem::create_directories(out);
    std::string command = "soffice --headless --invisible --nologo --norestore --nolockcheck --nodefault "
                          "-env:UserInstallation=file://"
        + scratch + "/cold-profile --convert-to pdf --outdir '" + out + "' '" + path + "' >/dev/null 2>&1";
    double before = childrenCpu();
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    Cost cost { secondsSince(start), childrenCpu() - before };
    if (status != 0) {
        std::fprintf(stderr, "the suite did not convert %s\n", path.c_str());
        std::abort();
    }
    return cost;
}

void BM_SecondNewFileBesideTheFirst(benchmark::State& state)
{
    constexpr int kRounds = 5;
    auto letter = officeTestDocument("docx");
    if (letter.path.empty())
        std::abort();
    std::vector<double> firstWall, firstCpu, secondWall, secondCpu, coldWall, coldCpu;
    std::vector<double> wallRatio, cpuRatio, coldWallRatio, coldCpuRatio;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            TemporaryHome home;
            OfficeDocumentConverter::endConverter();
            std::string scratch = NSTemporaryDirectory();
            auto copy = [&](const std::string& name) {
                std::string path = home.documents() + "/" + name;
                std::filesystem::copy_file(letter.path, path);
                return path;
            };
            // The cold way's profile is made once, as the earlier converter kept it between files.
            convertCold(copy("profile.docx"), scratch);
            // In turn first or last, so neither side always meets a warm disk cache.
            Cost cold;
            if (round % 2)
                cold = convertCold(copy("cold.docx"), scratch);
            Cost first = viewFirstTime(copy("first.docx"));
            Cost second = viewFirstTime(copy("second.docx"));
            if (round % 2 == 0)
                cold = convertCold(copy("cold.docx"), scratch);
            OfficeDocumentConverter::endConverter();
            firstWall.push_back(first.wall);
            firstCpu.push_back(first.cpu);
            secondWall.push_back(second.wall);
            secondCpu.push_back(second.cpu);
            coldWall.push_back(cold.wall);
            coldCpu.push_back(cold.cpu);
            wallRatio.push_back(second.wall / first.wall);
            cpuRatio.push_back(second.cpu / first.cpu);
            coldWallRatio.push_back(second.wall / cold.wall);
            coldCpuRatio.push_back(second.cpu / cold.cpu);
        }
        state.SetIterationTime(median(secondWall));
    }
    auto minimum = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    const std::pair<const char*, const std::vector<double>*> series[]
        = { { "first_wall_s", &firstWall }, { "first_cpu_s", &firstCpu }, { "second_wall_s", &secondWall },
              { "second_cpu_s", &secondCpu }, { "cold_wall_s", &coldWall }, { "cold_cpu_s", &coldCpu },
              { "second_to_first_wall", &wallRatio }, { "second_to_first_cpu", &cpuRatio },
              { "second_to_cold_wall", &coldWallRatio }, { "second_to_cold_cpu", &coldCpuRatio } };
    for (const auto& [name, values] : series) {
        state.counters[std::string(name) + "_median"] = median(*values);
        state.counters[std::string(name) + "_min"] = minimum(*values);
    }
}

BENCHMARK(BM_SecondNewFileBesideTheFirst)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
