#include "report/stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using report::kOutside;
using report::kRun;

std::vector<double> repeat(double v, size_t n) { return std::vector<double>(n, v); }
std::vector<double> join(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<double> alternating(double a, double b, size_t n) {
    std::vector<double> out;
    for (size_t i = 0; i < n; ++i) out.push_back(i % 2 ? b : a);
    return out;
}

TEST(ReportStats, MeanSampleDeviationAndLimits) {
    const report::Limits l = report::limits_of({2, 4, 4, 4, 5, 5, 7, 9});
    EXPECT_DOUBLE_EQ(l.mean, 5);
    EXPECT_NEAR(l.sd, std::sqrt(32.0 / 7), 1e-12);  // n - 1 in the denominator
    EXPECT_NEAR(l.ucl, 5 + 3 * l.sd, 1e-12);
    EXPECT_NEAR(l.lcl, 5 - 3 * l.sd, 1e-12);
    EXPECT_FALSE(report::limits_of({}).has_limits());
    const report::Limits one = report::limits_of({42});
    EXPECT_FALSE(one.has_limits());
    EXPECT_EQ(one.mean, 42);
    EXPECT_EQ(one.sd, 0);
}

struct SignalCase {
    const char* name;
    std::vector<double> values;
    size_t outside, in_runs;
};

TEST(ReportStats, SignalsMarkPointsOutsideAndRunsOfEight) {
    const std::vector<double> outlier = join(alternating(40, 60, 20), {200});
    const SignalCase cases[] = {
        {"one value", {7}, 0, 0},
        {"all equal (no spread, no side)", repeat(5, 20), 0, 0},
        {"steady, alternating about the mean", alternating(100, 101, 30), 0, 0},
        {"8 below then 8 above", join(repeat(0, 8), repeat(10, 8)), 0, 16},
        {"7 below then 7 above: no run", join(repeat(0, 7), repeat(10, 7)), 0, 0},
        {"a step that stays: 20 below the mean, then 10 above", join(alternating(99, 101, 20), repeat(110, 10)), 0, 30},
        {"one far point", outlier, 1, 0},
    };
    for (const SignalCase& c : cases) {
        const auto l = report::limits_of(c.values);
        const auto sig = report::signals(c.values, l);
        ASSERT_EQ(sig.size(), c.values.size()) << c.name;
        size_t outside = 0, runs = 0;
        for (const unsigned s : sig) {
            outside += (s & kOutside) != 0;
            runs += (s & kRun) != 0;
        }
        EXPECT_EQ(outside, c.outside) << c.name;
        EXPECT_EQ(runs, c.in_runs) << c.name;
    }
    // The far point is the one marked.
    const auto sig = report::signals(outlier, report::limits_of(outlier));
    EXPECT_EQ(sig.back(), kOutside);
}

TEST(ReportStats, HistogramBinsWholeValuesWithinTheBound) {
    const report::Histogram small = report::histogram({3, 4, 4, 6}, 30);
    EXPECT_EQ(small.lo, 3);
    EXPECT_EQ(small.width, 1);
    EXPECT_EQ(small.counts, (std::vector<size_t>{1, 2, 0, 1}));
    const report::Histogram wide = report::histogram({0, 255, 100}, 30);
    EXPECT_LE(wide.counts.size(), 30u);
    EXPECT_EQ(wide.width, 9);  // 256 values in bins of 9
    size_t total = 0;
    for (const size_t c : wide.counts) total += c;
    EXPECT_EQ(total, 3u);
    EXPECT_TRUE(report::histogram({}, 30).counts.empty());
}

TEST(ReportStats, QuantilesInterpolate) {
    const std::vector<double> s = {10, 20, 30, 40};
    EXPECT_DOUBLE_EQ(report::quantile(s, 0), 10);
    EXPECT_DOUBLE_EQ(report::quantile(s, 0.5), 25);
    EXPECT_DOUBLE_EQ(report::quantile(s, 1), 40);
    EXPECT_DOUBLE_EQ(report::quantile({7}, 0.9), 7);
    EXPECT_DOUBLE_EQ(report::quantile({}, 0.5), 0);
}

}  // namespace
