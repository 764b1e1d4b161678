// The line report from a scripted journal: its tables, its drift list, an empty
// period, the CSV files against the page, the server as the source, and the page
// itself in a real browser.
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "journal/details.h"
#include "files/atomic_file.h"
#include "journal/pg_store.h"
#include "journal/sqlite_store.h"
#include "report/figures.h"
#include "report/stats.h"
#include "report/page.h"
#include "report/line_journal.h"
#include "support/harness.h"
#include "support/pg.h"

namespace {

using namespace testing_support;

int run(std::vector<std::string> words) { return testing_support::run_cli(std::move(words)); }

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The cells of the page's table with the given id, row by row ("" for a cell that
// is not a number).
std::vector<std::vector<std::string>> table_cells(const std::string& html, const std::string& id) {
    std::vector<std::vector<std::string>> rows;
    const size_t from = html.find("<table id=\"" + id + "\">");
    if (from == std::string::npos) return rows;
    const std::string t = html.substr(from, html.find("</table>", from) - from);
    const std::regex row("<tr>(.*?)</tr>"), cell("<td[^>]*>(.*?)</td>"), tag("<[^>]*>");
    for (auto r = std::sregex_iterator(t.begin(), t.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string inner = (*r)[1];
        std::vector<std::string> cells;
        for (auto c = std::sregex_iterator(inner.begin(), inner.end(), cell); c != std::sregex_iterator(); ++c)
            cells.push_back(std::regex_replace(std::string((*c)[1]), tag, ""));
        if (!cells.empty()) rows.push_back(cells);
    }
    return rows;
}

// The same rows from a CSV file of the report (no field there needs quoting).
std::vector<std::vector<std::string>> csv_cells(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream l(line);
        while (std::getline(l, cell, ',')) cells.push_back(cell);
        if (line.back() == ',') cells.push_back("");
        rows.push_back(cells);
    }
    return rows;
}

class ReportTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        use_utc();
    }
    static void write_journal(const std::string& path, const std::vector<journal::Event>& evs) {
        journal::SqliteStore db;
        std::string err;
        ASSERT_TRUE(platform::said(db.open(path, false), &err)) << err;
        ASSERT_TRUE(platform::said(db.append(evs, false), &err)) << err;
    }
    static report::Figures figures_of(const std::vector<journal::Event>& evs, report::Scope scope = {}) {
        report::Collector c(std::move(scope));
        for (const auto& e : evs) c.add(e);
        return c.finish();
    }
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(ReportTest, TheScriptedLineGivesItsFiguresPerStationShiftModelAndTool) {
    write_journal("st.sqlite", line_day());
    ASSERT_EQ(run({"report", "--journal", "st.sqlite", "-o", "r.html", "--csv", "csv"}), 0);
    const std::string page = slurp("r.html");
    // station, shift, units, stores, commands, tool runs, tool failures, given up
    EXPECT_EQ(table_cells(page, "stations_shifts"), (Rows{{"st01", "2026-12-24 06:00", "1", "1", "0", "1", "0", "0"},
                                                        {"st01", "2026-12-24 14:00", "1", "1", "1", "1", "1", "0"},
                                                        {"st02", "2026-12-24 22:00", "1", "1", "1", "1", "1", "0"}}));
    EXPECT_EQ(table_cells(page, "tools"),
              (Rows{{"DEMO", "READ 2421", "0", "1", "0", "0"}, {"DEMO", "WRITE EDID", "1", "1", "0", "50"}}));
    // Failures per station and tool: failed, then runs.
    EXPECT_EQ(table_cells(page, "station_tools"), (Rows{{"st01", "1", "2", "0", "0", "0"}, {"st02", "0", "0", "1", "1", "0"}}));
    EXPECT_EQ(table_cells(page, "commands"), (Rows{{"DEMO", "DEGAUSS", "2", "1", "0"}}));
    // Failures are red wherever they are counted.
    EXPECT_NE(page.find("<td class=\"n fail\" data-v=\"1\">1</td>"), std::string::npos);
    EXPECT_EQ(table_cells(page, "unit_times"),
              (Rows{{"st01", "2", "120", "210", "282", "300"}, {"st02", "1", "60", "60", "60", "60"}}));
    const Rows failures = table_cells(page, "failures");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0], (std::vector<std::string>{"2026-12-24 23:00:30", "st02", "", "DEMO", "READ 2421", "N.G"}));
    EXPECT_EQ(failures[1][4], "WRITE EDID");
    // H-POSI stored 120, 122, 121: mean 121, sd 1, moving ranges 2 and 1: sigma 1.5 / 1.128.
    const Rows values = table_cells(page, "values");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(values[0].begin(), values[0].begin() + 14),
              (std::vector<std::string>{"DEMO", "FOS ADJUSTMENT", "mode 1", "H-POSI", "3", "121", "1", "1.33", "117.01",
                                        "124.99", "255", "this period", "0", "0"}));
    EXPECT_NE(page.find("Control limits are this period's own"), std::string::npos);
    EXPECT_NE(page.find("The journal names no units: a unit here is a session with at least one store."),
              std::string::npos);
    EXPECT_NE(page.find("No stored value drifts in this period."), std::string::npos);

    // The CSV files hold the page's numbers.
    for (const char* id : {"stations_shifts", "tools", "station_tools", "operators", "commands", "values", "unit_times",
                           "failures"})
        EXPECT_EQ(csv_cells(slurp(std::string("csv/") + id + ".csv")), table_cells(page, id)) << id;
}

