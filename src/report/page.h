// The line report as one self-contained HTML page (inline CSS and SVG, nothing
// fetched), and the same figures as CSV files, one per section.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "report/figures.h"

namespace report {

// What the page says about how it was made.
struct Meta {
    std::string generated;             // local time, as shown
    std::vector<std::string> sources;  // journals read (passwords masked)
    std::string since, until, station, model;  // the scope as given ("" = all)
    std::string shifts;                // "06:00, 14:00, 22:00"
    std::string zone;                  // the local zone's name ("Europe/Berlin"), or empty
    std::string baseline;              // the baseline period as given, or empty
};

std::string html_page(const Figures& f, const Meta& m);

// The CSV files: name and content, in the page's order of sections.
std::vector<std::pair<std::string, std::string>> csv_files(const Figures& f);

// A number as the page and the CSV files show it: whole numbers plain, others
// with two decimals.
std::string shown_number(double v);

}  // namespace report
