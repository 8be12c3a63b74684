// The figures the side-by-side benches report: medians over rounds, both
// sides and their ratio, and the machine's load they were taken at.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace tovra::bench {

// The middle value (the mean of the two middle ones for an even count); 0
// for none.
inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The load over the last minute: a figure taken beside other work says so.
inline void reportLoad(benchmark::State& state)
{
    double load[1] = {0};
    if (::getloadavg(load, 1) == 1)
        state.counters["load"] = load[0];
}

// Each side's median, the median and the worst of the rounds' ratios (ours
// over the floor), and the load.
inline void reportSideBySide(benchmark::State& state, const std::string& oursName, const std::vector<double>& ours,
                             const std::string& floorName, const std::vector<double>& floor,
                             const std::vector<double>& ratios)
{
    state.counters[oursName] = medianOf(ours);
    state.counters[floorName] = medianOf(floor);
    state.counters["ratio"] = medianOf(ratios);
    if (!ratios.empty())
        state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    reportLoad(state);
}

} // namespace tovra::bench
