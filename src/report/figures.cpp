// The line report's figures: the journal's events counted per station and shift,
// per model and tool, and every stored value gathered into its series.
#include "report/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <tuple>

#include "journal/details.h"

namespace report {

namespace {

// The unit an event belongs to: its serial number where the journal has one.
const std::string& unit_serial(const journal::Event& e) { return e.unit; }

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::optional<bool> tool_passed(const std::string& tool, const std::string& outcome) {
    if (tool == "WRITE EDID") return outcome == "EDID Write OK !!";
    if (tool == "WRITE 2421") return outcome == "chksum = 00";  // a right read-back sums to 00
    if (tool == "READ 2421") return outcome == "O.K";
    if (tool == "KT5 2AB") return outcome == "Manufacture ID Write OK !!";
    if (tool == "ALL CLEAR") return outcome == "All data in EEPROM are erased !!!!";
    if (tool == "INIT EEP") {
        if (outcome == "nothing sent") return std::nullopt;
        return outcome == "all blocks written" || (starts_with(outcome, "block ") && outcome.size() > 8 &&
                                                   outcome.compare(outcome.size() - 8, 8, " written") == 0);
    }
    return std::nullopt;
}

std::string model_name(const std::string& model_file) {
    const size_t dot = model_file.rfind('.');
    return dot == std::string::npos ? model_file : model_file.substr(0, dot);
}

std::optional<int64_t> epoch_ms(const std::string& time) {
    // "YYYY-MM-DDTHH:MM:SS[.mmm]...", also with a blank for the T.
    const char* p = time.c_str();
    auto digits = [&](size_t at, size_t n, int* out) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (i >= time.size() || p[i] < '0' || p[i] > '9') return false;
            v = v * 10 + (p[i] - '0');
        }
        *out = v;
        return true;
    };
    int y, mo, d, h, mi, s, ms = 0;
    if (time.size() < 19 || p[4] != '-' || p[7] != '-' || (p[10] != 'T' && p[10] != ' ') || p[13] != ':' ||
        p[16] != ':' || !digits(0, 4, &y) || !digits(5, 2, &mo) || !digits(8, 2, &d) || !digits(11, 2, &h) ||
        !digits(14, 2, &mi) || !digits(17, 2, &s) || mo < 1 || mo > 12 || d < 1 || d > 31)
        return std::nullopt;
    if (time.size() >= 23 && p[19] == '.') digits(20, 3, &ms);
    // Days from the civil date (proleptic Gregorian), without the C library's time zone.
    const int yy = y - (mo <= 2);
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
    return ((days * 24 + h) * 60 + mi) * 60000LL + s * 1000LL + ms;
}

Collector::Collector(Scope scope) : scope_(std::move(scope)) {
    if (scope_.shift_starts.empty()) scope_.shift_starts = {0};
    std::sort(scope_.shift_starts.begin(), scope_.shift_starts.end());
}

// The shift an event's time falls in, by its local start: a time before the day's
// first shift belongs to the previous day's last one. Shifts begin on whole minutes,
// so the answer is kept for the minute asked last.
const std::string& Collector::shift_of(int64_t ms) {
    const int64_t minute_no = ms >= 0 ? ms / 60000 : (ms - 59999) / 60000;
    if (minute_no == shift_minute_) return shift_text_;
    shift_minute_ = minute_no;
    const std::time_t t = static_cast<std::time_t>(minute_no * 60);
    std::tm lt{};
    localtime_r(&t, &lt);
    const int minute = lt.tm_hour * 60 + lt.tm_min;
    int start = scope_.shift_starts.back();
    std::time_t day = t;
    if (minute < scope_.shift_starts.front()) {
        day -= 24 * 3600;
    } else {
        for (const int b : scope_.shift_starts)
            if (b <= minute) start = b;
    }
    std::tm dt{};
    localtime_r(&day, &dt);
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d", dt.tm_year + 1900, dt.tm_mon + 1, dt.tm_mday, start / 60,
                  start % 60);
    shift_text_ = out;
    return shift_text_;
}

uint16_t Collector::station_index(const std::string& station) {
    const auto it = station_index_.find(station);
    if (it != station_index_.end()) return it->second;
    const auto i = static_cast<uint16_t>(std::min<size_t>(station_names_.size(), 0xFFFF));
    if (station_names_.size() < 0xFFFF) station_names_.push_back(station);
    station_index_.emplace(station, i);
    return i;
}

ShiftRow& Collector::shift_row(const std::string& station, const std::string& shift) {
    ShiftRow& r = shifts_[{station, shift}];
    r.station = station;
    r.shift = shift;
    return r;
}

