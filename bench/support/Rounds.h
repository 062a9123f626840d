#pragma once

// Timing helpers for the benchmarks that run their own interleaved rounds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace BenchRounds {

// The load averages over 1, 5 and 15 minutes as the kernel gives them: the
// machine is shared, and every figure comes with the load it was taken under.
inline std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Takes the load when made and labels the benchmark with it and the load at
// the end.
class LoadLabel {
public:
    void apply(benchmark::State& state, const std::string& more = "") const
    {
        state.SetLabel("load before " + m_before + ", after " + loadAverage() + (more.empty() ? "" : ", " + more));
    }

private:
    std::string m_before = loadAverage();
};

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of the ratios of paired rounds, round i of `numerator` over round
// i of `denominator`: a slow spell of the machine that falls on both sides of
// a round leaves that round's ratio alone, where it moves either median.
inline double pairedRatioMedian(const std::vector<double>& numerator, const std::vector<double>& denominator)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < numerator.size() && i < denominator.size(); ++i) {
        if (denominator[i] > 0)
            ratios.push_back(numerator[i] / denominator[i]);
    }
    return median(std::move(ratios));
}

// How `numerator` compares with `denominator` over paired rounds, under
// `name`: the ratio of the medians (`name_median`), of the minima
// (`name_min`) and the median of the per-round ratios (`name_paired_median`).
inline void reportRatios(benchmark::State& state, const std::string& name, const std::vector<double>& numerator,
    const std::vector<double>& denominator)
{
    if (numerator.empty() || denominator.empty())
        return;
    state.counters[name + "_median"] = median(numerator) / median(denominator);
    state.counters[name + "_min"] = *std::min_element(numerator.begin(), numerator.end())
        / *std::min_element(denominator.begin(), denominator.end());
    state.counters[name + "_paired_median"] = pairedRatioMedian(numerator, denominator);
}

// Times `ours` and `floor` over `rounds` rounds in each pass of the benchmark's loop, into `oursTimes` and
// `floorTimes`, each round taking the two in the other order from the last so neither always meets a warm
// or a cold cache. The pass counts as the median of ours. `untimed` runs before each of the two alike,
// outside the times.
template <typename Ours, typename Floor, typename Untimed>
void timeInterleaved(benchmark::State& state, int rounds, Ours&& ours, Floor&& floor, Untimed&& untimed,
    std::vector<double>& oursTimes, std::vector<double>& floorTimes)
{
    const auto time = [&untimed](auto& work, std::vector<double>& into) {
        untimed();
        auto start = std::chrono::steady_clock::now();
        work();
        into.push_back(secondsSince(start));
    };
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            if (round % 2) {
                time(floor, floorTimes);
                time(ours, oursTimes);
            } else {
                time(ours, oursTimes);
                time(floor, floorTimes);
            }
        }
        state.SetIterationTime(median(oursTimes));
    }
}

// The same rounds, reported: the counters give the median and minimum of both and their ratios, and the
// label the machine's load.
template <typename Ours, typename Floor, typename Untimed>
void runBesideFloor(benchmark::State& state, int rounds, Ours&& ours, Floor&& floor, Untimed&& untimed)
{
    const LoadLabel load;
    std::vector<double> oursTimes, floorTimes;
    timeInterleaved(state, rounds, std::forward<Ours>(ours), std::forward<Floor>(floor), std::forward<Untimed>(untimed),
        oursTimes, floorTimes);
    const double oursMin = *std::min_element(oursTimes.begin(), oursTimes.end());
    const double floorMin = *std::min_element(floorTimes.begin(), floorTimes.end());
    state.counters["ours_median_ms"] = median(oursTimes) * 1e3;
    state.counters["ours_min_ms"] = oursMin * 1e3;
    state.counters["floor_median_ms"] = median(floorTimes) * 1e3;
    state.counters["floor_min_ms"] = floorMin * 1e3;
    reportRatios(state, "ours_to_floor", oursTimes, floorTimes);
    state.counters["rounds"] = static_cast<double>(oursTimes.size());
    load.apply(state);
}

template <typename Ours, typename Floor>
void runBesideFloor(benchmark::State& state, int rounds, Ours&& ours, Floor&& floor)
{
    runBesideFloor(state, rounds, std::forward<Ours>(ours), std::forward<Floor>(floor), [] {});
}

}  // namespace BenchRounds
