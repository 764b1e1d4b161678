// The figures of the line report, computed from the journal's events: per station
// and shift, per model and tool, every stored alignment value as a series with its
// control limits, the time per unit, and the latest failures.
#pragma once
#include <cstdint>
#include <climits>
#include <deque>
#include <set>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

#include "journal/details.h"
#include "journal/event.h"
#include "report/stats.h"

namespace report {

// What the report covers and how it counts.
struct Scope {
    std::string since, until;                 // stored-form times; empty: open
    std::string station;                      // empty: every station
    std::vector<int> shift_starts = {360, 840, 1320};  // minutes after local midnight, ascending
    // The reference period of the control limits (phase I); empty: the limits are
    // the reported period's own. Its events are read only for the limits.
    std::string baseline_since, baseline_until;
    bool utc = false;  // shifts and times in UTC instead of local time
    // Events come from several journals, merged: one may come twice. Without it
    // every event is taken as it comes.
    bool merged = true;
    bool has_baseline() const { return !baseline_since.empty() || !baseline_until.empty(); }
};

// The tools whose verdicts the report counts, in its order.
inline const char* const kTools[] = {"WRITE EDID", "WRITE 2421", "READ 2421", "KT5 2AB", "ALL CLEAR", "INIT EEP"};

// Whether a tool's outcome is a pass (true), a failure (false), or no run at all
// (nothing: INIT EEP answered with a key that sends nothing, or not a tool counted).
std::optional<bool> tool_passed(const std::string& tool, const std::string& outcome);

struct ShiftRow {
    std::string station;
    std::string shift;  // its local start, "2026-12-24 06:00"
    long long units = 0, stores = 0, commands = 0, tools = 0, tool_failures = 0;
    long long abandoned = 0;  // waits for the monitor given up with Esc
};

struct ToolRow {
    std::string model, tool;
    long long passed = 0, failed = 0, abandoned = 0;
    double rate() const { return passed + failed ? static_cast<double>(passed) / static_cast<double>(passed + failed) : 0; }
};

// A station's runs of one tool.
struct StationToolRow {
    std::string station, tool;
    long long passed = 0, failed = 0, abandoned = 0;
};

// An operator's work in one shift of the day, over the period.
struct OperatorRow {
    std::string operator_name;  // "" where the station named none
    std::string shift;          // the shift's start, "06:00"
    long long units = 0, tools = 0, tool_failures = 0, abandoned = 0;
};

struct CommandRow {
    std::string model, command;
    long long sent = 0, refused = 0;  // refused: not acknowledged
    long long abandoned = 0;
};

// One x position of a control chart: a point, or the stretch of points a long
// series is drawn with.
struct Column {
    int64_t time = 0;      // of its first point
    uint32_t count = 0;    // points in it
    uint32_t marked = 0;   // of them, marked by a rule
    unsigned rules = 0;    // the rules that marked them
    uint16_t station = 0;  // of its first point (an index into Series::station_names)
    bool one_station = true;
    float lo = 0, hi = 0;  // values
    float mr_hi = 0;       // the largest moving range
    bool mr_high = false;  // a moving range above its limit
    float marked_lo = 0, marked_hi = 0;  // the marked points' values
};

// A series judged as one: every station's values together, or one station's.
struct Chart {
    int station = -1;  // an index into Series::station_names; -1: every station
    Limits limits;     // the limits the points were judged against
    bool baseline = false;  // those limits are the baseline's
    size_t n = 0;           // points in the reported period
    size_t marked = 0;      // distinct points marked by any rule
    size_t beyond = 0, run = 0, trend = 0;  // points marked by each rule
    double cusum = 0;       // the CUSUM's largest excursion, in sigmas
    double chance = 1;      // the chance of so large a CUSUM on a stable series this long
    double lo = 0, hi = 0;  // the reported values' range
    int64_t first = 0, last = 0;
    size_t per = 1;         // points per column
    std::vector<Column> columns;
    Histogram histogram;
    double share() const { return n ? static_cast<double>(marked) / static_cast<double>(n) : 0; }
};

// One stored alignment value over time.
struct Series {
    std::string model, screen, mode, item;  // mode: "mode 3", "color 1" or "" for a screen without one
    long long max = 0;                      // the item's maximum at its latest store
    std::vector<std::string> station_names;  // of the stations with a value here
    Chart all;                               // every station's values
    std::vector<Chart> stations;             // each station's (where more than one stored)
    bool constant() const { return all.n > 0 && all.lo == all.hi; }
    std::string anchor(int station = -1) const;  // the chart's id on the page
};

// A chart with marked points, in the drift list.
struct DriftRow {
    size_t series;
    int station;  // -1: every station
};

struct UnitTimes {
    std::string station;
    std::vector<double> seconds;  // sorted
};

// A stored value the item cannot hold (the monitor's items hold a whole number from
// 0 to their maximum, one byte): a journal written by hand or damaged. It is named
// on the page and left out of the figures.
struct UnholdableRow {
    std::string time, station, model, screen, mode, item, value;
};

struct FailureRow {
    std::string time, station, unit, model, tool, outcome;
};

struct Figures {
    long long events = 0;  // events in scope
    std::string first, last;  // their first and last time
    bool by_serial = false;   // units are the journal's serial numbers (else sessions with a store)
    bool baseline = false;    // limits from a baseline period
    bool utc = false;
    std::set<long> offsets;   // the zone's offsets from UTC (seconds) over the period's events
    std::vector<ShiftRow> shifts;
    std::vector<ToolRow> tools;
    std::vector<StationToolRow> station_tools;
    std::vector<OperatorRow> operators;
    std::vector<CommandRow> commands;
    std::vector<Series> series;     // by model, screen, mode, item
    std::vector<DriftRow> drift;    // the charts with marked points, the strongest evidence first
    size_t charts = 0;              // charts judged (each series and each station's part)
    double expected_marked = 0;     // of them, how many the rules would mark on stable series
    std::vector<UnholdableRow> unholdable;  // in the order read, at most kUnholdableShown
    size_t unholdable_count = 0;
    std::vector<UnitTimes> unit_times;
    std::vector<FailureRow> failures;  // newest first, at most kLatestFailures
};

inline constexpr size_t kLatestFailures = 50;
inline constexpr size_t kUnholdableShown = 100;
// A control chart draws at most this many columns: a longer series is drawn as
// the range of each stretch.
inline constexpr size_t kColumns = 400;
// The drift list's length on the page: the stations' charts it names are drawn.
inline constexpr size_t kDriftListed = 20;

// Builds the figures event by event. Events come in time order (each journal is
// read so; several are merged so): an event seen twice, from a station's file and
// from the line's server, has the same time, so only the ids of the current
// millisecond are kept to tell it. The stored values wait in a scratch file, not in
// memory, until finish judges them.
class Collector {
public:
    explicit Collector(Scope scope);
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;
    // Takes one event; false when it is outside the scope or seen before.
    bool add(const journal::Event& e);
    Figures finish();
    // Where the scratch file could not be written (the values then stay in memory).
    const std::string& scratch_error() const { return scratch_err_; }

private:
    struct Unit {
        std::string key;  // session or serial
        std::string model;
        int64_t first = 0, last = 0;
        std::string shift, day_shift, operator_name;
        bool counted = false;  // has a store (or a serial)
        bool open = false;
    };
    struct Point {
        int64_t time;
        double value;
        uint16_t station;
        bool baseline;  // in the baseline period
        bool period;    // in the reported period
    };
    struct Raw {
        std::string model, screen, mode, item;
        long long max = 0;
        std::vector<Point> buffer;                       // not yet in the scratch file
        std::vector<std::pair<int64_t, uint32_t>> chunks;  // in the scratch file: offset, points
        size_t points = 0;
    };
    struct Shift {
        std::string dated;  // "2026-12-24 06:00"
        std::string start;  // "06:00"
    };
    const Shift& shift_of(int64_t ms);
    ShiftRow& shift_row(const std::string& station, const std::string& shift);
    void add_store(const journal::Event& e, const std::string& model, int64_t ms, bool baseline, bool period);
    void close_unit(const std::string& station, Unit& u);
    uint16_t station_index(const std::string& station);
    void spill(Raw& r);
    void points_of(Raw& r, std::vector<Point>* out);
    // Judges a series' charts; with draw_station, draws that station's chart only.
    void judge(Raw& r, Series* s, std::vector<Point>& pts, int draw_station);