bool Collector::add(const journal::Event& e) {
    if (!scope_.since.empty() && e.time < scope_.since) return false;
    if (!scope_.until.empty() && e.time >= scope_.until) return false;
    if (!scope_.station.empty() && e.station != scope_.station) return false;
    if (!seen_.insert(e.station + '\n' + e.event_id).second) return false;

    ++f_.events;
    if (f_.first.empty() || e.time < f_.first) f_.first = e.time;
    if (e.time > f_.last) f_.last = e.time;
    const std::string model = model_name(e.model_file);
    const int64_t ms = epoch_ms(e.time).value_or(0);
    const std::string shift = shift_of(ms);

    const std::string serial = unit_serial(e);
    if (!serial.empty()) f_.by_serial = true;
    // A monitor aligned at two stations is a unit of each: its time at one is its own.
    Unit& u = units_[e.station + (serial.empty() ? '\n' + e.session : "\n#" + serial)];
    if (u.first.empty() || e.time < u.first) {
        u.first = e.time;
        u.shift = shift;
    }
    if (e.time > u.last) u.last = e.time;
    u.station = e.station;
    u.model = model;
    if (!serial.empty() || e.event == "store") u.counted = true;

    ShiftRow& row = shift_row(e.station, shift);
    if (e.event == "store") {
        ++row.stores;
        add_store(e, model, ms);
    } else if (e.event == "command") {
        ++row.commands;
        CommandRow& c = commands_[{model, e.subject}];
        c.model = model;
        c.command = e.subject;
        ++c.sent;
        if (starts_with(e.outcome, "not acknowledged")) ++c.refused;
    } else if (e.event == "tool") {
        const std::optional<bool> passed = tool_passed(e.subject, e.outcome);
        if (passed) {
            ++row.tools;
            ToolRow& t = tools_[{model, e.subject}];
            t.model = model;
            t.tool = e.subject;
            if (*passed) {
                ++t.passed;
            } else {
                ++t.failed;
                ++row.tool_failures;
                failures_.push_back({e.time, e.station, serial, model, e.subject, e.outcome});
            }
        }
    }
    return true;
}

namespace {

// Whether an item can hold the value: a whole number from 0 to the maximum the store
// names, or to a byte's where it names none.
bool holdable(double value, long long max) {
    return value >= 0 && value <= static_cast<double>(max >= 0 ? max : 255) && std::floor(value) == value;
}

}  // namespace

void Collector::add_store(const journal::Event& e, const std::string& model, int64_t ms) {
    if (!journal::read_store_detail(e.detail, &store_)) return;
    const journal::StoreDetail& d = store_;
    const std::string mode = d.mode_text();
    const uint16_t station = station_index(e.station);
    std::string key;
    for (const journal::StoredValue& v : d.values) {
        if (!holdable(v.value, v.max)) {
            char text[32];
            std::snprintf(text, sizeof text, "%.17g", v.value);
            f_.unholdable.push_back({e.time, e.station, model, e.subject, mode, v.item, text});
            continue;
        }
        key = model;
        (((((key += '\x1f') += e.subject) += '\x1f') += mode) += '\x1f') += v.item;
        Raw& r = series_[key];
        if (r.points.empty()) r = {model, e.subject, mode, v.item, 0, {}};
        if (v.max >= 0) r.max = v.max;
        r.points.push_back({ms, station, v.value});
    }
}

Figures Collector::finish() {
    for (auto& [k, u] : units_)
        if (u.counted) ++shift_row(u.station, u.shift).units;
    for (auto& [k, r] : shifts_) f_.shifts.push_back(r);
    std::sort(f_.shifts.begin(), f_.shifts.end(), [](const ShiftRow& a, const ShiftRow& b) {
        return std::tie(a.shift, a.station) < std::tie(b.shift, b.station);
    });
    for (auto& [k, t] : tools_) f_.tools.push_back(t);
    for (auto& [k, c] : commands_) f_.commands.push_back(c);

    std::vector<Raw*> raws;
    for (auto& [k, r] : series_) raws.push_back(&r);
    std::sort(raws.begin(), raws.end(), [](const Raw* a, const Raw* b) {
        return std::tie(a->model, a->screen, a->mode, a->item) < std::tie(b->model, b->screen, b->mode, b->item);
    });
    for (Raw* r : raws) {
        std::stable_sort(r->points.begin(), r->points.end(),
                         [](const Point& a, const Point& b) { return a.time < b.time; });
        Series s;
        s.model = r->model;
        s.screen = r->screen;
        s.mode = r->mode;
        s.item = r->item;
        s.max = r->max;
        s.station_names = station_names_;
        s.times.reserve(r->points.size());
        s.stations.reserve(r->points.size());
        s.values.reserve(r->points.size());
        for (const Point& p : r->points) {
            s.times.push_back(p.time);
            s.stations.push_back(p.station);
            s.values.push_back(p.value);
        }
        r->points = {};
        s.limits = limits_of(s.values);
        s.signals = signals(s.values, s.limits);
        for (const unsigned sig : s.signals) {
            if (sig & kOutside) ++s.outside;
            if (sig & kRun) ++s.in_runs;
        }
        if (s.drifting()) f_.drift.push_back(f_.series.size());
        f_.series.push_back(std::move(s));
    }

    // The drift list, the most marked series first.
    auto share = [&](size_t i) {
        const Series& s = f_.series[i];
        return static_cast<double>(s.outside + s.in_runs) / static_cast<double>(std::max<size_t>(s.values.size(), 1));
    };
    std::stable_sort(f_.drift.begin(), f_.drift.end(), [&](size_t a, size_t b) { return share(a) > share(b); });

    std::map<std::string, std::vector<double>> per_station;
    for (auto& [k, u] : units_) {
        if (!u.counted) continue;
        const auto a = epoch_ms(u.first), b = epoch_ms(u.last);
        if (a && b) per_station[u.station].push_back(static_cast<double>(*b - *a) / 1000.0);
    }
    for (auto& [station, secs] : per_station) {
        std::sort(secs.begin(), secs.end());
        f_.unit_times.push_back({station, std::move(secs)});
    }

    std::sort(failures_.begin(), failures_.end(),
              [](const FailureRow& a, const FailureRow& b) { return a.time > b.time; });
    if (failures_.size() > kLatestFailures) failures_.resize(kLatestFailures);
    f_.failures = std::move(failures_);
    return std::move(f_);
}

}  // namespace report
