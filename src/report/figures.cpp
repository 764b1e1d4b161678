// The line report's figures: the journal's events counted per station and shift,
// per model and tool, and every stored value gathered into its series.
#include "report/figures.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <tuple>

#include "journal/details.h"

namespace report {

namespace {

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

namespace {

// Days from the civil date (proleptic Gregorian) to 1970-01-01, without the C
// library's time zone.
int64_t days_from_civil(int y, int mo, int d) {
    const int yy = y - (mo <= 2);
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<int64_t>(era) * 146097 + doe - 719468;
}

}  // namespace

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
    const int64_t days = days_from_civil(y, mo, d);
    return ((days * 24 + h) * 60 + mi) * 60000LL + s * 1000LL + ms;
}

namespace {

// The civil date of a day number (days since 1970-01-01), proleptic Gregorian.
void civil_from_days(int64_t z, int* y, int* m, int* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

// Whether an item can hold the value: a whole number from 0 to the maximum the store
// names, or to a byte's where it names none.
bool holdable(double value, long long max) {
    return value >= 0 && value <= static_cast<double>(max >= 0 ? max : 255) && std::floor(value) == value;
}

bool in_range(const std::string& t, const std::string& since, const std::string& until) {
    return (since.empty() || t >= since) && (until.empty() || t < until);
}

}  // namespace

std::string Series::anchor(int station) const {
    // Letters, digits and hyphens only: a name from the journal never makes markup.
    std::string id = "c";
    for (const std::string* part : {&model, &screen, &mode, &item}) {
        id += '-';
        for (const unsigned char c : *part) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
                id += static_cast<char>(c);
            } else {
                char b[4];
                std::snprintf(b, sizeof b, "%02x", c);
                id += '_';
                id += b;
            }
        }
    }
    if (station >= 0) id += "-s" + std::to_string(station);
    return id;
}

Collector::Collector(Scope scope) : scope_(std::move(scope)) {
    if (scope_.shift_starts.empty()) scope_.shift_starts = {0};
    std::sort(scope_.shift_starts.begin(), scope_.shift_starts.end());
    f_.baseline = scope_.has_baseline();
    f_.utc = scope_.utc;
}

Collector::~Collector() {
    if (scratch_ >= 0) close(scratch_);
}

// The shift an event's time falls in, by the local calendar: a time before the
// day's first shift belongs to the last shift of the calendar day before (whatever
// the clock did in between). Shifts begin on whole minutes, so the answer is kept
// for the minute asked last.
const Collector::Shift& Collector::shift_of(int64_t ms) {
    const int64_t minute_no = ms >= 0 ? ms / 60000 : (ms - 59999) / 60000;
    if (minute_no == shift_minute_) return shift_;
    shift_minute_ = minute_no;
    const std::time_t t = static_cast<std::time_t>(minute_no * 60);
    std::tm lt{};
    if (scope_.utc)
        gmtime_r(&t, &lt);
    else
        localtime_r(&t, &lt);
    f_.offsets.insert(scope_.utc ? 0 : lt.tm_gmtoff);
    const int minute = lt.tm_hour * 60 + lt.tm_min;
    int y = lt.tm_year + 1900, m = lt.tm_mon + 1, d = lt.tm_mday;
    int start = scope_.shift_starts.back();
    if (minute < scope_.shift_starts.front()) {
        civil_from_days(days_from_civil(y, m, d) - 1, &y, &m, &d);
    } else {
        for (const int b : scope_.shift_starts)
            if (b <= minute) start = b;
    }
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d", y, m, d, start / 60, start % 60);
    shift_.dated = out;
    shift_.start = shift_.dated.substr(11);
    return shift_;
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
    // A station's events come a shift at a time: the row asked last is the usual answer.
    if (last_row_ && last_row_->station == station && last_row_->shift == shift) return *last_row_;
    ShiftRow& r = shifts_[{station, shift}];
    last_row_ = &r;
    r.station = station;
    r.shift = shift;
    return r;
}