    Scope scope_;
    Figures f_;
    std::map<std::pair<std::string, std::string>, ShiftRow> shifts_;
    ShiftRow* last_row_ = nullptr;
    std::map<std::pair<std::string, std::string>, ToolRow> tools_;
    std::map<std::pair<std::string, std::string>, StationToolRow> station_tools_;
    std::map<std::pair<std::string, std::string>, OperatorRow> operators_;
    std::map<std::pair<std::string, std::string>, CommandRow> commands_;
    std::unordered_map<std::string, Raw> series_;  // by model, screen, mode and item
    std::unordered_map<std::string, Unit> units_;  // each station's unit under work
    std::map<std::string, std::vector<double>> unit_seconds_;
    std::vector<std::string> station_names_;
    std::unordered_map<std::string, uint16_t> station_index_;
    int64_t shift_minute_ = INT64_MIN;  // the minute shift_ was worked out for
    Shift shift_;
    std::deque<FailureRow> failures_;  // the newest
    std::string seen_time_;                 // the time of the events in seen_
    std::unordered_set<std::string> seen_;  // their stations and ids
    journal::StoreDetail store_;  // the store being read (its room kept from one to the next)
    int scratch_ = -1;            // the scratch file of stored values
    int64_t scratch_size_ = 0;
    std::string scratch_err_;
};

// The model's name from its file name: "DC17.SFD" gives "DC17".
std::string model_name(const std::string& model_file);

// A stored-form time ("2026-12-24T06:30:45.762Z") as milliseconds since the
// epoch; nothing when it is not one.
std::optional<int64_t> epoch_ms(const std::string& time);

}  // namespace report
