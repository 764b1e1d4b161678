#include "report/stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using report::kBeyond;
using report::kRun;
using report::kTrend;

std::vector<double> repeat(const std::vector<double>& pattern, size_t times) {
    std::vector<double> out;
    for (size_t i = 0; i < times; ++i) out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}
std::vector<double> join(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ReportStats, LimitsComeFromTheAverageMovingRange) {
    // A lasting step widens the overall deviation a lot, the moving range little.
    const report::Limits l = report::limits_of({10, 12, 10, 12, 20, 22, 20, 22});
    EXPECT_DOUBLE_EQ(l.mean, 16);
    EXPECT_DOUBLE_EQ(l.mr_bar, 20.0 / 7);
    EXPECT_DOUBLE_EQ(l.sigma, 20.0 / 7 / 1.128);
    EXPECT_DOUBLE_EQ(l.ucl, 16 + 3 * l.sigma);
    EXPECT_DOUBLE_EQ(l.mr_ucl, 3.267 * 20.0 / 7);
    EXPECT_GT(l.sd, 2 * l.sigma);
    EXPECT_FALSE(report::limits_of({42}).has_limits());
    EXPECT_TRUE(report::limits_of({5, 5, 5}).constant());
}

TEST(ReportStats, TheRulesMarkWhatTheyNameAndNothingElse) {
    const std::vector<double> stable = repeat({10, 12, 9, 11, 13, 10, 12, 8, 11, 10, 9, 12}, 3);
    const std::vector<double> calm = repeat({9, 11}, 10);
    struct Case {
        const char* name;
        std::vector<double> values;
        std::vector<double> baseline;  // empty: the series' own limits
        size_t beyond, run, trend;
        size_t first_marked;  // the first marked point's index (SIZE_MAX: none)
    } cases[] = {
        {"a stable series", stable, {}, 0, 0, 0, SIZE_MAX},
        {"a step that stays", join(repeat({9, 11}, 6), repeat({15, 17}, 5)), {}, 0, 22, 0, 0},
        {"a trend of 6", join(join(repeat({10, 12, 9, 11, 10, 12}, 1), {8, 9, 10, 11, 12, 13}), {10, 12, 9, 11, 10, 12}),
         {}, 0, 0, 6, 6},
        {"5 rising are no trend", join(join({10, 12, 9, 11, 10, 12}, {8, 9, 10, 11, 12}), {10, 12, 9, 11, 10, 12}), {}, 0, 0,
         0, SIZE_MAX},
        {"a point beyond 3 sigma", join(join(repeat({10, 12}, 10), {30}), repeat({10, 12}, 5)), {}, 1, 0, 0, 20},
        {"7 on one side are no run", join(join(stable, {8, 14, 15, 14, 15, 14, 15, 14, 8}), stable), {}, 0, 0, 0, SIZE_MAX},
        // The step alone, judged by its own limits, looks stable; against the
        // baseline before it, all 8 points stand on one side.
        {"a step inside its own limits", repeat({13, 15}, 4), {}, 0, 0, 0, SIZE_MAX},
        {"the same step against a baseline", repeat({13, 15}, 4), calm, 0, 8, 0, 0},
    };
    for (const Case& c : cases) {
        const report::Limits l = report::limits_of(c.baseline.empty() ? c.values : c.baseline);
        const std::vector<unsigned> rules = report::rules_of(c.values, l);
        ASSERT_EQ(rules.size(), c.values.size()) << c.name;
        size_t beyond = 0, run = 0, trend = 0, first = SIZE_MAX;
        for (size_t i = 0; i < rules.size(); ++i) {
            beyond += (rules[i] & kBeyond) != 0;
            run += (rules[i] & kRun) != 0;
            trend += (rules[i] & kTrend) != 0;
            if (rules[i] && first == SIZE_MAX) first = i;
        }
        EXPECT_EQ(beyond, c.beyond) << c.name;
        EXPECT_EQ(run, c.run) << c.name;
        EXPECT_EQ(trend, c.trend) << c.name;
        EXPECT_EQ(first, c.first_marked) << c.name;
    }
}

TEST(ReportStats, TheChancesStatedMatchStableSeries) {
    // The rules' chance of marking a stable series, against stable series drawn here.
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(120, 3);
    for (const size_t n : {30u, 121u, 1000u}) {
        size_t marked = 0;
        constexpr size_t kDraws = 1500;
        for (size_t k = 0; k < kDraws; ++k) {
            std::vector<double> v(n);
            for (double& x : v) x = noise(rng);
            const auto rules = report::rules_of(v, report::limits_of(v));
            marked += std::any_of(rules.begin(), rules.end(), [](unsigned r) { return r != 0; });
        }
        EXPECT_NEAR(static_cast<double>(marked) / kDraws, report::chance_marked(n), 0.06) << n;
    }
    // The CUSUM's in-control run length to 5 sigma is the textbook's 465 or so.
    EXPECT_NEAR(report::cusum_arl(5), 465, 10);
    EXPECT_LT(report::chance_cusum(121, 8), report::chance_cusum(121, 4));
    EXPECT_LT(report::chance_cusum(100, 5), report::chance_cusum(10000, 5));
    // A shift of 1.5 sigma over 40 points drives the CUSUM far past 5 sigma.
    std::vector<double> shifted;
    for (int i = 0; i < 40; ++i) shifted.push_back(i % 2 ? 1 : -1);
    for (int i = 0; i < 40; ++i) shifted.push_back(i % 2 ? 4 : 2);
    double cusum = 0;
    report::rules_of(shifted, report::limits_of(repeat({-1, 1}, 20)), &cusum);
    EXPECT_GT(cusum, 20);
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