void Collector::close_unit(const std::string& station, Unit& u) {
    if (u.open && u.counted) {
        ++shift_row(station, u.shift).units;
        unit_seconds_[station].push_back(static_cast<double>(u.last - u.first) / 1000.0);
        OperatorRow& o = operators_[{u.operator_name, u.day_shift}];
        o.operator_name = u.operator_name;
        o.shift = u.day_shift;
        ++o.units;
    }
    u.open = false;
    u.counted = false;
}

bool Collector::add(const journal::Event& e) {
    if (!scope_.station.empty() && e.station != scope_.station) return false;
    const bool in_period = in_range(e.time, scope_.since, scope_.until);
    const bool in_baseline = scope_.has_baseline() && in_range(e.time, scope_.baseline_since, scope_.baseline_until);
    if (!in_period && !in_baseline) return false;
    // The same event from two journals has the same time: only this moment's ids
    // are kept to tell it.
    if (scope_.merged) {
        if (e.time != seen_time_) {
            seen_.clear();
            seen_time_ = e.time;
        }
        if (!seen_.insert(e.station + '\n' + e.event_id).second) return false;
    }

    const std::string model = model_name(e.model_file);
    const int64_t ms = epoch_ms(e.time).value_or(0);
    if (!in_period) {
        if (e.event == "store") add_store(e, model, ms, true, false);
        return false;
    }

    ++f_.events;
    if (f_.first.empty() || e.time < f_.first) f_.first = e.time;
    if (e.time > f_.last) f_.last = e.time;
    const Shift& shift = shift_of(ms);

    const std::string& serial = e.unit;
    if (!serial.empty()) f_.by_serial = true;
    // Each station works on one unit at a time: its serial number where the journal
    // has one, else its session. A monitor aligned at two stations is a unit of each.
    Unit& u = units_[e.station];
    const std::string& key = serial.empty() ? e.session : serial;
    if (u.open && u.key != key) close_unit(e.station, u);
    if (!u.open) {
        u.open = true;
        u.key = key;
        u.first = u.last = ms;
        u.shift = shift.dated;
        u.day_shift = shift.start;
        u.operator_name = e.operator_name;
    }
    u.last = std::max(u.last, ms);
    u.model = model;
    if (!serial.empty() || e.event == "store") u.counted = true;

    ShiftRow& row = shift_row(e.station, shift.dated);
    auto op_row = [&]() -> OperatorRow& {
        OperatorRow& o = operators_[{e.operator_name, shift.start}];
        o.operator_name = e.operator_name;
        o.shift = shift.start;
        return o;
    };
    auto station_tool = [&]() -> StationToolRow& {
        StationToolRow& r = station_tools_[{e.station, e.subject}];
        r.station = e.station;
        r.tool = e.subject;
        return r;
    };
    if (e.event == "store") {
        ++row.stores;
        add_store(e, model, ms, in_baseline, true);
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
            StationToolRow& st = station_tool();
            OperatorRow& o = op_row();
            ++o.tools;
            if (*passed) {
                ++t.passed;
                ++st.passed;
            } else {
                ++t.failed;
                ++st.failed;
                ++o.tool_failures;
                ++row.tool_failures;
                failures_.push_back({e.time, e.station, serial, model, e.subject, e.outcome});
                if (failures_.size() > kLatestFailures) failures_.pop_front();
            }
        }
    } else if (e.event == "abandoned") {
        ++row.abandoned;
        ++op_row().abandoned;
        journal::AbandonedDetail a;
        journal::read_abandoned_detail(e.detail, &a);
        if (a.attempt == "tool") {
            ToolRow& t = tools_[{model, e.subject}];
            t.model = model;
            t.tool = e.subject;
            ++t.abandoned;
            ++station_tool().abandoned;
        } else if (a.attempt == "command") {
            CommandRow& c = commands_[{model, e.subject}];
            c.model = model;
            c.command = e.subject;
            ++c.abandoned;
        }
    } else if (e.event == "session-end" && serial.empty()) {
        close_unit(e.station, u);
    }
    return true;
}

