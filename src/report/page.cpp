// The line report's page and its CSV files, both made from the same rows so that
// they always show the same numbers.
#include "report/page.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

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
    std::vector<size_t> fail_cols = {};   // columns of failures: red where not 0
    std::vector<std::string> links = {};  // per row: where the link_col cell leads
    size_t link_col = SIZE_MAX;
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
    for (size_t ri = 0; ri < t.rows.size(); ++ri) {
        const auto& r = t.rows[ri];
        out += "<tr>";
        for (size_t i = 0; i < r.size(); ++i) {
            const bool failed = std::find(t.fail_cols.begin(), t.fail_cols.end(), i) != t.fail_cols.end() &&
                                !r[i].empty() && r[i] != "0";
            std::string cls = std::string(t.numeric[i] ? "n" : "") + (failed ? (t.numeric[i] ? " fail" : "fail") : "");
            std::string cell = escape(r[i]);
            if (i == t.link_col && ri < t.links.size()) cell = "<a href=\"" + escape(t.links[ri]) + "\">" + cell + "</a>";
            out += "<td" + (cls.empty() ? std::string() : " class=\"" + cls + "\"") +
                   (t.numeric[i] ? " data-v=\"" + escape(r[i]) + "\"" : std::string()) + ">" + cell + "</td>";
        }
        out += "</tr>";
    }
    return out + "</tbody></table></div>";
}

std::string n(long long v) { return std::to_string(v); }
std::string n(size_t v) { return std::to_string(v); }

// A stored-form time in the page's zone.
std::string page_time(const Figures& f, const std::string& iso, bool seconds = true) {
    const auto ms = epoch_ms(iso);
    return ms ? shown_time(*ms, f.utc, seconds, f.offsets.size() > 1) : iso;
}

Table shifts_table(const Figures& f) {
    Table t{"stations_shifts",
            {"station", "shift", f.by_serial ? "units" : "units (sessions with a store)", "stores", "commands",
             "tool runs", "tool failures", "given up"},
            {},
            {false, false, true, true, true, true, true, true}};
    for (const ShiftRow& r : f.shifts)
        t.rows.push_back({r.station, r.shift, n(r.units), n(r.stores), n(r.commands), n(r.tools), n(r.tool_failures),
                          n(r.abandoned)});
    t.fail_cols = {6};
    return t;
}

Table tools_table(const Figures& f) {
    Table t{"tools", {"model", "tool", "passed", "failed", "given up", "pass rate %"}, {}, {false, false, true, true, true, true}};
    for (const ToolRow& r : f.tools)
        t.rows.push_back({r.model, r.tool, n(r.passed), n(r.failed), n(r.abandoned), shown_number(100 * r.rate())});
    t.fail_cols = {3};
    return t;
}

// Failures per station (rows) and tool (columns), with the runs given up.
Table station_tools_table(const Figures& f) {
    std::vector<std::string> tools, stations;
    std::map<std::pair<std::string, std::string>, const StationToolRow*> cell;
    for (const StationToolRow& r : f.station_tools) {
        if (std::find(tools.begin(), tools.end(), r.tool) == tools.end()) tools.push_back(r.tool);
        if (std::find(stations.begin(), stations.end(), r.station) == stations.end()) stations.push_back(r.station);
        cell[{r.station, r.tool}] = &r;
    }
    std::vector<std::string> ordered;
    for (const char* k : kTools)
        if (std::find(tools.begin(), tools.end(), k) != tools.end()) ordered.push_back(k);
    Table t{"station_tools", {"station"}, {}, {false}};
    for (const std::string& tool : ordered) {
        t.heads.push_back(tool + " failed");
        t.heads.push_back(tool + " runs");
        t.numeric.push_back(true);
        t.numeric.push_back(true);
        t.fail_cols.push_back(t.heads.size() - 2);
    }
    t.heads.push_back("given up");
    t.numeric.push_back(true);
    for (const std::string& st : stations) {
        std::vector<std::string> row = {st};
        long long given_up = 0;
        for (const std::string& tool : ordered) {
            const auto it = cell.find({st, tool});
            const StationToolRow* r = it == cell.end() ? nullptr : it->second;
            row.push_back(n(r ? r->failed : 0LL));
            row.push_back(n(r ? r->passed + r->failed : 0LL));
            if (r) given_up += r->abandoned;
        }
        row.push_back(n(given_up));
        t.rows.push_back(row);
    }
    return t;
}

