// The console table, with each benchmark's time and counters kept for a summary printed after
// it. With --benchmark_repetitions=N --benchmark_report_aggregates_only=true the runs arrive
// only as their mean, median and spread; the median then stands for the benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace moxel::bench {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double milliseconds = 0;     // real time per iteration
    double cpuMilliseconds = 0;  // processor time per iteration, of every thread when measured so
    std::map<std::string, double> counters;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      Figures f;
      const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
      f.milliseconds = run.GetAdjustedRealTime() / unit * 1e3;
      f.cpuMilliseconds = run.GetAdjustedCPUTime() / unit * 1e3;
      for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
      // Repetitions shown one by one keep the fastest; the median replaces them when it comes.
      const std::string name = run.run_name.str();
      auto [at, added] = figures.emplace(name, f);
      if (run.run_type == Run::RT_Aggregate ||
          (!added && f.milliseconds < at->second.milliseconds)) {
        at->second = f;
      }
    }
  }

  const Figures* find(const std::string& name) const {
    const auto it = figures.find(name);
    return it == figures.end() ? nullptr : &it->second;
  }

  std::map<std::string, Figures> figures;
};

// Runs the benchmarks the command line names, keeping their figures in `reporter`; false when
// the command line holds arguments no benchmark takes.
inline bool runBenchmarks(int& argc, char** argv, SummaryReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

// One line of a summary: a figure in milliseconds against its aim, said met or not.
inline void printAgainstAim(const char* what, double milliseconds, double aimMilliseconds) {
  std::printf("  %-34s %9.3f ms  (aim %.2f ms: %s)\n", what, milliseconds, aimMilliseconds,
              milliseconds < aimMilliseconds ? "met" : "NOT met");
}

}  // namespace moxel::bench
