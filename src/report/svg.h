// The line report's charts as inline SVG: bars, a control chart, a histogram and
// the spread of times per station. Each chart has a title and a description for
// screen readers, axis labels with their units, and scales to its container.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "report/figures.h"
#include "report/stats.h"

namespace report {

// Text made safe for XML and HTML (&, <, >, quotes).
std::string escape(const std::string& text);

struct Bars {
    std::string name;            // the legend's word
    std::vector<double> values;  // one per category
    std::string colour = {};     // empty: the palette's next
};

// The colour of failures, in every chart and table.
inline constexpr const char* kFailureColour = "#c62828";

// Grouped bars: one group per category, one bar per set of bars.
std::string bar_chart(const std::string& title, const std::string& desc, const std::vector<std::string>& categories,
                      const std::vector<Bars>& bars, const std::string& y_label, const std::string& x_label);

// A time as the page shows it, in the page's one zone: local time, or UTC where
// utc; with the offset from UTC where offset is set ("2026-12-24 07:00 +01:00").
std::string shown_time(int64_t epoch_ms, bool utc, bool seconds = false, bool offset = false);

// A label of at most max characters: a longer one keeps its start and its end
// (where the shift or the station usually is) around an ellipsis.
std::string short_label(const std::string& label, size_t max);

// The individuals chart of one chart of a series: the values in the order stored
// (each station in a colour of its own), the centre line, the limits, and the
// item's maximum where it fits; marked points in red with their rules in their
// tooltips. The y axis keeps to the item's range (0 to its maximum): a limit beyond
// it is drawn at the edge and labelled with its value. A long series is drawn as
// the range of each stretch of points.
std::string control_chart(const Series& s, const Chart& c, bool utc);

// Its moving-range chart: the range between each value and the one before, the
// average moving range and its upper limit.
std::string moving_range_chart(const Series& s, const Chart& c);

// The series' values counted in bins.
std::string histogram_chart(const Series& s);

// Per station: the spread of the times (seconds) as a box from the first to the
// third quartile, the median, and whiskers to the least and the greatest.
std::string spread_chart(const std::string& title, const std::string& desc, const std::vector<UnitTimes>& rows,
                         const std::string& x_label);

}  // namespace report
