// Ratios of benchmark times against their targets, printed after the run:
// each program keeps its runs' times with RatioReporter and names the pairs
// it compares.  Every target ends the output as one line of one format:
//
//   target: <work>: <ratio>x, target <= <limit>x (<clock>): met
//   target: <work>: <ratio>x, target >= <limit>x (<clock>): NOT met
//   target: <work>: <value> ns, target <= <limit> ns (<clock>): met
//
// so that a run's targets can be read (and quoted) the same way for every
// program.
#ifndef BENCH_RATIOS_H
#define BENCH_RATIOS_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace kxbench {

// Which time of a run a ratio compares: wall clock, or the process's CPU
// time (for single-threaded work on a machine shared with other jobs, where
// the wall clock also counts the time others ran).
enum class Clock { Real, Cpu };

// Keeps each run's time per iteration to print the ratios at the end.  With
// repetitions the median counts (else the mean); without, the run itself.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Times {
        double real = 0, cpu = 0;
        int rank = 0; // 0 a single run, 1 the mean, 2 the median
    };
    std::map<std::string, Times> times;

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            if (r.error_occurred) continue;
            int rank = 0;
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median")
                    rank = 2;
                else if (r.aggregate_name == "mean")
                    rank = 1;
                else
                    continue;
            }
            std::string name = r.run_name.function_name;
            auto it = times.find(name);
            if (it != times.end() && it->second.rank > rank) continue;
            times[name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime(), rank};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of a benchmark on clock, or 0 when it did not run.
    double time(const std::string &name, Clock clock = Clock::Real) const {
        auto it = times.find(name);
        if (it == times.end()) return 0;
        return clock == Clock::Real ? it->second.real : it->second.cpu;
    }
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

enum class Bound { AtMost, AtLeast };

// The one line of a target: a ratio ("x"), or a measure in the unit given
// (a time per operation, "ns").
inline void print_target(const std::string &work, double ratio, double limit,
                         Bound bound = Bound::AtMost, Clock clock = Clock::Real,
                         const char *unit = "x") {
    const bool met = bound == Bound::AtMost ? ratio <= limit : ratio >= limit;
    const char *gap = unit[0] == 'x' ? "" : " ";
    std::printf("target: %s: %.2f%s%s, target %s %.2f%s%s (%s): %s\n", work.c_str(), ratio, gap,
                unit, bound == Bound::AtMost ? "<=" : ">=", limit, gap, unit,
                clock == Clock::Real ? "wall clock" : "CPU time", met ? "met" : "NOT met");
}

// measured / baseline, held against limit (none when limit is 0).
struct Ratio {
    const char *what;
    std::string measured, baseline;
    double limit;
    Bound bound = Bound::AtMost;
    Clock clock = Clock::Real;
};

// The ratios under a title; each ratio with a limit also as its target
// line, after them all.
inline void print_ratios(const RatioReporter &reporter, const char *title,
                         std::initializer_list<Ratio> ratios) {
    std::printf("\n%s\n", title);
    std::vector<std::pair<const Ratio *, double>> targets;
    for (const Ratio &r : ratios) {
        const double m = reporter.time(r.measured, r.clock), b = reporter.time(r.baseline, r.clock);
        if (m <= 0 || b <= 0) continue;
        const double ratio = m / b;
        std::printf("  %-24s %6.2f\n", r.what, ratio);
        if (r.limit > 0) targets.emplace_back(&r, ratio);
    }
    for (const auto &[r, ratio] : targets)
        print_target(std::string(title) + ": " + r->what, ratio, r->limit, r->bound, r->clock);
}

} // namespace kxbench

#endif
