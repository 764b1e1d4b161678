// The line report's page and its CSV files, both made from the same rows so that
// they always show the same numbers.
#include "report/page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "report/svg.h"

namespace report {

namespace {

// One table of the report: its columns and rows of cells, shown as an HTML table
// and written as a CSV file.
struct Table {
    std::string id;  // the CSV file's name without .csv, and the table's id
    std::vector<std::string> heads;
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> numeric;  // per column: right-aligned, data-v
};

std::string to_csv(const Table& t) {
    std::string out;
    auto row = [&](const std::vector<std::string>& cells) {
        for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + journal::csv_field(cells[i]);
        out += "\r\n";
    };
    row(t.heads);
    for (const auto& r : t.rows) row(r);
    return out;
}

std::string to_html(const Table& t) {
    std::string out = "<div class=\"scroll\"><table id=\"" + t.id + "\"><thead><tr>";
    for (size_t i = 0; i < t.heads.size(); ++i)
        out += std::string("<th") + (t.numeric[i] ? " class=\"n\"" : "") + ">" + escape(t.heads[i]) + "</th>";
    out += "</tr></thead><tbody>";
    for (const auto& r : t.rows) {
        out += "<tr>";
        for (size_t i = 0; i < r.size(); ++i)
            out += t.numeric[i] ? "<td class=\"n\" data-v=\"" + escape(r[i]) + "\">" + escape(r[i]) + "</td>"
                                : "<td>" + escape(r[i]) + "</td>";
        out += "</tr>";
    }
    return out + "</tbody></table></div>";
}

std::string n(long long v) { return std::to_string(v); }

Table shifts_table(const Figures& f) {
    Table t{"stations_shifts",
            {"station", "shift", f.by_serial ? "units" : "units (sessions with a store)", "stores", "commands",
             "tool runs", "tool failures"},
            {},
            {false, false, true, true, true, true, true}};
    for (const ShiftRow& r : f.shifts)
        t.rows.push_back({r.station, r.shift, n(r.units), n(r.stores), n(r.commands), n(r.tools), n(r.tool_failures)});
    return t;
}

Table tools_table(const Figures& f) {
    Table t{"tools", {"model", "tool", "passed", "failed", "pass rate %"}, {}, {false, false, true, true, true}};
    for (const ToolRow& r : f.tools)
        t.rows.push_back({r.model, r.tool, n(r.passed), n(r.failed), shown_number(100 * r.rate())});
    return t;
}

Table commands_table(const Figures& f) {
    Table t{"commands", {"model", "command", "sent", "not acknowledged"}, {}, {false, false, true, true}};
    for (const CommandRow& r : f.commands) t.rows.push_back({r.model, r.command, n(r.sent), n(r.refused)});
    return t;
}

Table values_table(const Figures& f, const std::vector<size_t>* only = nullptr) {
    Table t{only ? "drift" : "values",
            {"model", "screen", "mode", "item", "stores", "mean", "sd", "lower limit", "upper limit", "maximum",
             "outside limits", "in runs of 8"},
            {},
            {false, false, false, false, true, true, true, true, true, true, true, true}};
    auto add = [&](const Series& s) {
        const Limits& l = s.limits;
        const bool lim = l.has_limits();
        t.rows.push_back({s.model, s.screen, s.mode, s.item, n(static_cast<long long>(l.n)), shown_number(l.mean),
                          lim ? shown_number(l.sd) : "", lim ? shown_number(l.lcl) : "", lim ? shown_number(l.ucl) : "",
                          n(s.max), n(static_cast<long long>(s.outside)), n(static_cast<long long>(s.in_runs))});
    };
    if (only)
        for (const size_t i : *only) add(f.series[i]);
    else
        for (const Series& s : f.series) add(s);
    return t;
}

Table unit_times_table(const Figures& f) {
    Table t{"unit_times",
            {"station", "units", "shortest s", "median s", "90 % within s", "longest s"},
            {},
            {false, true, true, true, true, true}};
    for (const UnitTimes& u : f.unit_times) {
        const auto& s = u.seconds;
        t.rows.push_back({u.station, n(static_cast<long long>(s.size())), shown_number(s.front()),
                          shown_number(quantile(s, 0.5)), shown_number(quantile(s, 0.9)), shown_number(s.back())});
    }
    return t;
}

Table unholdable_table(const Figures& f) {
    Table t{"unholdable", {"time", "station", "model", "screen", "mode", "item", "value"}, {}, std::vector<bool>(7, false)};
    for (const UnholdableRow& u : f.unholdable)
        t.rows.push_back({u.time, u.station, u.model, u.screen, u.mode, u.item, u.value});
    return t;
}

Table failures_table(const Figures& f) {
    Table t{"failures", {"time", "station", "unit", "model", "tool", "outcome"}, {}, std::vector<bool>(6, false)};
    for (const FailureRow& r : f.failures) t.rows.push_back({r.time, r.station, r.unit, r.model, r.tool, r.outcome});
    return t;
}

const char* const kStyle = R"CSS(
:root { color-scheme: light; }
body { font: 14px/1.4 system-ui, sans-serif; color: #1b1b1b; margin: 0 auto; padding: 12px; max-width: 1100px; }
h1 { font-size: 22px; margin: 4px 0; } h2 { font-size: 18px; margin: 28px 0 8px; border-bottom: 2px solid #1f5fa8; }
h3 { font-size: 15px; margin: 18px 0 6px; }
.meta { color: #444; margin: 2px 0; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; margin: 6px 0; font-variant-numeric: tabular-nums; }
th, td { border: 1px solid #c8c8c8; padding: 3px 7px; text-align: left; vertical-align: top; white-space: nowrap; }
th { background: #eef2f7; } td.n, th.n { text-align: right; }
.empty { color: #555; font-style: italic; }
.drift { background: #fff4e5; border-left: 4px solid #d9480f; padding: 6px 10px; }
.charts { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(400px, 100%), 1fr)); gap: 10px; }
svg.chart { width: 100%; height: auto; background: #fff; }
svg .ct { font-size: 13px; font-weight: 600; } svg .ax { font-size: 11px; fill: #333; }
svg .tag { font-size: 10px; fill: #444; paint-order: stroke; stroke: #fff; stroke-width: 3px; stroke-linejoin: round; }
svg .grid { stroke: #e4e4e4; } svg .axis { stroke: #333; }
svg .mean { stroke: #1f5fa8; stroke-width: 1.5; } svg .limit { stroke: #d9480f; stroke-dasharray: 5 3; }
svg .max { stroke: #777; stroke-dasharray: 2 3; } svg .trace { fill: none; stroke: #9bb3d1; }
svg .pt { fill: #1f5fa8; } svg .pt.bad { fill: #d9480f; } svg .band { stroke: #1f5fa8; stroke-width: 1.2; }
svg .hbar { fill: #3b8f3b; } svg .box { fill: #cfe0f3; stroke: #1f5fa8; } svg .whisker { stroke: #1f5fa8; }
svg .median { stroke: #d9480f; stroke-width: 2; }
@media (max-width: 600px) {
  /* A chart shrinks to the phone's width: its type grows to stay readable. */
  svg .ct { font-size: 17px; } svg .ax { font-size: 15px; } svg .tag { font-size: 13px; }
}
@media print {
  @page { size: A4; margin: 12mm; }
  body { max-width: none; padding: 0; font-size: 10pt; }
  h2 { break-after: avoid; } figure, svg.chart, tr { break-inside: avoid; }
  .charts { grid-template-columns: 1fr 1fr; }
  .charts.wide { grid-template-columns: 1fr; }
}
)CSS";

std::string section(const std::string& id, const std::string& title, const std::string& intro) {
    return "<section id=\"" + id + "\"><h2>" + escape(title) + "</h2><p>" + intro + "</p>";
}

std::string empty_note(const std::string& what) { return "<p class=\"empty\">" + escape(what) + "</p>"; }

std::string series_title(const Series& s) {
    return s.model + " / " + s.screen + (s.mode.empty() ? "" : " / " + s.mode) + " / " + s.item;
}

}  // namespace

std::string shown_number(double v) {
    if (std::fabs(v - std::round(v)) < 1e-9) return std::to_string(static_cast<long long>(std::llround(v)));
    char b[40];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

std::vector<std::pair<std::string, std::string>> csv_files(const Figures& f) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Table& t : {shifts_table(f), tools_table(f), commands_table(f), values_table(f), unit_times_table(f),
                           failures_table(f)})
        out.emplace_back(t.id + ".csv", to_csv(t));
    return out;
}

std::string html_page(const Figures& f, const Meta& m) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
        "<title>iicadj line report</title><style>";
    out += kStyle;
    out += "</style></head><body><header><h1>iicadj line report</h1>";
    out += "<p class=\"meta\">Made " + escape(m.generated) + " from " +
           escape(m.sources.empty() ? std::string("no journal") : [&] {
               std::string s;
               for (size_t i = 0; i < m.sources.size(); ++i) s += (i ? ", " : "") + m.sources[i];
               return s;
           }()) +
           ".</p>";
    out += "<p class=\"meta\">Period: " + escape(m.since.empty() ? "from the first event" : "from " + m.since) + " " +
           escape(m.until.empty() ? "to the last event" : "until (before) " + m.until) + " (UTC)" +
           (m.station.empty() ? "" : "; station " + escape(m.station)) +
           (m.model.empty() ? "" : "; model " + escape(m.model)) + ". Events: <span id=\"events\" data-v=\"" +
           n(f.events) + "\">" + n(f.events) + "</span>" +
           (f.events ? " from " + escape(f.first) + " to " + escape(f.last) : "") + ".</p>";
    out += "<p class=\"meta\">Shifts begin at " + escape(m.shifts) + "; an event belongs to the shift it falls in, a " +
           "unit to the shift of its first event.</p></header>";

    if (f.events == 0) {
        out += empty_note("The journal holds no events in this period: nothing to report.");
        return out + "</body></html>\n";
    }

    // What to look at first: the values that drift.
    out += section("drift-list", "Drift to look at",
                   "Stored values with a point outside their control limits (mean &plusmn; 3 standard deviations of "
                   "this period) or 8 or more stores in a row on one side of their mean.");
    if (f.drift.empty()) {
        out += empty_note("No stored value drifts in this period.");
    } else {
        // The most marked first; the rest are in the table of every stored value.
        constexpr size_t kListed = 20;
        const std::vector<size_t> top(f.drift.begin(), f.drift.begin() + static_cast<long>(std::min(kListed, f.drift.size())));
        out += "<div class=\"drift\"><p><span id=\"drifting\" data-v=\"" + n(static_cast<long long>(f.drift.size())) +
               "\">" + n(static_cast<long long>(f.drift.size())) + "</span> of " + n(static_cast<long long>(f.series.size())) +
               " stored values drift" +
               (f.drift.size() > kListed ? "; the " + n(static_cast<long long>(kListed)) + " most marked:" : ":") + "</p>" +
               to_html(values_table(f, &top)) + "</div>";
    }
    out += "</section>";

    // Stations and shifts.
    const Table st = shifts_table(f);
    out += section("stations", "Stations and shifts",
                   std::string("What each station did in each shift. ") +
                       (f.by_serial ? "Units are the serial numbers the operators entered."
                                    : "The journal names no units: a unit here is a session with at least one store.") +
                       " The chart adds up each station's shifts by the hour they begin.");
    {
        std::map<std::string, ShiftRow> sum;  // station and shift start
        for (const ShiftRow& r : f.shifts) {
            ShiftRow& s = sum[r.station + " " + r.shift.substr(r.shift.size() > 5 ? r.shift.size() - 5 : 0)];
            s.units += r.units;
            s.tools += r.tools;
            s.tool_failures += r.tool_failures;
            s.stores += r.stores;
        }
        std::vector<std::string> cats;
        Bars units{"units", {}}, tools{"tool runs", {}}, fails{"tool failures", {}};
        for (const auto& [k, r] : sum) {
            cats.push_back(k);
            units.values.push_back(static_cast<double>(r.units));
            tools.values.push_back(static_cast<double>(r.tools));
            fails.values.push_back(static_cast<double>(r.tool_failures));
        }
        out += "<div class=\"charts\">" +
               bar_chart("Units, tool runs and failures per station and shift",
                         "For each station and shift start, the units aligned, the tool runs and the tool failures, "
                         "summed over the period.",
                         cats, {units, tools, fails}, "count in the period", "station and shift start (local time)") +
               "</div>";
    }
    out += to_html(st) + "</section>";

    // Tools and commands.
    out += section("tools-section", "Tools per model",
                   "Passed and failed runs of WRITE EDID, WRITE 2421, READ 2421, KT5 2AB, ALL CLEAR and INIT EEP.");
    if (f.tools.empty()) {
        out += empty_note("No tool ran in this period.");
    } else {
        std::vector<std::string> cats;
        Bars passed{"passed", {}}, failed{"failed", {}};
        for (const ToolRow& r : f.tools) {
            cats.push_back(r.model + " " + r.tool);
            passed.values.push_back(static_cast<double>(r.passed));
            failed.values.push_back(static_cast<double>(r.failed));
        }
        out += "<div class=\"charts\">" +
               bar_chart("Tool runs per model", "Passed and failed runs of each tool for each model.", cats,
                         {passed, failed}, "runs in the period", "model and tool") +
               "</div>" + to_html(tools_table(f));
    }
    out += "<h3>Commands</h3>";
    out += f.commands.empty() ? empty_note("No command was sent in this period.") : to_html(commands_table(f));
    out += "</section>";

    // Every stored value.
    out += section("values-section", "Stored values",
                   "Every stored alignment value per model, screen, mode and item, in the order stored: the control "
                   "chart shows the values, their mean, the control limits at &plusmn; 3 standard deviations of this "
                   "period and the item's maximum, with the marked points in red; the histogram how often each value "
                   "was stored. A series of one store has no limits.");
    if (!f.unholdable.empty())
        out += "<p>Values the item cannot hold (a whole number from 0 to its maximum), left out of the figures:</p>" +
               to_html(unholdable_table(f));
    if (f.series.empty()) {
        out += empty_note("Nothing was stored in this period.");
    } else {
        out += to_html(values_table(f));
        for (const Series& s : f.series)
            out += "<h3>" + escape(series_title(s)) + "</h3><div class=\"charts\">" + control_chart(s) +
                   histogram_chart(s) + "</div>";
    }
    out += "</section>";

    // Time per unit.
    out += section("units-section", "Time per unit",
                   "From the first to the last event of each unit, per station: the box spans the middle half of the "
                   "units, the red stroke is the median, the line runs from the shortest to the longest.");
    if (f.unit_times.empty()) {
        out += empty_note("No unit in this period.");
    } else {
        out += "<div class=\"charts\">" +
               spread_chart("Time per unit", "The spread of the time per unit at each station, in seconds.",
                            f.unit_times, "seconds per unit") +
               "</div>" + to_html(unit_times_table(f));
    }
    out += "</section>";

    // The latest failures.
    out += section("failures-section", "Latest failures",
                   "The newest tool runs that failed (at most " + std::to_string(kLatestFailures) + ").");
    out += f.failures.empty() ? empty_note("No tool failed in this period.") : to_html(failures_table(f));
    out += "</section></body></html>\n";
    return out;
}

}  // namespace report
