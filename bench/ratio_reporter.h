// A console reporter that also keeps each benchmark's time per iteration,
// so that a program can print ratios against its targets after the run.
#ifndef RATIO_REPORTER_H
#define RATIO_REPORTER_H

#include <benchmark/benchmark.h>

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
    // numerator / denominator, or a negative number when either is missing.
    double ratio(const std::string &numerator, const std::string &denominator) const {
        auto n = ns.find(numerator), d = ns.find(denominator);
        if (n == ns.end() || d == ns.end() || d->second <= 0) return -1;
        return n->second / d->second;
    }

  private:
    std::set<std::string> means;
};

#endif
