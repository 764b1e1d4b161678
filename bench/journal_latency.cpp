// Key-to-frame benchmark: the time from a key to the first port access of the frame it
// sends, without a journal, with the station's SQLite file, and with a line's
// PostgreSQL server (when IICADJ_TEST_PG names one), and with a slow server: a
// database of the benchmark's own on that server whose every insert of an event
// sleeps (0.3 s by default). The screen is the direct chip
// control of the deflection controller, where every Right on the data row sends a
// register write and is a journal event, so that each key has an event to write in
// the wait after it. A front end of the benchmark's own hands over one key every
// 33 ms on the real clock (a held key's repeat), and the time of a key is the time it
// was due: a journal write still running when the key comes counts against it.
//
//   bench_journal_latency [--keys N] [--interval-ms MS] [--slow-ms MS] [--dir DIR]
//   bench_journal_latency --only TARGET [--station NAME] [--keys N] [--interval-ms MS] [--dir DIR]
//
// --only measures one journal target (a file, or a line's server by any of libpq's
// forms) as station NAME and prints one line a script can read:
// "probe: median_us=... p99_us=... max_us=... keys=... wait_writes_max_us=...
// problem=...".
//
// Prints, per journal, the median, 95th percentile and largest key-to-frame time, and
// how long the writes in the waits took. Exits 1 when the median with a journal
// exceeds the median without one by more than 1 ms.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <libpq-fe.h>

#include "bus/port.h"
#include "editors/editors.h"
#include "journal/journal.h"
#include "journal/pg_store.h"
#include "journal/target.h"
#include "link/port_lines.h"
#include "model/demo_model.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "process/clock.h"
#include "process/frontend.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "process/reset.h"
#include "process/wait_hook.h"
#include "sim/sim.h"