TEST_F(ReportTest, UnitsAreTheSerialNumbersWhereTheJournalHasThem) {
    // One session, two monitors: each is a unit, timed from its first event to its
    // last at the station.
    LineScript s;
    s.session("st01", "abab000000000001", "2026-12-24T07:00:00")
        .unit("SN100").at("2026-12-24T07:01:00").store(120, 60)
        .at("2026-12-24T07:03:00").add("tool", "WRITE EDID", "EDID Write OK !!", "{}")
        .unit("SN101").at("2026-12-24T07:04:00").store(121, 61)
        .at("2026-12-24T07:04:30").add("tool", "WRITE EDID", "Error bytes = 2", "{}")
        .unit("").end();
    // SN101 again, at the next station: a unit there too, timed by its own events.
    s.session("st02", "abab000000000002", "2026-12-24T08:59:00")
        .unit("SN101").at("2026-12-24T09:00:00").store(121, 61)
        .at("2026-12-24T09:01:00").add("tool", "READ 2421", "O.K", "{}")
        .unit("").end();
    const auto f = figures_of(s.events);
    EXPECT_TRUE(f.by_serial);
    ASSERT_EQ(f.shifts.size(), 2u);
    EXPECT_EQ(f.shifts[0].units, 2);
    EXPECT_EQ(f.shifts[1].units, 1);
    ASSERT_EQ(f.unit_times.size(), 2u);
    EXPECT_EQ(f.unit_times[0].seconds, (std::vector<double>{30, 120}));
    EXPECT_EQ(f.unit_times[1].seconds, (std::vector<double>{60}));
    ASSERT_EQ(f.failures.size(), 1u);
    EXPECT_EQ(f.failures[0].unit, "SN101");
    EXPECT_NE(report::html_page(f, {}).find("Units are the serial numbers the operators entered."), std::string::npos);
}

