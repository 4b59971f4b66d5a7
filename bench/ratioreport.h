#pragma once
// Steps measured in pairs: "<step>/app" (the program's own path) and
// "<step>/floor" (the same statements bare). After the usual console output
// the reporter prints one line per step: both times, their ratio and the aim.
// With repetitions, the medians are compared.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // A step in the order it is to be listed; floor names the step whose
    // floor it is compared with (empty: its own, "-": none); aim is printed.
    void addStep(const std::string& step, const std::string& floor, const std::string& aim);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Figure {
        double seconds = 0;
        double cpuSeconds = 0;
        bool fromMedian = false;
        std::map<std::string, double> counters;
    };
    struct Step {
        std::string name, floor, aim;
    };
    std::vector<Step> m_steps;
    std::map<std::string, Figure> m_figures; // by benchmark name, "<step>/app"
};
