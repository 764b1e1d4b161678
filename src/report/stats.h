// The statistics of the line report: mean and standard deviation of a series of
// stored values, its control limits, the points that break them, and histograms.
#pragma once
#include <cstddef>
#include <vector>

namespace report {

// Mean, sample standard deviation (n - 1) and the limits at three of them.
struct Limits {
    size_t n = 0;
    double mean = 0;
    double sd = 0;   // 0 with fewer than two values
    double lcl = 0;  // mean - 3 sd
    double ucl = 0;  // mean + 3 sd
    bool has_limits() const { return n >= 2; }
};

Limits limits_of(const std::vector<double>& values);

// Why a point of a control chart is marked.
enum Signal : unsigned {
    kNoSignal = 0,
    kOutside = 1u << 0,  // beyond a control limit
    kRun = 1u << 1,      // one of 8 or more in a row on one side of the mean
};

// The run rule's length: this many points in a row on one side of the mean.
inline constexpr size_t kRunLength = 8;

// A signal for each value, in order: outside the limits, or part of a run of
// kRunLength or more on one side of the mean (a value on the mean ends a run).
// Nothing is marked without limits (fewer than two values).
std::vector<unsigned> signals(const std::vector<double>& values, const Limits& l);

// A histogram of whole-number values: bins of equal width from lo to hi (both
// included), at most max_bins of them.
struct Histogram {
    long long lo = 0;
    long long width = 1;
    std::vector<size_t> counts;
};
Histogram histogram(const std::vector<double>& values, size_t max_bins);

// The p-th quantile (0 to 1) of sorted values, interpolated; 0 for none.
double quantile(const std::vector<double>& sorted, double p);

}  // namespace report