Table operators_table(const Figures& f) {
    Table t{"operators", {"operator", "shift", "units", "tool runs", "tool failures", "given up"}, {},
            {false, false, true, true, true, true}};
    for (const OperatorRow& r : f.operators)
        t.rows.push_back({r.operator_name.empty() ? "(not named)" : r.operator_name, r.shift, n(r.units), n(r.tools),
                          n(r.tool_failures), n(r.abandoned)});
    t.fail_cols = {4};
    return t;
}

Table commands_table(const Figures& f) {
    Table t{"commands", {"model", "command", "sent", "not acknowledged", "given up"}, {}, {false, false, true, true, true}};
    for (const CommandRow& r : f.commands)
        t.rows.push_back({r.model, r.command, n(r.sent), n(r.refused), n(r.abandoned)});
    t.fail_cols = {3};
    return t;
}

std::string percent(double share) { return shown_number(std::round(1000 * share) / 10); }

// A chance as the page says it: "1 in 3", "< 1 in 1000000".
std::string chance_text(double p) {
    if (p >= 0.5) return shown_number(std::round(100 * p)) + " %";
    if (p < 1e-6) return "< 1 in 1000000";
    return "1 in " + n(static_cast<long long>(std::llround(1 / p)));
}

Table values_table(const Figures& f) {
    Table t{"values",
            {"model", "screen", "mode", "item", "stores", "mean", "sd", "sigma (MR)", "lower limit", "upper limit",
             "maximum", "limits from", "marked", "marked %", "beyond 3 sigma", "runs of 8", "trends of 6", "CUSUM sigma"},
            {},
            {false, false, false, false, true, true, true, true, true, true, true, false, true, true, true, true, true, true}};
    for (const Series& s : f.series) {
        const Chart& c = s.all;
        const Limits& l = c.limits;
        const bool lim = l.has_limits();
        t.rows.push_back({s.model, s.screen, s.mode, s.item, n(c.n), shown_number(l.mean), lim ? shown_number(l.sd) : "",
                          lim ? shown_number(l.sigma) : "", lim ? shown_number(l.lcl) : "", lim ? shown_number(l.ucl) : "",
                          n(s.max), c.baseline ? "baseline" : "this period", n(c.marked), percent(c.share()), n(c.beyond),
                          n(c.run), n(c.trend), shown_number(c.cusum)});
    }
    return t;
}

const Chart& chart_of(const Figures& f, const DriftRow& d) {
    const Series& s = f.series[d.series];
    for (const Chart& c : s.stations)
        if (c.station == d.station) return c;
    return s.all;
}

std::string station_of(const Figures& f, const DriftRow& d) {
    return d.station < 0 ? "all stations" : f.series[d.series].station_names[static_cast<size_t>(d.station)];
}

std::string series_title(const Series& s) {
    return s.model + " / " + s.screen + (s.mode.empty() ? "" : " / " + s.mode) + " / " + s.item;
}

// The drift list: the charts with marked points, the strongest evidence first.
Table drift_table(const Figures& f, size_t listed) {
    Table t{"drift", {"rank", "stored value", "station", "stores", "marked", "marked %", "rules", "CUSUM sigma",
                      "chance on a stable series"},
            {},
            {true, false, false, true, true, true, false, true, true}};
    for (size_t i = 0; i < std::min(listed, f.drift.size()); ++i) {
        const DriftRow& d = f.drift[i];
        const Chart& c = chart_of(f, d);
        std::string rules;
        for (const auto& [count, word] : {std::pair{c.beyond, "beyond"}, {c.run, "run"}, {c.trend, "trend"}})
            if (count) rules += (rules.empty() ? "" : ", ") + std::string(word) + " " + n(count);
        t.rows.push_back({n(i + 1), series_title(f.series[d.series]), station_of(f, d), n(c.n), n(c.marked),
                          percent(c.share()), rules, shown_number(c.cusum), chance_text(c.chance)});
        t.links.push_back("#" + f.series[d.series].anchor(d.station == -1 || f.series[d.series].stations.empty() ? -1 : d.station));
    }
    t.link_col = 1;
    return t;
}

