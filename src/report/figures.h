// The figures of the line report, computed from the journal's events: per station
// and shift, per model and tool, every stored alignment value as a series with its
// control limits, the time per unit, and the latest failures.
#pragma once
#include <cstdint>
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
};

struct ToolRow {
    std::string model, tool;
    long long passed = 0, failed = 0;
    double rate() const { return passed + failed ? static_cast<double>(passed) / static_cast<double>(passed + failed) : 0; }
};

struct CommandRow {
    std::string model, command;
    long long sent = 0, refused = 0;  // refused: not acknowledged
};

// One stored alignment value over time.
struct Series {
    std::string model, screen, mode, item;  // mode: "mode 3", "color 1" or "" for a screen without one
    long long max = 0;                      // the item's maximum at its latest store
    std::vector<int64_t> times;             // milliseconds since the epoch, oldest first
    std::vector<uint16_t> stations;         // per value, an index into station_names
    std::vector<std::string> station_names;
    std::vector<double> values;
    Limits limits;
    std::vector<unsigned> signals;  // per value (report/stats.h)
    size_t outside = 0, in_runs = 0;
    bool drifting() const { return outside || in_runs; }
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
    std::vector<ShiftRow> shifts;
    std::vector<ToolRow> tools;
    std::vector<CommandRow> commands;
    std::vector<Series> series;     // by model, screen, mode, item
    std::vector<size_t> drift;      // indexes into series, the drifting ones
    std::vector<UnholdableRow> unholdable;  // in the order read
    std::vector<UnitTimes> unit_times;
    std::vector<FailureRow> failures;  // newest first, at most kLatestFailures
};

inline constexpr size_t kLatestFailures = 50;

// Builds the figures event by event (any order of journals; an event seen twice,
// from a station's file and from the line's server, is counted once).
class Collector {
public:
    explicit Collector(Scope scope);
    // Takes one event; false when it is outside the scope.
    bool add(const journal::Event& e);
    Figures finish();

private:
    struct Unit {
        std::string station, model, first, last, shift;
        bool counted = false;  // has a store (or a serial)
    };
    struct Point {
        int64_t time;
        uint16_t station;
        double value;
    };
    struct Raw {
        std::string model, screen, mode, item;
        long long max = 0;
        std::vector<Point> points;
    };
    const std::string& shift_of(int64_t ms);
    ShiftRow& shift_row(const std::string& station, const std::string& shift);
    void add_store(const journal::Event& e, const std::string& model, int64_t ms);
    uint16_t station_index(const std::string& station);

    Scope scope_;
    Figures f_;
    std::map<std::pair<std::string, std::string>, ShiftRow> shifts_;
    std::map<std::pair<std::string, std::string>, ToolRow> tools_;
    std::map<std::pair<std::string, std::string>, CommandRow> commands_;
    std::unordered_map<std::string, Raw> series_;  // by model, screen, mode and item
    std::unordered_map<std::string, Unit> units_;  // by station and session (or serial)
    std::vector<std::string> station_names_;
    std::unordered_map<std::string, uint16_t> station_index_;
    int64_t shift_minute_ = -1;  // the minute shift_text_ was worked out for
    std::string shift_text_;
    std::vector<FailureRow> failures_;
    std::unordered_set<std::string> seen_;  // station and event id
    journal::StoreDetail store_;  // the store being read (its room kept from one to the next)
};

// The model's name from its file name: "DC17.SFD" gives "DC17".
std::string model_name(const std::string& model_file);

// A stored-form time ("2026-12-24T06:30:45.762Z") as milliseconds since the
// epoch; nothing when it is not one.
std::optional<int64_t> epoch_ms(const std::string& time);

}  // namespace report