TEST_F(ReportTest, PeriodStationAndShiftsNarrowAndRegroupTheFigures) {
    const auto evs = line_day();
    report::Scope morning;
    morning.until = "2026-12-24T14:00:00.000Z";
    const auto m = figures_of(evs, morning);
    ASSERT_EQ(m.shifts.size(), 1u);
    EXPECT_EQ(m.events, 4);

    report::Scope st02;
    st02.station = "st02";
    st02.shift_starts = {0};  // one shift a day, from midnight
    const auto s = figures_of(evs, st02);
    ASSERT_EQ(s.shifts.size(), 2u);
    EXPECT_EQ(s.shifts[0].shift, "2026-12-24 00:00");
    EXPECT_EQ(s.shifts[1].shift, "2026-12-25 00:00");
    EXPECT_EQ(s.shifts[1].units, 0);  // the session without a store

    // The same events from two journals (a station's file and the line's server),
    // merged in time order as the program reads them, count once.
    auto twice = evs;
    twice.insert(twice.end(), evs.begin(), evs.end());
    std::stable_sort(twice.begin(), twice.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    EXPECT_EQ(figures_of(twice).events, static_cast<long long>(evs.size()));
}

TEST_F(ReportTest, ADriftingValueIsListedFirstAndASteadyOneIsNot) {
    LineScript s;
    s.session("st01", "cccc000000000001", "2026-12-20T07:00:00");
    for (int i = 0; i < 40; ++i) {
        char t[32];
        std::snprintf(t, sizeof t, "2026-12-20T08:%02d:00", i);
        // H-POSI steps up for good after 30 stores; V-POSI stays about 60.
        s.at(t).store(i < 30 ? 120 + i % 2 : 128, 60 + i % 2);
    }
    const auto f = figures_of(s.events);
    ASSERT_EQ(f.series.size(), 2u);
    ASSERT_EQ(f.drift.size(), 1u);
    EXPECT_EQ(f.series[f.drift[0].series].item, "H-POSI");
    EXPECT_GT(f.series[f.drift[0].series].all.marked, 0u);
    EXPECT_EQ(f.series[1].all.marked, 0u);

    const std::string page = report::html_page(f, {});
    const Rows drift = table_cells(page, "drift");
    ASSERT_EQ(drift.size(), 1u);
    EXPECT_EQ(drift[0][1], "DEMO / FOS ADJUSTMENT / mode 1 / H-POSI");
    // The row leads to its chart.
    const std::string anchor = f.series[0].anchor();
    EXPECT_NE(page.find("<a href=\"#" + anchor + "\">"), std::string::npos);
    EXPECT_NE(page.find("<figure id=\"" + anchor + "\">"), std::string::npos);
    EXPECT_LT(page.find("id=\"drift\""), page.find("id=\"stations_shifts\""));
    EXPECT_NE(page.find("class=\"pt bad\""), std::string::npos);
}

TEST_F(ReportTest, OneDriftingStationAmongThreeIsFoundAndNamed) {
    // Three stations store the same item in turn; st02 goes from 64 to 70 halfway,
    // the others stay at 64 and 65.
    LineScript s;
    const char* const stations[] = {"st01", "st02", "st03"};
    for (int i = 0; i < 60; ++i) {
        const int st = i % 3, k = i / 3;
        char t[32];
        std::snprintf(t, sizeof t, "2026-12-20T%02d:%02d:00", 8 + i / 60, i % 60);
        s.session(stations[st], "5e55" + std::to_string(1000000000000 + i), t);
        const int v = st == 1 ? (k < 10 ? 64 : 70) + k % 2 : 64 + k % 2;
        s.store(v, 60 + k % 2).end();
    }
    const auto f = figures_of(s.events);
    ASSERT_EQ(f.series.size(), 2u);
    const report::Series& h = f.series[0];
    ASSERT_EQ(h.item, "H-POSI");
    ASSERT_EQ(h.station_names, (std::vector<std::string>{"st01", "st02", "st03"}));
    ASSERT_EQ(h.stations.size(), 3u);
    EXPECT_EQ(h.stations[0].marked, 0u);
    EXPECT_EQ(h.stations[1].n, 20u);
    EXPECT_EQ(h.stations[1].marked, 20u);  // every one of its points
    EXPECT_EQ(h.stations[2].marked, 0u);
    // The drift list names the station, first.
    ASSERT_FALSE(f.drift.empty());
    EXPECT_EQ(f.drift[0].series, 0u);
    EXPECT_EQ(f.drift[0].station, 1);
    for (const report::DriftRow& d : f.drift) EXPECT_TRUE(d.station == 1 || d.station == -1) << d.station;
    const std::string page = report::html_page(f, {});
    const Rows drift = table_cells(page, "drift");
    ASSERT_FALSE(drift.empty());
    EXPECT_EQ(drift[0][2], "st02");
    EXPECT_EQ(drift[0][4], "20");
    EXPECT_EQ(drift[0][5], "100");
    // Its own charts are on the page, linked from the row; the line's chart
    // colours the stations apart and names them.
    EXPECT_NE(page.find("<a href=\"#" + h.anchor(1) + "\">"), std::string::npos);
    EXPECT_NE(page.find("<figure id=\"" + h.anchor(1) + "\">"), std::string::npos);
    EXPECT_NE(page.find(">st03</text>"), std::string::npos);
    // With --station the same: its 20 points all marked.
    report::Scope only;
    only.station = "st02";
    const auto g = figures_of(s.events, only);
    EXPECT_EQ(g.series[0].all.marked, 20u);
}

TEST_F(ReportTest, ABaselineJudgesTheReportedPeriodByItsLimits) {
    // A calm first day; on the second, H-POSI sits 4 steps higher, alternating as
    // calmly: its own limits see nothing, the first day's see a run.
    LineScript s;
    for (int day = 0; day < 2; ++day)
        for (int i = 0; i < 20; ++i) {
            char t[32];
            std::snprintf(t, sizeof t, "2026-12-%02dT08:%02d:00", 20 + day, i);
            s.session("st01", "ba5e" + std::to_string(1000000000000 + day * 100 + i), t);
            s.store((day ? 124 : 120) + i % 2, 60 + i % 2).end();
        }
    write_journal("st.sqlite", s.events);
    ASSERT_EQ(run({"report", "--journal", "st.sqlite", "--since", "2026-12-21", "-o", "own.html"}), 0);
    EXPECT_TRUE(table_cells(slurp("own.html"), "drift").empty());
    EXPECT_NE(slurp("own.html").find("Control limits are this period's own"), std::string::npos);
    ASSERT_EQ(run({"report", "--journal", "st.sqlite", "--since", "2026-12-21", "--baseline",
                   "2026-12-20,2026-12-21", "-o", "base.html"}),
              0);
    const std::string page = slurp("base.html");
    const Rows drift = table_cells(page, "drift");
    ASSERT_EQ(drift.size(), 1u);
    EXPECT_EQ(drift[0][1], "DEMO / FOS ADJUSTMENT / mode 1 / H-POSI");
    EXPECT_EQ(drift[0][4], "20");
    EXPECT_NE(page.find("Control limits from the baseline"), std::string::npos);
    // The period's stores only are counted; the baseline gives the limits.
    EXPECT_EQ(table_cells(page, "values")[0][4], "20");
    EXPECT_EQ(table_cells(page, "values")[0][11], "baseline");
    EXPECT_EQ(run({"report", "--journal", "st.sqlite", "--baseline", "2026-12-21,2026-12-20"}), 2);
}

TEST_F(ReportTest, ShiftsFollowTheLocalCalendarOverBothClockChanges) {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    struct Case {
        const char* utc;
        const char* shift;
    } cases[] = {
        {"2027-03-27T23:30:00", "2027-03-27 22:00"},  // 00:30 CET, the night before the spring change
        {"2027-03-28T22:30:00", "2027-03-28 22:00"},  // 00:30 CEST, the day after it
        {"2027-03-28T04:30:00", "2027-03-28 06:00"},  // 06:30 CEST, the morning of the change
        {"2027-10-30T22:30:00", "2027-10-30 22:00"},  // 00:30 CEST, before the autumn change
        {"2027-10-31T23:30:00", "2027-10-31 22:00"},  // 00:30 CET, the day after it
        {"2027-10-31T05:30:00", "2027-10-31 06:00"},  // 06:30 CET, the morning of the change
    };
    LineScript s;
    for (const Case& c : cases) s.session("st01", std::string("c10c") + c.utc + "0", c.utc);
    std::stable_sort(s.events.begin(), s.events.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    const auto f = figures_of(s.events);
    std::vector<std::string> shifts;
    for (const report::ShiftRow& r : f.shifts) shifts.push_back(r.shift);
    for (const Case& c : cases)
        EXPECT_NE(std::find(shifts.begin(), shifts.end(), c.shift), shifts.end()) << c.utc << " in " << c.shift;
    EXPECT_EQ(shifts.size(), std::size(cases));
    EXPECT_EQ(f.offsets, (std::set<long>{3600, 7200}));
    const std::string page = report::html_page(f, {});
    EXPECT_NE(page.find("UTC+01:00 and UTC+02:00"), std::string::npos);
    // Times carry their offset where the period has two.
    report::Scope utc;
    utc.utc = true;
    const auto u = figures_of(s.events, utc);
    EXPECT_EQ(u.offsets, (std::set<long>{0}));
    EXPECT_EQ(u.shifts.front().shift, "2027-03-27 22:00");
    use_utc();
}

TEST_F(ReportTest, AWaitGivenUpIsCountedBesidePassesAndFailures) {
    // WRITE EDID with no monitor, left with Esc; then a command given up.
    LineScript s;
    s.session("st01", "abad000000000001", "2026-12-24T07:00:00")
        .add("abandoned", "WRITE EDID", "given up with Esc", journal::AbandonedDetail{"tool"}.detail().str())
        .add("tool", "WRITE EDID", "EDID Write OK !!", "{}")
        .add("abandoned", "DEGAUSS", "given up with Esc", journal::AbandonedDetail{"command"}.detail().str())
        .end();
    const auto f = figures_of(s.events);
    ASSERT_EQ(f.shifts.size(), 1u);
    EXPECT_EQ(f.shifts[0].abandoned, 2);
    EXPECT_EQ(f.shifts[0].tools, 1);
    ASSERT_EQ(f.tools.size(), 1u);
    EXPECT_EQ(f.tools[0].passed, 1);
    EXPECT_EQ(f.tools[0].failed, 0);
    EXPECT_EQ(f.tools[0].abandoned, 1);
    ASSERT_EQ(f.commands.size(), 1u);
    EXPECT_EQ(f.commands[0].sent, 0);
    EXPECT_EQ(f.commands[0].abandoned, 1);
    const std::string page = report::html_page(f, {});
    EXPECT_EQ(table_cells(page, "station_tools"), (Rows{{"st01", "0", "1", "1"}}));
    EXPECT_EQ(table_cells(page, "operators"), (Rows{{"(not named)", "06:00", "0", "1", "0", "2"}}));
}

TEST_F(ReportTest, AnEmptyPeriodAndASingleStoreGiveAPageThatSaysSo) {
    write_journal("st.sqlite", line_day());
    ASSERT_EQ(run({"report", "--journal", "st.sqlite", "--since", "2027-01-01", "-o", "empty.html"}), 0);
    const std::string empty = slurp("empty.html");
    EXPECT_NE(empty.find("The journal holds no events in this period: nothing to report."), std::string::npos);
    EXPECT_EQ(empty.find("<svg"), std::string::npos);

    LineScript one;
    one.session("st01", "dddd000000000001", "2026-12-24T07:00:00").store(100, 50).end();
    const std::string page = report::html_page(figures_of(one.events), {});
    for (const char* bad : {"nan", "inf", "NaN"}) EXPECT_EQ(page.find(bad), std::string::npos) << bad;
    const Rows values = table_cells(page, "values");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0][4], "1");
    EXPECT_EQ(values[0][6], "");  // no deviation, no limits from one store
    EXPECT_NE(page.find("<svg"), std::string::npos);
}

