// A console reporter that keeps each benchmark's time per iteration, and the
// ratios of pairs of benchmarks printed against their targets after the run.
#ifndef RATIO_REPORTER_H
#define RATIO_REPORTER_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns;
    // With repetitions, the mean of each benchmark counts.
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            if (r.error_occurred) continue;
            bool mean = r.run_type == Run::RT_Aggregate && r.aggregate_name == "mean";
            std::string name = r.run_name.function_name;
            if (mean || (r.run_type == Run::RT_Iteration && !means.count(name)))
                ns[name] = r.GetAdjustedRealTime();
            if (mean) means.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // One line per pair that ran: the time of measured over that of base,
    // with its target when limit is above 0.
    struct Ratio {
        const char *what;
        std::string measured, base;
        double limit;
    };
    void print_ratios(const char *title, std::initializer_list<Ratio> ratios) {
        std::printf("\n%s\n", title);
        for (const Ratio &r : ratios) {
            if (!ns.count(r.measured) || !ns.count(r.base) || ns[r.base] <= 0) continue;
            double ratio = ns[r.measured] / ns[r.base];
            if (r.limit > 0)
                std::printf("  %-14s %5.2f  (target <= %.1f: %s)\n", r.what, ratio, r.limit,
                            ratio <= r.limit ? "met" : "NOT met");
            else
                std::printf("  %-14s %5.2f\n", r.what, ratio);
        }
    }

  private:
    std::set<std::string> means;
};

#endif