void Collector::add_store(const journal::Event& e, const std::string& model, int64_t ms, bool baseline,
                          bool period) {
    if (!journal::read_store_detail(e.detail, &store_)) return;
    const journal::StoreDetail& d = store_;
    const std::string mode = d.mode_text();
    const uint16_t station = station_index(e.station);
    std::string key;
    for (const journal::StoredValue& v : d.values) {
        if (!holdable(v.value, v.max)) {
            if (!period) continue;
            ++f_.unholdable_count;
            if (f_.unholdable.size() < kUnholdableShown) {
                char text[32];
                std::snprintf(text, sizeof text, "%.17g", v.value);
                f_.unholdable.push_back({e.time, e.station, model, e.subject, mode, v.item, text});
            }
            continue;
        }
        key = model;
        (((((key += '\x1f') += e.subject) += '\x1f') += mode) += '\x1f') += v.item;
        Raw& r = series_[key];
        if (r.points == 0) {
            r.model = model;
            r.screen = e.subject;
            r.mode = mode;
            r.item = v.item;
        }
        if (v.max >= 0) r.max = v.max;
        r.buffer.push_back({ms, v.value, station, baseline, period});
        ++r.points;
        if (r.buffer.size() >= 256) spill(r);
    }
}

// A series' values wait in the scratch file, a chunk at a time: memory holds only
// the last few of each.
void Collector::spill(Raw& r) {
    if (scratch_ < 0 && scratch_err_.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        const std::string dir = tmp && *tmp ? tmp : "/tmp";
        scratch_ = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (scratch_ < 0) {
            std::string path = dir + "/iicadj-report-XXXXXX";
            scratch_ = mkstemp(path.data());
            if (scratch_ >= 0) unlink(path.c_str());
        }
        if (scratch_ < 0) scratch_err_ = "no scratch file in " + dir + ": " + std::strerror(errno);
    }
    if (scratch_ < 0) return;  // kept in memory
    const size_t bytes = r.buffer.size() * sizeof(Point);
    const char* p = reinterpret_cast<const char*>(r.buffer.data());
    size_t done = 0;
    while (done < bytes) {
        const ssize_t w = pwrite(scratch_, p + done, bytes - done, static_cast<off_t>(scratch_size_ + static_cast<int64_t>(done)));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            scratch_err_ = std::string("the scratch file cannot be written: ") + std::strerror(errno);
            close(scratch_);
            scratch_ = -1;
            // What was spilled before cannot be read back: the values stay in memory
            // from here, and the chunks already written are read while the file lasts.
            return;
        }
        done += static_cast<size_t>(w);
    }
    r.chunks.emplace_back(scratch_size_, static_cast<uint32_t>(r.buffer.size()));
    scratch_size_ += static_cast<int64_t>(bytes);
    r.buffer.clear();
}

