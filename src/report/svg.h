// The line report's charts as inline SVG: bars, a control chart, a histogram and
// the spread of times per station. Each chart has a title and a description for
// screen readers, axis labels with their units, and scales to its container.
#pragma once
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
};

// Grouped bars: one group per category, one bar per set of bars.
std::string bar_chart(const std::string& title, const std::string& desc, const std::vector<std::string>& categories,
                      const std::vector<Bars>& bars, const std::string& y_label, const std::string& x_label);

// The series' values in the order stored, its mean, its control limits and the
// item's maximum; marked points in red. A long series is drawn as the range of each
// stretch of points (every marked point still drawn alone).
std::string control_chart(const Series& s);

// The series' values counted in bins.
std::string histogram_chart(const Series& s);

// Per station: the spread of the times (seconds) as a box from the first to the
// third quartile, the median, and whiskers to the least and the greatest.
std::string spread_chart(const std::string& title, const std::string& desc, const std::vector<UnitTimes>& rows,
                         const std::string& x_label);

}  // namespace report