namespace {

int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void sleep_until(int64_t ns) {
    timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

// The time the last key was due, and whether its frame has begun.
struct KeyMark {
    int64_t due = 0;
    bool armed = false;
};

// Keys on a timetable: Down to the data row, then Right after Right, then Esc.
class TimedKeys final : public platform::Frontend {
public:
    TimedKeys(int rights, int64_t interval_ns, KeyMark* mark) : interval_(interval_ns), mark_(mark) {
        keys_.push_back(platform::kKeyDown);
        for (int i = 0; i < rights; ++i) keys_.push_back(platform::kKeyRight);
        keys_.push_back(platform::kKeyEsc);
        next_ = now_ns() + interval_;
    }
    std::vector<int64_t> hook_ns;

    int video_mode() override { return 3; }
    void present() override {}
    void poll_input() override {
        if (pos_ < keys_.size() && now_ns() >= next_) hand_over();
    }
    void wait_input() override {
        const int64_t t0 = now_ns();
        platform::run_wait_hook();
        hook_ns.push_back(now_ns() - t0);
        if (pos_ >= keys_.size()) throw std::runtime_error("out of keys");
        sleep_until(next_);
        hand_over();
    }
    void bell() override {}
    void tone(unsigned, unsigned) override {}
    void shutdown() override {}

private:
    void hand_over() {
        const uint16_t k = keys_[pos_++];
        mark_->due = next_;
        mark_->armed = k == platform::kKeyRight;
        next_ += interval_;
        platform::key_push(k);
    }
    std::vector<uint16_t> keys_;
    size_t pos_ = 0;
    int64_t interval_;
    int64_t next_ = 0;
    KeyMark* mark_;
};

// The simulated monitor, with the time of the first port access after each key.
class StampPort final : public bus::Port {
public:
    StampPort(bus::Port& inner, KeyMark* mark) : inner_(inner), mark_(mark) {}
    std::vector<int64_t> latency_ns;
    void write_data(uint8_t v) override {
        stamp();
        inner_.write_data(v);
    }
    uint8_t read_status() override {
        stamp();
        return inner_.read_status();
    }

private:
    void stamp() {
        if (!mark_->armed) return;
        mark_->armed = false;
        latency_ns.push_back(now_ns() - mark_->due);
    }
    bus::Port& inner_;
    KeyMark* mark_;
};

double pct(std::vector<int64_t> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return static_cast<double>(v[i]) / 1000.0;
}

struct Run {
    std::vector<int64_t> latency, hook;
    size_t events = 0;
    std::string problem;
};

Run run_screen(const std::string& target, bool with_journal, int rights, int64_t interval_ns,
               const std::string& station = "bench") {
    platform::reset_all_state();
    KeyMark mark;
    TimedKeys fe(rights, interval_ns, &mark);
    platform::RealClock clock;
    sim::SimMonitor monitor;
    StampPort port(monitor, &mark);
    platform::set_frontend(&fe);
    platform::set_clock(&clock);
    bus::set_port(&port);
    port_chk();
    FDATA = make_demo_model();
    std::snprintf(workname, sizeof workname, "%s", "DEMO.DAT");
    if (with_journal) {
        journal::Settings s;
        s.target = target;
        s.station = station;
        s.backend = "simulated";
        s.version = "iicadj 1.0.0";
        journal::start(s);
    }
    Run r;
    const auto start_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    ctrl_tda4856();
    if (with_journal) {
        r.problem = journal::finish(0);
        // The chip writes of this run the journal holds: one a key.
        journal::Filter f;
        f.event = "chip-write";
        f.since = journal::iso_time(start_ms);
        const auto evs = journal::TargetReader(target).query(f);
        r.events = evs ? evs->size() : 0;
    }
    r.latency = port.latency_ns;
    r.hook = fe.hook_ns;
    bus::set_port(nullptr);
    platform::set_clock(nullptr);
    platform::set_frontend(nullptr);
    return r;
}

// A database of the benchmark's own on the server whose inserts into the events table
// each sleep slow_ms: a server far away or under load. Dropped at the end.
class SlowDatabase {
public:
    SlowDatabase(std::string admin_uri, long long slow_ms) : admin_(std::move(admin_uri)) {
        if (!run(admin_, "DROP DATABASE IF EXISTS " + std::string(kName) + " WITH (FORCE)") ||
            !run(admin_, "CREATE DATABASE " + std::string(kName)))
            return;
        uri_ = admin_ + (admin_.find('?') == std::string::npos ? "?" : "&") + "dbname=" + kName;
        journal::PgStore store(uri_);  // the journal's schema, as the first station makes it
        std::string err;
        if (!platform::said(store.connect(), &err)) {
            std::fprintf(stderr, "bench_journal_latency: %s\n", err.c_str());
            uri_.clear();
            return;
        }
        const std::string seconds = std::to_string(static_cast<double>(slow_ms) / 1000.0);
        if (!run(uri_, "CREATE FUNCTION slow_insert() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$BEGIN PERFORM pg_sleep(" + seconds + "); RETURN NEW; END$$") ||
            !run(uri_, "CREATE TRIGGER slow_insert BEFORE INSERT ON events FOR EACH ROW "
                       "EXECUTE FUNCTION slow_insert()"))
            uri_.clear();
    }
    ~SlowDatabase() { run(admin_, "DROP DATABASE IF EXISTS " + std::string(kName) + " WITH (FORCE)"); }
    const std::string& uri() const { return uri_; }

private:
    static constexpr const char* kName = "iicadj_bench_slow";
    static bool run(const std::string& uri, const std::string& sql) {
        PGconn* c = PQconnectdb(uri.c_str());
        PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
        PGresult* r = PQexec(c, sql.c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) std::fprintf(stderr, "bench_journal_latency: %s: %s", sql.c_str(), PQerrorMessage(c));
        PQclear(r);
        PQfinish(c);
        return ok;
    }
    std::string admin_, uri_;
};

void report(const char* name, const Run& r) {
    std::printf("%-26s key to frame: median %8.1f us, p95 %8.1f us, max %8.1f us   "
                "writes in the waits: median %8.1f us, max %8.1f us  (%zu keys, %zu chip writes in the journal)\n",
                name, pct(r.latency, 0.5), pct(r.latency, 0.95), pct(r.latency, 1.0), pct(r.hook, 0.5),
                pct(r.hook, 1.0), r.latency.size(), r.events);
    if (!r.problem.empty()) std::printf("  journal problem: %s", r.problem.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int keys = 150;
    long long interval_ms = 33;
    long long slow_ms = 300;
    std::string dir, only, station = "bench";
    bool only_given = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
            only = argv[++i];
            only_given = true;
            continue;
        }
        if (!std::strcmp(argv[i], "--station") && i + 1 < argc) {
            station = argv[++i];
            continue;
        }
        if (!std::strcmp(argv[i], "--keys") && i + 1 < argc) {
            keys = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--interval-ms") && i + 1 < argc) {
            interval_ms = std::max(1LL, std::atoll(argv[++i]));
        } else if (!std::strcmp(argv[i], "--slow-ms") && i + 1 < argc) {
            slow_ms = std::max(1LL, std::atoll(argv[++i]));
        } else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) {
            dir = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--keys N] [--interval-ms MS] [--slow-ms MS] [--dir DIR]\n",
                         argv[0]);
            return 2;
        }
    }
    // The journal file goes where the station's model directory would be: a directory
    // on a real disk (the current one's file system by default), not a RAM disk.
    std::string made;
    if (dir.empty()) {
        char tmpl[] = "bench-journal-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::perror("bench_journal_latency: mkdtemp");
            return 2;
        }
        dir = made = tmpl;
    }
    // The station's file (also the queue of the server's events) in that directory.
    if (chdir(dir.c_str()) != 0) {
        std::perror("bench_journal_latency: chdir");
        return 2;
    }
    const std::string file = journal::kDefaultFile;
    const int64_t interval = interval_ms * 1000000;
    if (only_given) {
        const Run r = run_screen(only, true, keys, interval, station);
        std::string problem = r.problem;
        for (char& c : problem)
            if (c == '\n') c = ' ';
        std::printf("probe: median_us=%.1f p99_us=%.1f max_us=%.1f keys=%zu wait_writes_max_us=%.1f problem=%s\n",
                    pct(r.latency, 0.5), pct(r.latency, 0.99), pct(r.latency, 1.0), r.latency.size(),
                    pct(r.hook, 1.0), problem.c_str());
        return 0;
    }
    std::printf("direct chip control on the simulated monitor, real clock, %d keys %lld ms apart\n", keys,
                interval_ms);

    const Run bare = run_screen("", false, keys, interval);
    report("no journal", bare);
    const double limit_us = pct(bare.latency, 0.5) + 1000.0;
    bool slower = false;
    bool broken = false;
    auto with_journal = [&](const char* name, const std::string& target) {
        const Run r = run_screen(target, true, keys, interval);
        report(name, r);
        if (pct(r.latency, 0.5) > limit_us) {
            std::printf("  the median is more than 1 ms above the median without a journal\n");
            slower = true;
        }
    };
    with_journal("SQLite file", file);
    if (const char* pg = std::getenv("IICADJ_TEST_PG"); pg && *pg) {
        with_journal("PostgreSQL server", pg);
        const SlowDatabase slow(pg, slow_ms);
        if (slow.uri().empty()) {
            std::fprintf(stderr, "bench_journal_latency: the slow server could not be made\n");
            broken = true;
        } else {
            const std::string name = "server, " + std::to_string(slow_ms) + " ms a row";
            with_journal(name.c_str(), slow.uri());
        }
    } else {
        std::printf("PostgreSQL server          (IICADJ_TEST_PG not set: not measured)\n");
    }
    if (!made.empty()) {
        std::error_code ec;
        std::filesystem::current_path("..", ec);
        std::filesystem::remove_all(made, ec);
    }
    return broken ? 2 : slower ? 1 : 0;
}