void Collector::points_of(Raw& r, std::vector<Point>* out) {
    out->clear();
    out->reserve(r.points);
    for (const auto& [offset, count] : r.chunks) {
        const size_t at = out->size();
        out->resize(at + count);
        char* p = reinterpret_cast<char*>(out->data() + at);
        const size_t bytes = count * sizeof(Point);
        size_t done = 0;
        while (done < bytes && scratch_ >= 0) {
            const ssize_t n = pread(scratch_, p + done, bytes - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (done < bytes) out->resize(at);  // lost with the scratch file
    }
    out->insert(out->end(), r.buffer.begin(), r.buffer.end());
    // Each journal gives its events in time order; several merged do too. Anything
    // else (events fed in another order) is put in order here.
    if (!std::is_sorted(out->begin(), out->end(), [](const Point& a, const Point& b) { return a.time < b.time; }))
        std::stable_sort(out->begin(), out->end(), [](const Point& a, const Point& b) { return a.time < b.time; });
}

namespace {

// A chart's points judged against its limits, gathered into its columns.
// Without draw, only the counts: a chart's columns are kept only where the page
// draws it.
void fill_chart(Chart& c, const std::vector<double>& values, const std::vector<int64_t>& times,
                const std::vector<uint16_t>& stations, bool histogram, bool draw) {
    c.n = values.size();
    c.marked = c.beyond = c.run = c.trend = 0;
    if (c.n == 0) return;
    c.first = times.front();
    c.last = times.back();
    c.lo = *std::min_element(values.begin(), values.end());
    c.hi = *std::max_element(values.begin(), values.end());
    c.per = (c.n + kColumns - 1) / kColumns;
    c.columns.assign(draw ? (c.n + c.per - 1) / c.per : 0, Column{});
    if (histogram) c.histogram = histogram_for(c.lo, c.hi, 30);
    Judge judge(c.limits);
    Column spare;
    const auto take = [&](const Judged& j) {
        Column& col = draw ? c.columns[j.index / c.per] : spare;
        const auto v = static_cast<float>(j.value);
        if (col.count == 0) {
            col.time = times[j.index];
            col.station = stations[j.index];
            col.lo = col.hi = v;
        } else {
            col.lo = std::min(col.lo, v);
            col.hi = std::max(col.hi, v);
            if (stations[j.index] != col.station) col.one_station = false;
        }
        ++col.count;
        if (j.index > 0) col.mr_hi = std::max(col.mr_hi, static_cast<float>(j.mr));
        col.mr_high = col.mr_high || j.mr_high;
        if (j.rules) {
            if (col.marked == 0) col.marked_lo = col.marked_hi = v;
            col.marked_lo = std::min(col.marked_lo, v);
            col.marked_hi = std::max(col.marked_hi, v);
            ++col.marked;
            col.rules |= j.rules;
            ++c.marked;
            c.beyond += (j.rules & kBeyond) != 0;
            c.run += (j.rules & kRun) != 0;
            c.trend += (j.rules & kTrend) != 0;
        }
        if (histogram) c.histogram.add(j.value);
    };
    for (const double v : values) judge.add(v, take);
    judge.finish(take);
    c.cusum = judge.cusum_max();
    c.chance = c.limits.sigma > 0 ? chance_cusum(c.n, c.cusum) : 1;
}

}  // namespace

void Collector::judge(Raw& r, Series* s, std::vector<Point>& pts, int draw_station) {
    points_of(r, &pts);
    // The stations of this series, in the order of their names.
    std::map<std::string, uint16_t> local;
    if (s->station_names.empty()) {
        for (const Point& p : pts) local.emplace(station_names_[p.station], 0);
        for (auto& [name, i] : local) {
            i = static_cast<uint16_t>(s->station_names.size());
            s->station_names.push_back(name);
        }
    } else {
        for (size_t i = 0; i < s->station_names.size(); ++i) local.emplace(s->station_names[i], static_cast<uint16_t>(i));
    }
    std::vector<uint16_t> to_local(station_names_.size(), 0);
    for (size_t i = 0; i < station_names_.size(); ++i) {
        const auto it = local.find(station_names_[i]);
        if (it != local.end()) to_local[i] = it->second;
    }
    const size_t ns = s->station_names.size();
    LimitsBuilder base_all, own_all;
    std::vector<LimitsBuilder> base(ns), own(ns);
    std::vector<double> values;
    std::vector<int64_t> times;
    std::vector<uint16_t> stations;
    for (const Point& p : pts) {
        const uint16_t st = to_local[p.station];
        if (p.baseline) {
            base_all.add(p.value);
            base[st].add(p.value);
        }
    }
    // A point of the baseline that is also in the reported period counts in both.
    for (const Point& p : pts) {
        if (!p.period) continue;
        const uint16_t st = to_local[p.station];
        own_all.add(p.value);
        own[st].add(p.value);
        values.push_back(p.value);
        times.push_back(p.time);
        stations.push_back(st);
    }
    pts = {};
    auto limits = [&](const LimitsBuilder& b, const LimitsBuilder& o, Chart& c) {
        c.baseline = scope_.has_baseline() && b.size() >= 2;
        c.limits = c.baseline ? b.limits() : o.limits();
        if (c.baseline) {
            // The table still gives the period's own mean and spread.
            const Limits mine = o.limits();
            c.limits.sd = mine.sd;
            c.limits.lo = mine.lo;
            c.limits.hi = mine.hi;
        }
    };
    // One station's part of the series, judged as a chart of its own.
    auto fill_station = [&](Chart& c, bool draw) {
        std::vector<double> sv;
        std::vector<int64_t> stimes;
        std::vector<uint16_t> sst;
        for (size_t i = 0; i < values.size(); ++i)
            if (stations[i] == c.station) {
                sv.push_back(values[i]);
                stimes.push_back(times[i]);
                sst.push_back(stations[i]);
            }
        fill_chart(c, sv, stimes, sst, false, draw);
    };
    if (draw_station >= 0) {
        // Again for one station's chart, drawn this time.
        for (Chart& c : s->stations)
            if (c.station == draw_station) fill_station(c, true);
        return;
    }
    limits(base_all, own_all, s->all);
    fill_chart(s->all, values, times, stations, true, true);
    if (ns > 1) {
        for (uint16_t st = 0; st < ns; ++st) {
            Chart c;
            c.station = st;
            limits(base[st], own[st], c);
            fill_station(c, false);
            if (c.n) s->stations.push_back(std::move(c));
        }
    }
}

Figures Collector::finish() {
    for (auto& [station, u] : units_) close_unit(station, u);
    for (auto& [k, r] : shifts_) f_.shifts.push_back(r);
    std::sort(f_.shifts.begin(), f_.shifts.end(), [](const ShiftRow& a, const ShiftRow& b) {
        return std::tie(a.shift, a.station) < std::tie(b.shift, b.station);
    });
    for (auto& [k, t] : tools_) f_.tools.push_back(t);
    for (auto& [k, t] : station_tools_) f_.station_tools.push_back(t);
    for (auto& [k, o] : operators_) f_.operators.push_back(o);
    for (auto& [k, c] : commands_) f_.commands.push_back(c);

    std::vector<Raw*> raws;
    for (auto& [k, r] : series_) raws.push_back(&r);
    std::sort(raws.begin(), raws.end(), [](const Raw* a, const Raw* b) {
        return std::tie(a->model, a->screen, a->mode, a->item) < std::tie(b->model, b->screen, b->mode, b->item);
    });
    std::vector<Point> pts;
    std::vector<Raw*> kept;  // per series, its values
    for (Raw* r : raws) {
        Series s;
        s.model = r->model;
        s.screen = r->screen;
        s.mode = r->mode;
        s.item = r->item;
        s.max = r->max;
        judge(*r, &s, pts, -1);
        if (s.all.n == 0) continue;  // stored only in the baseline
        const size_t i = f_.series.size();
        kept.push_back(r);
        auto count = [&](const Chart& c, int station) {
            ++f_.charts;
            f_.expected_marked += chance_marked(c.n);
            if (c.marked) f_.drift.push_back({i, station});
        };
        count(s.all, -1);
        for (const Chart& c : s.stations) count(c, c.station);
        f_.series.push_back(std::move(s));
    }
    // The drift list: the strongest evidence of a lasting shift first (the least
    // chance of so large a CUSUM on a stable series), then the most points marked.
    auto chart = [&](const DriftRow& d) -> const Chart& {
        const Series& s = f_.series[d.series];
        if (d.station < 0) return s.all;
        for (const Chart& c : s.stations)
            if (c.station == d.station) return c;
        return s.all;
    };
    std::stable_sort(f_.drift.begin(), f_.drift.end(), [&](const DriftRow& a, const DriftRow& b) {
        const Chart &ca = chart(a), &cb = chart(b);
        if (ca.chance != cb.chance) return ca.chance < cb.chance;
        if (ca.cusum != cb.cusum) return ca.cusum > cb.cusum;
        if (ca.marked != cb.marked) return ca.marked > cb.marked;
        return ca.share() > cb.share();
    });
    // The stations' charts the drift list shows are drawn: their values once more.
    for (size_t k = 0; k < std::min(kDriftListed, f_.drift.size()); ++k)
        if (f_.drift[k].station >= 0) judge(*kept[f_.drift[k].series], &f_.series[f_.drift[k].series], pts, f_.drift[k].station);
    series_.clear();

    for (auto& [station, secs] : unit_seconds_) {
        std::sort(secs.begin(), secs.end());
        f_.unit_times.push_back({station, std::move(secs)});
    }
    f_.failures.assign(failures_.rbegin(), failures_.rend());
    return std::move(f_);
}

}  // namespace report
