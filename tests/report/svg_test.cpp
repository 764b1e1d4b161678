// The report's charts: what a reader needs to find on them, whatever the data.
#include "report/svg.h"

#include "journal/details.h"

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

// One station's stores of an item, a minute apart from 2026-01-01 00:00, judged as
// the report judges them.
report::Series series_of(const std::string& screen, const std::string& item, int max, const std::vector<double>& values) {
    report::Scope scope;
    scope.utc = true;
    report::Collector c(scope);
    for (size_t i = 0; i < values.size(); ++i) {
        journal::Event e;
        e.session = "0000000000000001";
        e.event_id = e.session + "-" + std::to_string(i + 1);
        e.time = journal::iso_time(1767225600000 + static_cast<int64_t>(i) * 60000);
        e.station = "st01";
        e.model_file = "DEMO.SFD";
        e.event = "store";
        e.subject = screen;
        journal::StoreDetail d;
        d.values = {{item, values[i], max}};
        e.detail = d.detail().str();
        c.add(e);
    }
    return c.finish().series.at(0);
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
    const std::string svg = report::control_chart(s, s.all, true);
    std::vector<std::string> ticks;
    const std::regex tick("<text class=\"ax\" x=\"50.0\" y=\"[0-9.]+\" text-anchor=\"end\">([^<]*)</text>");
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), tick); m != std::sregex_iterator(); ++m)
        ticks.push_back((*m)[1]);
    EXPECT_EQ(ticks, (std::vector<std::string>{"209", "209.5", "210", "210.5", "211"}));
}

TEST(ReportCharts, TheYAxisKeepsToTheItemsRangeAndLimitsBeyondAreLabelledAtTheEdge) {
    // Values near 0 with one far off: the lower limit falls below 0, the item's
    // lowest value. The axis stops at 0 and the limit is drawn there, saying so.
    const report::Series s = series_of("BALANCE", "R-BAL", 63, {0, 1, 0, 1, 0, 9, 0, 1});
    ASSERT_LT(s.all.limits.lcl, 0);
    const std::string svg = report::control_chart(s, s.all, true);
    const std::regex lcl("<text class=\"tag\" x=\"[0-9.]+\" y=\"([-0-9.]+)\" text-anchor=\"end\">-3[^<]*\\(below the axis\\)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, lcl)) << svg;
    const double axis = 260 - 46;  // the plot's bottom
    EXPECT_LE(std::stod(m[1]), axis);
    for (const double y : text_ys(svg, "tag")) EXPECT_GE(y, 0);
    const std::regex tick("<text class=\"ax\" x=\"50.0\" y=\"[0-9.]+\" text-anchor=\"end\">(-[^<]*)</text>");
    EXPECT_FALSE(std::regex_search(svg, m, tick)) << "a tick below 0: " << m[1];
    // The first and the last store's time at the ends of the time axis.
    EXPECT_NE(svg.find(">2026-01-01 00:00</text>"), std::string::npos);
    EXPECT_NE(svg.find(">2026-01-01 00:07</text>"), std::string::npos);
    // The moving-range chart beside it has its average and limit.
    const std::string mr = report::moving_range_chart(s, s.all);
    EXPECT_NE(mr.find(">MR-bar "), std::string::npos);
    EXPECT_NE(mr.find(">limit "), std::string::npos);
}

TEST(ReportCharts, BarLabelsCutAlikeAreToldApart) {
    const std::vector<std::string> cats = {"line1-station-long-name-01 06:00", "line1-station-long-name-01 14:00",
                                           "line1-station-long-name-02 06:00", "line1-station-long-name-02 06:00 "};
    report::Bars b{"units", {1, 2, 3, 4}};
    const std::string svg = report::bar_chart("T", "D", cats, {b}, "y", "x");
    std::vector<std::string> labels;
    const std::regex label("rotate\\(-90\\)\">([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it)
        labels.push_back((*it)[1]);
    ASSERT_EQ(labels.size(), cats.size()) << svg;
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j) EXPECT_NE(labels[i], labels[j]);
}

}  // namespace
