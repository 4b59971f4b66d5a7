/*
 * Prints the usual benchmark console output, then a table that sets each step's time against a
 * floor measurement. Runs are collected under the first two parts of their name, and Finalize
 * pairs a step's "/app" figure with the "/floor" figure of its chosen floor. Steps must therefore
 * be added before Finalize; they print in the order added, and one without an "/app" figure is
 * left out.
 */
#include "ratioreport.h"

#include <cstdio>

namespace {

std::string formatTime(double seconds)
{
    char buf[32];
    // 0.0025 s prints as "2.50 ms" and 0.0005 s as "500.0 us".
    if (seconds >= 1e-3)
        std::snprintf(buf, sizeof buf, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(buf, sizeof buf, "%.1f us", seconds * 1e6);
    return buf;
}

// "courses/app/min_time:3.000" -> "courses/app"
std::string baseName(const std::string& name)
{
    // In the example the slashes are at 7 and 11, so the first 11 characters are kept. A name with
    // fewer than two slashes comes back whole.
    const auto first = name.find('/');
    if (first == std::string::npos)
        return name;
    const auto second = name.find('/', first + 1);
    return second == std::string::npos ? name : name.substr(0, second);
}

} // namespace

void RatioReporter::addStep(const std::string& step, const std::string& floor, const std::string& aim)
{
    // An empty floor means the step's own; naming another step lets several share one floor, and
    // "-" means none.
    m_steps.push_back({step, floor.empty() ? step : floor, aim});
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
        if (r.error_occurred)
            continue;
        const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
        if (r.run_type == Run::RT_Aggregate && !median)
            continue;
        Figure& f = m_figures[baseName(r.run_name.function_name)];
        // With repetitions, single runs overwrite each other until the median arrives; after that
        // only another median may replace the figure.
        if (f.fromMedian && !median)
            continue;
        // Adjusted times are in the run's own unit, so dividing by its multiplier gives seconds:
        // 2.5 ms / 1000 = 0.0025. Steps and floors in different units can then be compared.
        f.seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        f.cpuSeconds = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        f.fromMedian = median;
        for (const auto& [name, c] : r.counters)
            f.counters[name] = c.value;
    }
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    // Wall time decides; CPU time shows what the program adds where the
    // floor waits for the disk (a commit's syncs).
    std::printf("\n%-20s %11s %11s %7s  %11s %11s %7s  %-8s\n", "step", "program", "floor", "ratio", "cpu", "floor cpu",
                "ratio", "aim");
    for (const Step& s : m_steps) {
        const auto app = m_figures.find(s.name + "/app");
        if (app == m_figures.end())
            continue;
        // A floor that is "-" and one that was never measured, for instance filtered out, both end
        // as end() and print dashes instead of ratios.
        const auto floor = s.floor == "-" ? m_figures.end() : m_figures.find(s.floor + "/floor");
        std::string extra;
        for (const auto& [name, value] : app->second.counters) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "  %s=%.4g", name.c_str(), value);
            extra += buf;
        }
        const Figure& a = app->second;
        if (floor == m_figures.end()) {
            std::printf("%-20s %11s %11s %7s  %11s %11s %7s  %-8s%s\n", s.name.c_str(), formatTime(a.seconds).c_str(),
                        "-", "-", formatTime(a.cpuSeconds).c_str(), "-", "-", s.aim.c_str(), extra.c_str());
            continue;
        }
        const Figure& f = floor->second;
        // The ratio is program over floor: 3 ms against 2 ms prints 1.50x, and lower is better.
        std::printf("%-20s %11s %11s %6.2fx  %11s %11s %6.2fx  %-8s%s\n", s.name.c_str(), formatTime(a.seconds).c_str(),
                    formatTime(f.seconds).c_str(), a.seconds / f.seconds, formatTime(a.cpuSeconds).c_str(),
                    formatTime(f.cpuSeconds).c_str(), a.cpuSeconds / f.cpuSeconds, s.aim.c_str(), extra.c_str());
    }
    std::fflush(stdout);
}