TEST_F(ReportTest, StoreDetailsInAnyJsonFormCountAndBrokenOnesAreSkipped) {
    LineScript s;
    s.session("st01", "ffff000000000001", "2026-12-24T07:00:00")
        .add("store", "BALANCE", "stored", R"({"values":[{"item":"R-BAL","value":10,"max":63}]})")
        // Escapes, blanks and members in another order: read all the same.
        .add("store", "BALANCE", "stored", R"({ "values" : [ { "max" : 63, "value" : 12, "item" : "R-BAL" } ] })")
        .add("store", "BALANCE", "stored", R"({"values":[{"item":"R-BAL","value":)")  // cut short
        .add("store", "BALANCE", "stored", "not json");
    const auto f = figures_of(s.events);
    ASSERT_EQ(f.series.size(), 1u);
    EXPECT_EQ(f.series[0].item, "R-BAL");
    EXPECT_EQ(f.series[0].mode, "");
    EXPECT_EQ(f.series[0].all.n, 2u);
    EXPECT_EQ(f.series[0].all.lo, 10);
    EXPECT_EQ(f.series[0].all.hi, 12);
    EXPECT_EQ(f.series[0].max, 63);
    EXPECT_EQ(f.shifts.at(0).stores, 4);
}

TEST_F(ReportTest, AValueNoItemCanHoldIsNamedAndLeftOutOfTheFigures) {
    // Values written into the journal by hand: none is a store the screens made.
    for (const char* bad : {"1e308", "-1e19", "300", "12.5", "-1"}) {
        SCOPED_TRACE(bad);
        LineScript s;
        s.session("st01", "abab000000000001", "2026-12-24T07:00:00").store(100, 50).store(102, 52);
        s.at("2026-12-24T07:05:00")
            .add("store", "FOS ADJUSTMENT", "stored",
                 std::string(R"({"mode":1,"values":[{"item":"H-POSI","value":)") + bad + R"(,"max":255}]})")
            .end();
        const std::string file = std::string("bad") + bad + ".sqlite";
        write_journal(file, s.events);
        ASSERT_EQ(run({"report", "--journal", file, "-o", "bad.html"}), 0);
        const std::string page = slurp("bad.html");
        const Rows named = table_cells(page, "unholdable");
        ASSERT_EQ(named.size(), 1u);
        EXPECT_EQ(named[0][5], "H-POSI");
        EXPECT_EQ(std::stod(named[0][6]), std::stod(bad));
        const auto f = figures_of(s.events);
        ASSERT_EQ(f.series.size(), 2u);
        EXPECT_EQ(f.series[0].item, "H-POSI");
        EXPECT_EQ(f.series[0].all.n, 2u);
        EXPECT_EQ(f.series[0].all.limits.mean, 101);
    }
    // The histogram of any series stays within its bins.
    EXPECT_TRUE(report::histogram({1e308, -1e19}, 40).counts.empty());
    EXPECT_EQ(report::histogram({0, 255}, 40).counts.size(), 37u);
}

