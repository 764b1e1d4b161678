// The statistics of the line report: individuals and moving-range limits of a
// series of stored values, the named rules that mark its points, the CUSUM that
// ranks the evidence of a shift, the chance of each on a stable series, and
// histograms.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace report {

// The individuals chart's centre line and limits: sigma from the average moving
// range (MR-bar / 1.128), limits at three of it; the moving-range chart's upper
// limit at 3.267 MR-bar. Also the plain standard deviation, for the table.
struct Limits {
    size_t n = 0;
    double mean = 0;
    double sd = 0;       // sample standard deviation (n - 1); 0 with fewer than two values
    double mr_bar = 0;   // average moving range
    double sigma = 0;    // mr_bar / 1.128
    double lcl = 0, ucl = 0;  // mean -/+ 3 sigma
    double mr_ucl = 0;        // 3.267 mr_bar
    double lo = 0, hi = 0;    // the smallest and largest value
    bool has_limits() const { return n >= 2; }
    bool constant() const { return n > 0 && lo == hi; }
};

// Builds the limits value by value, in time order.
class LimitsBuilder {
public:
    void add(double v);
    Limits limits() const;
    size_t size() const { return n_; }

private:
    size_t n_ = 0;
    double mean_ = 0, m2_ = 0, mr_sum_ = 0, prev_ = 0, lo_ = 0, hi_ = 0;
};

Limits limits_of(const std::vector<double>& values);

// The rules that mark a point of an individuals chart.
enum Rule : unsigned {
    kNoRule = 0,
    kBeyond = 1u << 0,  // beyond a 3 sigma limit
    kRun = 1u << 1,     // one of 8 or more in a row on one side of the centre line
    kTrend = 1u << 2,   // one of 6 or more in a row, each above (or each below) the one before
};
inline constexpr size_t kRunLength = 8;
inline constexpr size_t kTrendLength = 6;

// The rules' names, as the page and the tooltips give them.
const char* rule_name(Rule r);

// The CUSUM that weighs the evidence of a lasting shift: reference k = 0.5 sigma,
// the usual decision interval h = 5 sigma (in-control average run length about 465
// points, a shift of one sigma found in about 10).
inline constexpr double kCusumK = 0.5, kCusumH = 5;

// One point as the judge hands it on, once no later point can change its marks.
struct Judged {
    size_t index;
    double value;
    double mr;     // the moving range to the point before (0 for the first)
    unsigned rules;
    bool mr_high;  // the moving range is above its limit
};

// Judges a series point by point against given limits. A run or trend marks the
// points it spans only once it is long enough, so each point is handed on
// kRunLength - 1 points late (or at finish).
class Judge {
public:
    explicit Judge(const Limits& l);
    template <class F>
    void add(double v, F&& out) {
        push(v);
        while (pending_.size() >= kRunLength) {
            out(pending_.front());
            pending_.pop_front();
        }
    }
    template <class F>
    void finish(F&& out) {
        for (const Judged& j : pending_) out(j);
        pending_.clear();
    }
    double cusum_max() const { return cusum_max_; }

private:
    void push(double v);
    Limits l_;
    double eps_;
    std::deque<Judged> pending_;
    size_t next_ = 0;
    int side_ = 0;
    size_t side_len_ = 0;
    int dir_ = 0;
    size_t dir_len_ = 1;  // points in the current steady rise or fall
    bool has_prev_ = false;
    double prev_ = 0;
    double up_ = 0, down_ = 0, cusum_max_ = 0;
};

// Each value's rules against the limits, in order (a table of short series reads
// best this way); the CUSUM's largest excursion, in sigmas, into *cusum.
std::vector<unsigned> rules_of(const std::vector<double>& values, const Limits& l, double* cusum = nullptr);

// The chance that a stable series (independent normal values about a fixed centre)
// of n points has at least one point marked by the three rules.
double chance_marked(size_t n);
// The chance that such a series of n points takes the two-sided CUSUM to h sigmas
// or more somewhere (from the CUSUM's in-control run length to h).
double chance_cusum(size_t n, double h);
// The two-sided CUSUM's in-control average run length to h (Siegmund's form).
double cusum_arl(double h);

// A histogram of whole-number values: bins of equal width from lo to hi (both
// included), at most max_bins of them.
// A frame made for the range first (histogram_for), then counted value by value.
struct Histogram {
    long long lo = 0;
    long long width = 1;
    std::vector<size_t> counts;
    void add(double v);
};
Histogram histogram_for(double lo, double hi, size_t max_bins);
Histogram histogram(const std::vector<double>& values, size_t max_bins);

// The p-th quantile (0 to 1) of sorted values, interpolated; 0 for none.
double quantile(const std::vector<double>& sorted, double p);

}  // namespace report