Table unit_times_table(const Figures& f) {
    Table t{"unit_times",
            {"station", "units", "shortest s", "median s", "90 % within s", "longest s"},
            {},
            {false, true, true, true, true, true}};
    for (const UnitTimes& u : f.unit_times) {
        const auto& s = u.seconds;
        t.rows.push_back({u.station, n(s.size()), shown_number(s.front()), shown_number(quantile(s, 0.5)),
                          shown_number(quantile(s, 0.9)), shown_number(s.back())});
    }
    return t;
}

Table unholdable_table(const Figures& f) {
    Table t{"unholdable", {"time", "station", "model", "screen", "mode", "item", "value"}, {}, std::vector<bool>(7, false)};
    for (const UnholdableRow& u : f.unholdable)
        t.rows.push_back({page_time(f, u.time), u.station, u.model, u.screen, u.mode, u.item, u.value});
    return t;
}

Table failures_table(const Figures& f) {
    Table t{"failures", {"time", "station", "unit", "model", "tool", "outcome"}, {}, std::vector<bool>(6, false)};
    for (const FailureRow& r : f.failures)
        t.rows.push_back({page_time(f, r.time), r.station, r.unit, r.model, r.tool, r.outcome});
    t.fail_cols = {5};
    return t;
}

const char* const kStyle = R"CSS(
:root { color-scheme: light; }
body { font: 14px/1.4 system-ui, sans-serif; color: #1b1b1b; margin: 0 auto; padding: 12px; max-width: 1240px; }
h1 { font-size: 22px; margin: 4px 0; } h2 { font-size: 18px; margin: 28px 0 8px; border-bottom: 2px solid #1f5fa8; }
h3 { font-size: 15px; margin: 18px 0 6px; overflow-wrap: anywhere; }
.meta { color: #444; margin: 2px 0; overflow-wrap: anywhere; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; margin: 6px 0; font-variant-numeric: tabular-nums; }
th, td { border: 1px solid #c8c8c8; padding: 3px 6px; text-align: left; vertical-align: top; overflow-wrap: break-word; }
td.n, th.n { text-align: right; white-space: nowrap; }
th { background: #eef2f7; }
td.fail, .fail { color: #c62828; font-weight: 600; }
.empty { color: #555; font-style: italic; }
.drift { background: #fff4e5; border-left: 4px solid #d9480f; padding: 6px 10px; }
.drift table { width: 100%; }
.rules { margin: 4px 0 8px 18px; padding: 0; }
.constant { margin: 2px 0; }
.charts { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(380px, 100%), 1fr)); gap: 10px; }
figure { margin: 0; min-width: 0; } figcaption { font-size: 13px; font-weight: 600; text-align: center; overflow-wrap: anywhere; }
svg.chart { width: 100%; height: auto; background: #fff; }
svg .ax { font-size: 11px; fill: #333; }
svg .tag { font-size: 10px; fill: #444; paint-order: stroke; stroke: #fff; stroke-width: 3px; stroke-linejoin: round; }
svg .grid { stroke: #e4e4e4; } svg .axis { stroke: #333; }
svg .mean { stroke: #1f5fa8; stroke-width: 1.5; } svg .limit { stroke: #d9480f; stroke-dasharray: 5 3; }
svg .max { stroke: #777; stroke-dasharray: 2 3; } svg .trace { fill: none; stroke: #9bb3d1; }
svg .s0 { stroke: #1f5fa8; } svg .s1 { stroke: #e08a00; } svg .s2 { stroke: #3b8f3b; } svg .s3 { stroke: #8e44ad; }
svg .s4 { stroke: #7f7f7f; } svg .s5 { stroke: #17a2b8; } svg .sx { stroke: #555; } svg .band.bad { stroke: #c62828; stroke-width: 2; }
svg .mrhigh { stroke: #c62828; stroke-width: 5; stroke-linecap: round; fill: none; }
svg .pt { fill: #1f5fa8; } svg .pt.bad { fill: #c62828; stroke: #fff; stroke-width: 0.5; } svg .band { stroke: #1f5fa8; stroke-width: 1.2; }
svg .hbar { fill: #3b8f3b; } svg .box { fill: #cfe0f3; stroke: #1f5fa8; } svg .whisker { stroke: #1f5fa8; }
svg .median { stroke: #d9480f; stroke-width: 2; }
@media (max-width: 600px) {
  /* A chart shrinks to the phone's width: its type grows to stay readable. */
  body { padding: 6px; }
  svg .ax { font-size: 15px; } svg .tag { font-size: 13px; }
  th, td { padding: 2px 4px; }
}
@media print {
  @page { size: A4; margin: 12mm; }
  body { max-width: none; padding: 0; font-size: 8pt; }
  /* Every column on the sheet: tables take its width and wrap their cells. */
  .scroll { overflow: visible; }
  table { width: 100%; table-layout: fixed; }
  th, td { padding: 1px 3px; white-space: normal; overflow-wrap: anywhere; }
  td.n, th.n { white-space: normal; }
  h2 { break-after: avoid; } figure, svg.chart, tr { break-inside: avoid; }
  .charts { grid-template-columns: 1fr 1fr; }
}
)CSS";

std::string section(const std::string& id, const std::string& title, const std::string& intro) {
    return "<section id=\"" + id + "\"><h2>" + escape(title) + "</h2><p>" + intro + "</p>";
}

std::string empty_note(const std::string& what) { return "<p class=\"empty\">" + escape(what) + "</p>"; }

}  // namespace

std::string shown_number(double v) {
    if (std::fabs(v - std::round(v)) < 1e-9) return std::to_string(static_cast<long long>(std::llround(v)));
    char b[40];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

std::vector<std::pair<std::string, std::string>> csv_files(const Figures& f) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Table& t : {shifts_table(f), tools_table(f), station_tools_table(f), operators_table(f), commands_table(f),
                           values_table(f), unit_times_table(f), failures_table(f)})
        out.emplace_back(t.id + ".csv", to_csv(t));
    return out;
}

std::string html_page(const Figures& f, const Meta& m) {
    // Room for the whole page at once, so that it is never copied as it grows: a
    // long period's page runs to megabytes, and the room not written to costs no
    // memory.
    std::string out;
    out.reserve((1u << 20) + (f.series.size() + kDriftListed) * (256u << 10));
    out +=
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
        "<title>iicadj line report</title><style>";
    out += kStyle;
    out += "</style></head><body><header><h1>iicadj line report</h1>";
    std::string sources;
    for (size_t i = 0; i < m.sources.size(); ++i) sources += (i ? ", " : "") + m.sources[i];
    out += "<p class=\"meta\">Made " + escape(m.generated) + " from " +
           escape(m.sources.empty() ? std::string("no journal") : sources) + ".</p>";
    // One zone on the whole page, named with the offsets its period covers.
    std::string zone = f.utc ? "UTC" : "local time" + (m.zone.empty() ? std::string() : " (" + m.zone + ")");
    if (!f.utc && !f.offsets.empty()) {
        std::string offs;
        for (const long o : f.offsets) {
            char b[48];
            std::snprintf(b, sizeof b, "UTC%c%02ld:%02ld", o < 0 ? '-' : '+', std::labs(o) / 3600, std::labs(o) % 3600 / 60);
            offs += (offs.empty() ? "" : " and ") + std::string(b);
        }
        zone += ", " + offs + (f.offsets.size() > 1 ? " (the clock changed in this period; times show their offset)" : "");
    }
    out += "<p class=\"meta\" id=\"zone\">Times on this page: " + escape(zone) + ".</p>";
    out += "<p class=\"meta\">Period: " + escape(m.since.empty() ? "from the first event" : "from " + page_time(f, m.since, false)) +
           " " + escape(m.until.empty() ? "to the last event" : "until (before) " + page_time(f, m.until, false)) +
           (m.station.empty() ? "" : "; station " + escape(m.station)) +
           (m.model.empty() ? "" : "; model " + escape(m.model)) + ". Events: <span id=\"events\" data-v=\"" +
           n(f.events) + "\">" + n(f.events) + "</span>" +
           (f.events ? " from " + escape(page_time(f, f.first)) + " to " + escape(page_time(f, f.last)) : "") + ".</p>";
    out += "<p class=\"meta\">Shifts begin at " + escape(m.shifts) + "; an event belongs to the shift it falls in, a " +
           "unit to the shift of its first event; a time before the first shift of its day belongs to the last shift "
           "of the calendar day before.</p>";
    out += "<p class=\"meta\" id=\"limits-from\">" +
           (f.baseline ? "Control limits from the baseline " + escape(m.baseline) +
                             " (where a chart has at least two stores there; otherwise its own)."
                       : std::string("Control limits are this period's own (no baseline given).")) +
           "</p></header>";

    if (f.events == 0) {
        out += empty_note("The journal holds no events in this period: nothing to report.");
        return out + "</body></html>\n";
    }

    // What to look at first: the values that drift.
    out += section("drift-list", "Drift to look at",
                   "Each stored value is charted for every station together and for each station alone, as an "
                   "individuals and moving-range chart: the centre line is the mean, sigma the average moving range "
                   "/ 1.128, the limits are 3 sigma either side.");
    out += "<p>A point is marked by these rules (on a stable series, independent normal values about a fixed centre, "
           "each marks a point now and then by chance):</p><ul class=\"rules\">"
           "<li><b>beyond</b>: one point beyond 3 sigma (by chance 0.27 % of points, one in 370);</li>"
           "<li><b>run</b>: 8 points in a row on one side of the centre line (by chance once in about 256 "
           "points);</li>"
           "<li><b>trend</b>: 6 points in a row steadily rising or falling (by chance once in about 420 "
           "points).</li></ul>";
    const long long charts = static_cast<long long>(f.charts);
    out += "<p id=\"by-chance\">Of the <span data-v=\"" + n(charts) + "\">" + n(charts) +
           "</span> charts of this period, stable series of the same lengths would have about <span id=\"expected\" "
           "data-v=\"" + shown_number(std::round(f.expected_marked * 10) / 10) + "\">" +
           shown_number(std::round(f.expected_marked * 10) / 10) + "</span> with a marked point by chance; <span "
           "id=\"drifting\" data-v=\"" + n(f.drift.size()) + "\">" + n(f.drift.size()) +
           "</span> have one. The list is ranked by the evidence of a lasting shift: the largest excursion of a "
           "two-sided CUSUM (k = 0.5 sigma), and the chance that a stable series as long would reach it (a CUSUM "
           "of 5 sigma comes by chance once in about 465 points).</p>";
    std::set<std::pair<size_t, int>> listed;  // the drift list's rows: series and station
    for (size_t i = 0; i < std::min(kDriftListed, f.drift.size()); ++i) listed.insert({f.drift[i].series, f.drift[i].station});
    if (f.drift.empty()) {
        out += empty_note("No stored value drifts in this period.");
    } else {
        out += "<div class=\"drift\"><p>" +
               (f.drift.size() > kDriftListed ? "The " + n(kDriftListed) + " strongest of " + n(f.drift.size()) + ":"
                                         : std::string("Marked charts:")) +
               "</p>" + to_html(drift_table(f, kDriftListed)) + "</div>";
    }
    out += "</section>";

    // Stations and shifts.
    const Table st = shifts_table(f);
    out += section("stations", "Stations and shifts",
                   std::string("What each station did in each shift. ") +
                       (f.by_serial ? "Units are the serial numbers the operators entered."
                                    : "The journal names no units: a unit here is a session with at least one store.") +
                       " Given up: waits for the monitor the operator left with Esc (a store, command or tool that "
                       "never reached it). The chart adds up each station's shifts by the hour they begin.");
    {
        std::map<std::string, ShiftRow> sum;  // station and shift start
        for (const ShiftRow& r : f.shifts) {
            ShiftRow& s = sum[r.station + " " + r.shift.substr(r.shift.size() > 5 ? r.shift.size() - 5 : 0)];
            s.units += r.units;
            s.tools += r.tools;
            s.tool_failures += r.tool_failures;
            s.abandoned += r.abandoned;
        }
        std::vector<std::string> cats;
        Bars units{"units", {}}, tools{"tool runs", {}}, fails{"tool failures", {}, kFailureColour},
            given{"given up", {}, "#7f7f7f"};
        for (const auto& [k, r] : sum) {
            cats.push_back(k);
            units.values.push_back(static_cast<double>(r.units));
            tools.values.push_back(static_cast<double>(r.tools));
            fails.values.push_back(static_cast<double>(r.tool_failures));
            given.values.push_back(static_cast<double>(r.abandoned));
        }
        out += "<div class=\"charts\">" +
               bar_chart("Units, tool runs, failures and waits given up per station and shift",
                         "For each station and shift start, the units aligned, the tool runs, the tool failures and "
                         "the waits given up, summed over the period.",
                         cats, {units, tools, fails, given}, "count in the period", "station and shift start") +
               "</div>";
    }
    out += to_html(st);
    out += "<h3>Operators</h3><p>Per operator and shift of the day, over the period.</p>" + to_html(operators_table(f));
    out += "</section>";

    // Tools and commands.
    out += section("tools-section", "Tools",
                   "Passed and failed runs of WRITE EDID, WRITE 2421, READ 2421, KT5 2AB, ALL CLEAR and INIT EEP, "
                   "and the runs given up with Esc while the tool waited for the monitor.");
    if (f.tools.empty()) {
        out += empty_note("No tool ran in this period.");
    } else {
        std::vector<std::string> cats;
        Bars passed{"passed", {}}, failed{"failed", {}, kFailureColour}, given{"given up", {}, "#7f7f7f"};
        for (const ToolRow& r : f.tools) {
            cats.push_back(r.model + " " + r.tool);
            passed.values.push_back(static_cast<double>(r.passed));
            failed.values.push_back(static_cast<double>(r.failed));
            given.values.push_back(static_cast<double>(r.abandoned));
        }
        out += "<h3>Failures per station and tool</h3>" + to_html(station_tools_table(f));
        out += "<h3>Per model</h3><div class=\"charts\">" +
               bar_chart("Tool runs per model", "Passed, failed and given-up runs of each tool for each model.", cats,
                         {passed, failed, given}, "runs in the period", "model and tool") +
               "</div>" + to_html(tools_table(f));
    }
    out += "<h3>Commands</h3>";
    out += f.commands.empty() ? empty_note("No command was sent in this period.") : to_html(commands_table(f));
    out += "</section>";

    // Every stored value.
    out += section("values-section", "Stored values",
                   "Every stored alignment value per model, screen, mode and item, in the order stored: the "
                   "individuals chart (each station in its own colour, marked points in red, each point's rules in "
                   "its tooltip), the moving-range chart beside it, and how often each value was stored. A value "
                   "that never changed gets one line. Where a station's points are marked on its own, its charts "
                   "follow.");
    if (f.unholdable_count)
        out += "<p>" + n(f.unholdable_count) +
               " values the item cannot hold (a whole number from 0 to its maximum) are left out of the figures" +
               (f.unholdable_count > f.unholdable.size() ? "; the first " + n(f.unholdable.size()) + ":" : ":") +
               "</p>" + to_html(unholdable_table(f));
    if (f.series.empty()) {
        out += empty_note("Nothing was stored in this period.");
    } else {
        out += to_html(values_table(f));
        for (size_t i = 0; i < f.series.size(); ++i) {
            const Series& s = f.series[i];
            if (s.constant()) {
                out += "<p class=\"constant\" id=\"" + escape(s.anchor()) + "\"><b>" + escape(series_title(s)) +
                       "</b>: " + shown_number(s.all.lo) + " in all " + n(s.all.n) + " stores.</p>";
                continue;
            }
            out += "<h3>" + escape(series_title(s)) + "</h3><div class=\"charts\">" + control_chart(s, s.all, f.utc) +
                   moving_range_chart(s, s.all) + histogram_chart(s) + "</div>";
            // A station's own charts where its row is in the drift list.
            for (const Chart& c : s.stations)
                if (listed.count({i, c.station}))
                    out += "<div class=\"charts\">" + control_chart(s, c, f.utc) + moving_range_chart(s, c) + "</div>";
        }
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