TEST_F(ReportTest, APageThatCannotBeWrittenSaysWhyAndAKilledOnesTemporaryIsSwept) {
    write_journal("st.sqlite", line_day());
    for (const int e : {ENOSPC, EIO, EPERM}) {
        platform::fail_file_errno = e;
        testing::internal::CaptureStderr();
        const int code = run({"report", "--journal", "st.sqlite", "-o", "day.html"});
        const std::string err = testing::internal::GetCapturedStderr();
        platform::fail_file_errno = 0;
        EXPECT_EQ(code, 2);
        EXPECT_NE(err.find(std::string("cannot write day.html: ") + std::strerror(e)), std::string::npos) << err;
    }
    // A report killed while it wrote: the next one takes its temporary file away,
    // and no other file.
    for (const char* left : {".day.html.Xy12Zw", ".other.html.Xy12Zw"}) std::ofstream(left) << "<html>";
    ASSERT_EQ(run({"report", "--journal", "st.sqlite", "-o", "day.html"}), 0);
    EXPECT_FALSE(std::filesystem::exists(".day.html.Xy12Zw"));
    EXPECT_TRUE(std::filesystem::exists(".other.html.Xy12Zw"));
    EXPECT_TRUE(std::filesystem::exists("day.html"));
}

TEST_F(ReportTest, BadUsageAndMissingJournalsAreRefused) {
    EXPECT_EQ(run({"report", "--journal", "missing.sqlite"}), 2);
    EXPECT_FALSE(file_exists("iicadj-report.html"));
    EXPECT_EQ(run({"report", "--shift", "14:00,06:00"}), 2);
    EXPECT_EQ(run({"report", "--shift", "6:00"}), 2);
    EXPECT_EQ(run({"report", "--until", "tomorrow"}), 2);
    // Text from the journal is escaped on the page.
    LineScript s;
    s.session("<b>st&1</b>", "eeee000000000001", "2026-12-24T07:00:00").store(1, 2).end();
    const std::string page = report::html_page(figures_of(s.events), {});
    EXPECT_EQ(page.find("<b>st"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;st&amp;1&lt;/b&gt;"), std::string::npos);
}

class ReportServerTest : public ReportTest {};

TEST_F(ReportServerTest, TheLinesServerGivesTheSameFiguresAsTheFile) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_report");
    // With text the server's stream has to escape: tabs, backslashes, line breaks,
    // quotes and bytes outside ASCII.
    auto evs = line_day();
    LineScript odd;
    odd.session("st\\9", "0dd0000000000001", "2026-12-24T16:00:00")
        .add("tool", "WRITE EDID", "Error\tbytes \\ = 3\nagain", "{}")
        .add("store", "FOS ADJUSTMENT", "stored", R"({"mode":2,"values":[{"item":"H\\POSI \"x\"\u00b0","value":9,"max":63}]})")
        .end();
    evs.insert(evs.end(), odd.events.begin(), odd.events.end());
    std::stable_sort(evs.begin(), evs.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    {
        journal::PgStore server(db.uri());
        std::string err;
        ASSERT_TRUE(server.insert(evs, &err)) << err;
    }
    write_journal("st.sqlite", evs);
    ASSERT_EQ(run({"report", "--journal", db.uri(), "-o", "server.html"}), 0);
    ASSERT_EQ(run({"report", "--journal", "st.sqlite", "-o", "file.html"}), 0);
    // Both, the file and the server, hold the same events: counted once.
    ASSERT_EQ(run({"report", "--journal", "st.sqlite", "--journal", db.uri(), "-o", "both.html"}), 0);
    for (const char* id : {"stations_shifts", "tools", "commands", "values", "unit_times", "failures"}) {
        EXPECT_EQ(table_cells(slurp("server.html"), id), table_cells(slurp("file.html"), id)) << id;
        EXPECT_EQ(table_cells(slurp("both.html"), id), table_cells(slurp("file.html"), id)) << id;
    }
}

