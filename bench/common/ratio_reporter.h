// A console reporter that also keeps each benchmark's CPU time per iteration,
// so that a benchmark program can print the ratios its goals are stated in.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kvr::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // With repetitions the fastest counts: on a shared machine
                // the slower ones measure the other load as well.
                const auto [kept, first] = times.try_emplace(run.benchmark_name(), run.GetAdjustedCPUTime());
                if (!first) kept->second = std::min(kept->second, run.GetAdjustedCPUTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of the named benchmark, or 0 when it did not run; the name
    // may leave out what the library appends ("/min_time:0.500").
    double TimeOf(const std::string& name) const {
        for (const auto& [run, time] : times) {
            if (run == name || run.rfind(name + "/", 0) == 0) return time;
        }
        return 0.0;
    }
    std::map<std::string, double> times;
};

}  // namespace kvr::bench
