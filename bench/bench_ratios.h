// Ratios of benchmark times against their targets, printed after the run:
// each program keeps its runs' times with RatioReporter and names the pairs
// it compares.
#ifndef BENCH_RATIOS_H
#define BENCH_RATIOS_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kxbench {

// Keeps each run's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns;
    // With repetitions, this aggregate of each benchmark counts ("mean" or
    // "median").
    std::string aggregate = "mean";
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            if (r.error_occurred) continue;
            bool mean = r.run_type == Run::RT_Aggregate && r.aggregate_name == aggregate;
            std::string name = r.run_name.function_name;
            if (mean || (r.run_type == Run::RT_Iteration && !means.count(name)))
                ns[name] = r.GetAdjustedRealTime();
            if (mean) means.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

  private:
    std::set<std::string> means;
};

// Runs the benchmarks that the command line selects through reporter;
// false, with nothing run, when the command line holds what Google
// Benchmark does not know.
inline bool run_benchmarks(int *argc, char **argv, RatioReporter &reporter) {
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return true;
}

// Whether a ratio must stay at most or at least its target.
enum class Bound { AtMost, AtLeast };

// The one line that every benchmark prints for each of its targets, at the
// end of its run: the word "target", the work (what is set against what),
// the ratio measured, the bound and whether it was met, e.g.
//   target  P6 load, speed / best bare row loop               0.970x  >= 0.95x  met
//   target  Sync64: BM_Sync64 / BM_Plain64                     1.120x  <= 1.50x  met
// A ratio of times is held at most its target, a ratio of speeds (the
// floor's time over the measured time) at least.  Answers whether it was
// met.
inline bool print_target(const std::string &work, double ratio, Bound bound, double target) {
    const bool met = bound == Bound::AtMost ? ratio <= target : ratio >= target;
    std::printf("target  %-56s %6.3fx  %s %.2fx  %s\n", work.c_str(), ratio,
                bound == Bound::AtMost ? "<=" : ">=", target, met ? "met" : "NOT met");
    return met;
}

// measured / baseline, held against limit (none when limit is 0).
struct Ratio {
    const char *what;
    std::string measured, baseline;
    double limit;
};

inline void print_ratios(const RatioReporter &reporter, const char *title,
                         std::initializer_list<Ratio> ratios) {
    std::printf("\n%s\n", title);
    for (const Ratio &r : ratios) {
        auto m = reporter.ns.find(r.measured), b = reporter.ns.find(r.baseline);
        if (m == reporter.ns.end() || b == reporter.ns.end() || b->second <= 0) continue;
        double ratio = m->second / b->second;
        if (r.limit > 0)
            print_target(std::string(r.what) + ": " + r.measured + " / " + r.baseline, ratio,
                         Bound::AtMost, r.limit);
        else
            std::printf("  %-14s %5.2f\n", r.what, ratio);
    }
}

} // namespace kxbench

#endif