// The page in headless Chromium: it loads without a console message or a request
// outside the file, and the numbers it shows are those SQL gives for the journal.
TEST_F(ReportTest, ThePageInABrowserShowsWhatSqlCounts) {
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
    write_journal("st.sqlite", line_day());
    ASSERT_EQ(run({"report", "--journal", "st.sqlite", "-o", "r.html"}), 0);
    const std::string url = "file://" + (dir / "r.html").string();
    const std::string shot = std::string(IICADJ_BINARY_DIR) + "/report-screenshot.png";
    const std::string flags =
        "--headless --no-sandbox --disable-gpu --no-first-run --no-default-browser-check --user-data-dir=" +
        (dir / "profile").string() + " --enable-logging=stderr --v=0 ";
    ASSERT_EQ(std::system(("chromium " + flags + "--dump-dom " + url + " >dom.html 2>log.txt").c_str()), 0)
        << slurp("log.txt");
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("chromium " + flags + "--window-size=1100,2400 --screenshot=" + shot + " " + url +
                           " >/dev/null 2>>log.txt")
                              .c_str()),
              0);
    EXPECT_TRUE(std::filesystem::exists(shot)) << slurp("log.txt");
    const std::string log = slurp("log.txt");
    EXPECT_EQ(log.find("CONSOLE"), std::string::npos) << log;
    EXPECT_EQ(log.find("Refused to"), std::string::npos) << log;  // the page's policy blocked a request
    const std::string dom = slurp("dom.html");

    // SQL over the same journal.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2("st.sqlite", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto sql = [&](const std::string& q) {
        std::map<std::string, std::string> out;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr), SQLITE_OK) << q;
        while (st && sqlite3_step(st) == SQLITE_ROW)
            out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        sqlite3_finalize(st);
        return out;
    };
    const auto events = sql("SELECT 'all', count(*) FROM events");
    const auto stores = sql("SELECT station, count(*) FROM events WHERE event = 'store' GROUP BY station");
    const auto failed = sql("SELECT subject, count(*) FROM events WHERE event = 'tool' AND outcome NOT IN "
                            "('EDID Write OK !!', 'O.K', 'nothing sent') GROUP BY subject");
    sqlite3_close(db);

    const std::regex events_span("<span id=\"events\" data-v=\"([0-9]+)\">");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(dom, m, events_span));
    EXPECT_EQ(m[1].str(), events.at("all"));
    std::map<std::string, long long> stores_shown;
    for (const auto& r : table_cells(dom, "stations_shifts")) stores_shown[r[0]] += std::stoll(r[3]);
    ASSERT_EQ(stores_shown.size(), stores.size());
    for (const auto& [station, n] : stores) EXPECT_EQ(std::to_string(stores_shown[station]), n) << station;
    for (const auto& r : table_cells(dom, "tools")) EXPECT_EQ(r[3], failed.count(r[1]) ? failed.at(r[1]) : "0") << r[1];
}

}  // namespace

