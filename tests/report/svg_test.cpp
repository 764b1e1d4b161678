// The report's charts: what a reader needs to find on them, whatever the data.
#include "report/svg.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

// The y of every text of a class, in order.
std::vector<double> text_ys(const std::string& svg, const std::string& cls) {
    std::vector<double> ys;
    const std::regex t("<text class=\"" + cls + "\" x=\"[-0-9.]+\" y=\"([-0-9.]+)\"");
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), t); m != std::sregex_iterator(); ++m)
        ys.push_back(std::stod((*m)[1]));
    return ys;
}

double view_height(const std::string& svg) {
    std::smatch m;
    const std::regex vb("viewBox=\"0 0 [0-9.]+ ([0-9.]+)\"");
    return std::regex_search(svg, m, vb) ? std::stod(m[1]) : 0;
}

// One station's stores of an item, a minute apart from 2026-01-01 00:00, with their
// limits and signals as the report works them out.
report::Series series_of(const std::string& screen, const std::string& item, int max, std::vector<double> values) {
    report::Series s;
    s.model = "DEMO";
    s.screen = screen;
    s.item = item;
    s.max = max;
    s.station_names = {"st01"};
    s.values = std::move(values);
    for (size_t i = 0; i < s.values.size(); ++i) {
        s.times.push_back(1767225600000 + static_cast<int64_t>(i) * 60000);
        s.stations.push_back(0);
    }
    s.limits = report::limits_of(s.values);
    s.signals = report::signals(s.values, s.limits);
    return s;
}

TEST(ReportCharts, BarChartsLabelEveryCategoryAndTheirAxes) {
    // A few short categories sit side by side; many long ones stand upright below
    // the axis, the chart growing to hold them, and none is left out.
    for (const size_t count : {3u, 24u}) {
        std::vector<std::string> cats;
        report::Bars b{"units", {}};
        for (size_t i = 0; i < count; ++i) {
            cats.push_back(count > 3 ? "line1-st0" + std::to_string(i) + " 06:00" : "S" + std::to_string(i));
            b.values.push_back(static_cast<double>(i));
        }
        const std::string svg = report::bar_chart("T", "D", cats, {b}, "count in the period", "station and shift");
        for (const std::string& c : cats) EXPECT_NE(svg.find(">" + c + "</text>"), std::string::npos) << c;
        EXPECT_NE(svg.find(">station and shift</text>"), std::string::npos);
        EXPECT_NE(svg.find(">count in the period</text>"), std::string::npos);
        EXPECT_EQ(svg.find("rotate(-90)\">line1") != std::string::npos, count > 3) << count;
        if (count > 3) {
            EXPECT_GT(view_height(svg), 260 + 9 * 16 - 1);
        }
    }
}

TEST(ReportCharts, AStoredOnceValueGetsDistinctAxisLabels) {
    // One store of 210: the scale runs 209 to 211 in half steps, each labelled as it is.
    const report::Series s = series_of("DRIVE ADJUSTMENT", "R-DRIVE", 255, {210});
    const std::string svg = report::control_chart(s);
    std::vector<std::string> ticks;
    const std::regex tick("<text class=\"ax\" x=\"50.0\" y=\"[0-9.]+\" text-anchor=\"end\">([^<]*)</text>");
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), tick); m != std::sregex_iterator(); ++m)
        ticks.push_back((*m)[1]);
    EXPECT_EQ(ticks, (std::vector<std::string>{"209", "209.5", "210", "210.5", "211"}));
}

TEST(ReportCharts, AControlChartKeepsANegativeLowerLimitOnItsPlot) {
    // Values near 0 with one far off: the lower limit falls below 0 and must still
    // be drawn within the plot, above the time axis and its labels.
    const report::Series s = series_of("BALANCE", "R-BAL", 63, {0, 1, 0, 1, 0, 9, 0, 1});
    ASSERT_LT(s.limits.lcl, 0);
    const std::string svg = report::control_chart(s);
    const std::regex lcl("<text class=\"tag\" x=\"[0-9.]+\" y=\"([-0-9.]+)\" text-anchor=\"end\">-3");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, lcl));
    const double axis = 260 - 46;  // the plot's bottom
    EXPECT_LE(std::stod(m[1]), axis);
    for (const double y : text_ys(svg, "tag")) EXPECT_GE(y, 0);
    // The first and the last store's time at the ends of the time axis.
    EXPECT_NE(svg.find(">2026-01-01 00:00</text>"), std::string::npos);
    EXPECT_NE(svg.find(">2026-01-01 00:07</text>"), std::string::npos);
}

}  // namespace