namespace {

// A line whose names are long (a station named as some sites name them, a long
// journal path), with drift and failures, so that every table has rows to lay out.
std::vector<journal::Event> wide_line() {
    LineScript s;
    const std::string long_station = "assembly-hall-7-line-3-alignment-station-west-04";
    for (int i = 0; i < 40; ++i) {
        char t[32];
        std::snprintf(t, sizeof t, "2026-12-24T%02d:%02d:00", 7 + i / 30, (i * 2) % 60);
        s.session(i % 2 ? "st01" : long_station, "w1de" + std::to_string(1000000000000 + i), t);
        s.store(i < 20 ? 120 + i % 2 : 128 + i % 2, 60 + i % 2)
            .add("tool", "WRITE EDID", i % 5 ? "EDID Write OK !!" : "Error bytes = 3", "{}")
            .add("abandoned", "READ 2421", "given up with Esc", journal::AbandonedDetail{"tool"}.detail().str())
            .end();
    }
    return s.events;
}

}  // namespace

// The page's layout in headless Chromium: on A4 (the print rules at the sheet's
// width) no table is wider than the sheet; at 1280 px the drift list needs no
// sideways scrolling; at 390 px no title, caption or line of the header runs out
// of its box. A page of the wrapper's own measures each in a frame and writes what
// it found, which Chromium's DOM dump hands back; the PDF and the screenshots are
// made too.
TEST_F(ReportTest, ThePagePrintsOnA4AndFitsWideAndNarrowScreens) {
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
    const std::string long_dir = "journals-of-the-assembly-hall-seven-line-three-kept-for-the-quality-engineer";
    std::filesystem::create_directories(long_dir);
    write_journal(long_dir + "/st.sqlite", wide_line());
    ASSERT_EQ(run({"report", "--journal", long_dir + "/st.sqlite", "-o", "r.html"}), 0);
    std::string page = slurp("r.html");
    ASSERT_FALSE(table_cells(page, "drift").empty());
    // The print rules, for every medium: the page as it prints, at the sheet's width.
    const size_t at = page.find("@media print {");
    ASSERT_NE(at, std::string::npos);
    std::string print = page;
    print.replace(at, 14, "@media all {");
    {
        std::ofstream("print.html") << print;
    }
    std::ofstream("check.html") << R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<iframe id="wide" src="r.html" style="width:1280px;height:800px;border:0"></iframe>
<iframe id="phone" src="r.html" style="width:390px;height:800px;border:0"></iframe>
<iframe id="a4" src="print.html" style="width:703px;height:800px;border:0"></iframe>
<pre id="out">not measured</pre>
<script>
function over(el) { return el.scrollWidth > el.clientWidth + 1; }
function check() {
  const out = [];
  const wide = document.getElementById('wide').contentDocument;
  const phone = document.getElementById('phone').contentDocument;
  const a4 = document.getElementById('a4').contentDocument;
  const drift = wide.getElementById('drift');
  if (!drift) out.push('wide: no drift list');
  else if (over(drift.parentElement) || drift.getBoundingClientRect().right > wide.documentElement.clientWidth)
    out.push('wide: the drift list scrolls sideways');
  if (over(wide.documentElement)) out.push('wide: the page scrolls sideways');
  for (const el of phone.querySelectorAll('figcaption, h1, h2, h3, p.meta, p.constant'))
    if (over(el) || el.getBoundingClientRect().right > phone.documentElement.clientWidth + 1)
      out.push('phone: runs out: ' + el.textContent.slice(0, 60));
  if (over(phone.documentElement)) out.push('phone: the page scrolls sideways');
  let tables = 0;
  for (const t of a4.querySelectorAll('table')) {
    ++tables;
    const box = t.parentElement.getBoundingClientRect();
    for (const cell of t.querySelectorAll('th'))
      if (cell.getBoundingClientRect().right > box.right + 1 || over(cell))
        out.push('a4: ' + t.id + ' cuts its column ' + cell.textContent);
    if (t.getBoundingClientRect().right > a4.documentElement.clientWidth + 1) out.push('a4: ' + t.id + ' is wider than the sheet');
  }
  out.push('tables ' + tables);
  document.getElementById('out').textContent = out.join('\n');
}
window.addEventListener('load', check);
</script></body></html>
)HTML";
    const std::string flags =
        "--headless --no-sandbox --disable-gpu --no-first-run --no-default-browser-check --allow-file-access-from-files "
        "--user-data-dir=" + (dir / "profile").string() + " ";
    const std::string base = "file://" + dir.string() + "/";
    ASSERT_EQ(std::system(("chromium " + flags + "--virtual-time-budget=10000 --dump-dom " + base +
                           "check.html >check-dom.html 2>log.txt")
                              .c_str()),
              0)
        << slurp("log.txt");
    const std::string dom = slurp("check-dom.html");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(dom, m, std::regex("<pre id=\"out\">([^<]*)</pre>"))) << dom.substr(0, 400);
    const std::string found = m[1];
    EXPECT_NE(found.find("tables "), std::string::npos) << found;
    EXPECT_EQ(found.find("tables 0"), std::string::npos) << found;
    for (const char* where : {"wide:", "phone:", "a4:"}) EXPECT_EQ(found.find(where), std::string::npos) << found;

    // The PDF on A4, and the screenshots at both widths, for a person to look at.
    const std::string out = std::string(IICADJ_BINARY_DIR) + "/report";
    EXPECT_EQ(std::system(("chromium " + flags + "--no-pdf-header-footer --print-to-pdf=" + out + ".pdf " + base +
                           "r.html >/dev/null 2>>log.txt")
                              .c_str()),
              0);
    const std::string pdf = slurp(out + ".pdf");
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u) << slurp("log.txt");
    EXPECT_TRUE(std::regex_search(pdf, std::regex("/MediaBox \\[0 0 59[0-9.]+ 84[0-9.]+\\]"))) << "not A4";
    for (const int width : {1280, 390})
        EXPECT_EQ(std::system(("chromium " + flags + "--window-size=" + std::to_string(width) + ",2000 --screenshot=" +
                               out + "-" + std::to_string(width) + ".png " + base + "r.html >/dev/null 2>>log.txt")
                                  .c_str()),
                  0);
}
