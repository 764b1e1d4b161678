// The line report over a year of a line: eight stations, three models, a unit
// every few minutes with its stores, commands and tools, written through the
// program's own journal code into a station's file (and copied onto the tests'
// PostgreSQL server), then `iicadj report` over it, run as a process of its own so
// that its peak memory is its own.
//
//   bench_report_year [--sizes N,N...] [--days D] [--dir DIR] [--keep] [--no-server]
//
// For each size (250000 and 1000000 events unless given) and each source (the
// file; the server when IICADJ_TEST_PG or the tests' server names one): the time,
// the events read per second and the peak resident memory; from the server also
// the time psql takes for the report's GROUP BYs, and the ratio. FAIL (exit 1) when
// a report takes more than 10 s or 64 MB, or when the largest size's memory is more
// than 10 % above the smallest's; PASS otherwise.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "journal/details.h"
#include "journal/event.h"
#include "journal/pg_store.h"
#include "journal/sqlite_store.h"

namespace {

constexpr double kLimitSeconds = 10;
constexpr double kLimitMb = 64;
constexpr double kFlatShare = 0.10;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A year of sessions, written in batches of one transaction each. The details are
// made by the journal's own typed forms, as the screens make them.
bool write_year(const std::string& path, long total, int days, long* written_out, std::string* err) {
    journal::SqliteStore db;
    if (!platform::said(db.open(path, false), err)) return false;
    std::mt19937 rng(7);
    const char* const models[] = {"DC17.SFD", "DC19.SFD", "K15.SFD"};
    const char* const tools[] = {"WRITE EDID", "WRITE 2421", "READ 2421"};
    const char* const items[] = {"H-POSI", "H-SIZE", "V-POSI", "V-SIZE", "PIN", "TRAPEZ", "PARALL", "TILT"};
    const char* const operators[] = {"anna", "ben", "chris", "dana"};
    std::vector<journal::Event> batch;
    long written = 0, session = 0;
    const int64_t start = 1767225600000;  // 2026-01-01T00:00:00Z
    const int64_t step = days * 24LL * 3600 * 1000 / (total / 11 + 1);
    while (written < total) {
        ++session;
        journal::Event e;
        char sid[17];
        std::snprintf(sid, sizeof sid, "%016lx", static_cast<unsigned long>(session));
        e.session = sid;
        e.station = "line1-st0" + std::to_string(1 + session % 8);
        e.model_file = models[session % 3];
        e.work_name = e.model_file.substr(0, e.model_file.size() - 4) + ".DAT";
        e.backend = "port /dev/parport0";
        e.operator_name = operators[session % 4];
        int64_t t = start + session * step;
        int n = 0;
        auto add = [&](const char* kind, const std::string& subject, const std::string& outcome,
                       const journal::Detail& detail) {
            e.event_id = e.session + "-" + std::to_string(++n);
            e.time = journal::iso_time(t);
            t += 20000;
            e.event = kind;
            e.subject = subject;
            e.outcome = outcome;
            e.detail = detail.str();
            batch.push_back(e);
            ++written;
        };
        add("session-start", "", "iicadj 1.0.0", journal::Detail().add("version", "iicadj 1.0.0"));
        for (int s = 0; s < 7; ++s) {
            journal::StoreDetail d;
            d.number_name = "mode";
            d.number = 1 + s;
            for (int i = 0; i < 8; ++i) {
                std::normal_distribution<double> v(120 + 4 * i, 3);
                d.values.push_back({items[i], static_cast<double>(static_cast<int>(v(rng))), 255});
            }
            d.model_file = "saved";
            add("store", "FOS ADJUSTMENT", "stored", d.detail());
        }
        add("command", "DEGAUSS", rng() % 50 ? "acknowledged" : "not acknowledged",
            journal::Detail().add("code", "0x00").add("value", 0));
        if (rng() % 40 == 0)  // a tool that waited for a monitor and was given up
            add("abandoned", tools[session % 3], "given up with Esc", journal::AbandonedDetail{"tool"}.detail());
        else
            add("tool", tools[session % 3],
                rng() % 20 ? (session % 3 == 0 ? "EDID Write OK !!" : session % 3 == 1 ? "chksum = 00" : "O.K")
                           : "not acknowledged",
                journal::Detail());
        add("session-end", "", "exit 1", journal::Detail().add("exit_code", 1));
        if (batch.size() >= 20000 || written >= total) {
            if (!platform::said(db.append(batch, false), err)) return false;
            batch.clear();
        }
    }
    *written_out = written;  // the last session is finished: a few more than asked
    return true;
}

// A field for COPY's text form.
void copy_field(std::string* out, const std::string& v) {
    for (const char c : v) {
        switch (c) {
            case '\\': *out += "\\\\"; break;
            case '\t': *out += "\\t"; break;
            case '\n': *out += "\\n"; break;
            case '\r': *out += "\\r"; break;
            default: *out += c;
        }
    }
}

bool pg_ok(PGconn* c, PGresult* r, std::string* err) {
    const ExecStatusType st = PQresultStatus(r);
    const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    if (!ok) *err = PQerrorMessage(c);
    PQclear(r);
    return ok;
}

std::string with_database(const std::string& uri, const std::string& db) {
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "dbname=" + db;
}

// The file's events onto a database of their own on the server, with COPY.
bool load_server(const std::string& admin, const std::string& db, const std::string& file, std::string* err) {
    PGconn* a = PQconnectdb(admin.c_str());
    if (PQstatus(a) != CONNECTION_OK) {
        *err = PQerrorMessage(a);
        PQfinish(a);
        return false;
    }
    PQsetNoticeProcessor(a, [](void*, const char*) {}, nullptr);
    bool ok = pg_ok(a, PQexec(a, ("DROP DATABASE IF EXISTS " + db + " WITH (FORCE)").c_str()), err) &&
              pg_ok(a, PQexec(a, ("CREATE DATABASE " + db).c_str()), err);
    PQfinish(a);
    if (!ok) return false;
    journal::PgStore server(with_database(admin, db));
    if (!platform::said(server.connect(), err)) return false;  // makes the schema
    PGconn* c = server.connection();
    std::string cols;
    for (const char* col : journal::kColumns) cols += std::string(cols.empty() ? "" : ",") + col;
    PGresult* start = PQexec(c, ("COPY events (" + cols + ") FROM STDIN").c_str());
    const bool copying = PQresultStatus(start) == PGRES_COPY_IN;
    if (!copying) *err = PQerrorMessage(c);
    PQclear(start);
    if (!copying) return false;
    journal::SqliteStore src;
    if (!platform::said(src.open(file, true), err)) return false;
    std::string chunk;
    journal::Filter all;
    all.arrival_order = true;
    ok = platform::said(src.each(all, [&](const journal::StoredEvent& se) {
        const auto f = journal::fields(se.e);
        for (size_t i = 0; i < f.size(); ++i) {
            if (i) chunk += '\t';
            copy_field(&chunk, *f[i]);
        }
        chunk += '\n';
        if (chunk.size() > (1u << 20)) {
            if (PQputCopyData(c, chunk.data(), static_cast<int>(chunk.size())) != 1) return false;
            chunk.clear();
        }
        return true;
    }), err);
    if (ok && !chunk.empty()) ok = PQputCopyData(c, chunk.data(), static_cast<int>(chunk.size())) == 1;
    if (PQputCopyEnd(c, ok ? nullptr : "stopped") != 1) ok = false;
    PGresult* r;
    while ((r = PQgetResult(c)) != nullptr) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && ok) {
            ok = false;
            *err = PQresultErrorMessage(r);
        }
        PQclear(r);
    }
    return ok && pg_ok(c, PQexec(c, "ANALYZE events"), err);
}

// What the report would ask the server for, as GROUP BYs: events per station and
// hour, tool and command verdicts per model and per station, operators, every
// stored value's count, mean, deviation and range per station, and each unit's
// first and last time.
const char* const kGroupBys =
    "SELECT station, to_char(time AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24'), event, count(*) FROM events GROUP BY 1, 2, 3;\n"
    "SELECT model_file, subject, outcome, count(*) FROM events WHERE event IN ('tool', 'command', 'abandoned') "
    "GROUP BY 1, 2, 3;\n"
    "SELECT station, subject, outcome, count(*) FROM events WHERE event = 'tool' GROUP BY 1, 2, 3;\n"
    "SELECT operator, station, count(*) FROM events GROUP BY 1, 2;\n"
    "SELECT e.model_file, e.subject, e.detail->>'mode', e.station, v->>'item', count(*), avg((v->>'value')::float), "
    "stddev((v->>'value')::float), min((v->>'value')::float), max((v->>'value')::float) FROM events e, "
    "jsonb_array_elements(e.detail->'values') v WHERE e.event = 'store' GROUP BY 1, 2, 3, 4, 5;\n"
    "SELECT station, session, min(time), max(time) FROM events GROUP BY 1, 2;\n";

struct Run {
    int code = -1;
    double seconds = 0;
    double mb = 0;  // peak resident memory
};

// The program's report as a process of its own.
Run run_report(const std::string& program, const std::string& journal, const std::string& page) {
    Run out;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        execl(program.c_str(), program.c_str(), "report", "--journal", journal.c_str(), "-o", page.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage use{};
    if (pid < 0 || wait4(pid, &status, 0, &use) != pid) return out;
    out.seconds = seconds_since(t0);
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out.mb = static_cast<double>(use.ru_maxrss) / 1024.0;
    return out;
}

double run_psql(const std::string& uri, const std::string& dir) {
    const std::string sql = dir + "/groupbys.sql";
    std::ofstream(sql) << kGroupBys;
    const auto t0 = std::chrono::steady_clock::now();
    const std::string cmd = "psql -q -X '" + uri + "' -f '" + sql + "' >/dev/null";
    return std::system(cmd.c_str()) == 0 ? seconds_since(t0) : -1;
}

std::string server_uri(const std::string& here) {
    if (const char* u = std::getenv("IICADJ_TEST_PG"); u && *u) return u;
    std::ifstream in(here + "/pg/uri");  // the tests' server, while ctest runs one
    std::string line;
    std::getline(in, line);
    return line.rfind("postgresql:", 0) == 0 ? line : "";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes = {250000, 1000000};
    std::string dir;
    bool keep = false, server = true;
    int days = 365;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0) keep = true;
        else if (std::strcmp(argv[i], "--no-server") == 0) server = false;
        else if (i + 1 < argc && std::strcmp(argv[i], "--sizes") == 0) {
            sizes.clear();
            for (const char* p = argv[++i]; *p;) {
                char* end = nullptr;
                const long n = std::strtol(p, &end, 10);
                if (end == p) break;
                sizes.push_back(std::max(12L, n));
                p = *end == ',' ? end + 1 : end;
            }
        } else if (i + 1 < argc && std::strcmp(argv[i], "--dir") == 0) dir = argv[++i];
        else if (i + 1 < argc && std::strcmp(argv[i], "--days") == 0) days = std::max(1, std::atoi(argv[++i]));
    }
    if (sizes.empty()) return 2;
    std::sort(sizes.begin(), sizes.end());
    if (dir.empty()) {
        char tmpl[] = "bench-report-XXXXXX";
        if (!mkdtemp(tmpl)) return 2;
        dir = tmpl;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string here = std::filesystem::path(std::filesystem::read_symlink("/proc/self/exe", ec)).parent_path();
    const std::string program = here + "/iicadj";
    const std::string uri = server ? server_uri(here) : "";
    if (server && uri.empty()) std::printf("no PostgreSQL server named (IICADJ_TEST_PG): the file only\n");
    const bool psql = std::system("command -v psql >/dev/null 2>&1") == 0;

    bool pass = true;
    // Per source, the smallest and the largest size's memory.
    double first_mb[2] = {0, 0}, last_mb[2] = {0, 0};
    for (const long size : sizes) {
        const std::string journal = dir + "/year-" + std::to_string(size) + ".sqlite";
        std::filesystem::remove(journal, ec);
        std::string err;
        auto t0 = std::chrono::steady_clock::now();
        long written = 0;
        if (!write_year(journal, size, days, &written, &err)) {
            std::fprintf(stderr, "bench_report_year: %s\n", err.c_str());
            return 2;
        }
        std::printf("%ld events written in %.1f s\n", written, seconds_since(t0));
        for (int source = 0; source < 2; ++source) {
            std::string target = journal;
            double psql_s = -1;
            if (source == 1) {
                if (uri.empty()) continue;
                const std::string db = "iicadj_bench_year_" + std::to_string(size);
                t0 = std::chrono::steady_clock::now();
                if (!load_server(uri, db, journal, &err)) {
                    std::fprintf(stderr, "bench_report_year: the server: %s\n", err.c_str());
                    return 2;
                }
                target = with_database(uri, db);
                std::printf("  copied onto the server in %.1f s\n", seconds_since(t0));
                if (psql) psql_s = run_psql(target, dir);
            }
            const Run r = run_report(program, target, dir + "/year.html");
            std::printf("  %-6s %8ld events: exit %d, %.2f s, %.0f events/s, peak RSS %.1f MB", source ? "server" : "file",
                        written, r.code, r.seconds, static_cast<double>(written) / std::max(r.seconds, 1e-9), r.mb);
            if (psql_s > 0) std::printf("; psql's GROUP BYs %.2f s, the report %.2f x", psql_s, r.seconds / psql_s);
            std::printf("\n");
            if (r.code != 0 || r.seconds > kLimitSeconds || r.mb > kLimitMb) pass = false;
            if (first_mb[source] == 0) first_mb[source] = r.mb;
            last_mb[source] = r.mb;
        }
    }
    for (int source = 0; source < 2; ++source) {
        if (first_mb[source] == 0 || sizes.size() < 2) continue;
        const double growth = last_mb[source] / first_mb[source] - 1;
        std::printf("%s: memory at %ld events %+.1f %% of that at %ld\n", source ? "server" : "file", sizes.back(),
                    100 * growth, sizes.front());
        if (growth > kFlatShare) pass = false;
    }
    if (!keep) std::filesystem::remove_all(dir, ec);
    std::printf("%s (limits %.0f s, %.0f MB, %.0f %% more memory at the largest size)\n", pass ? "PASS" : "FAIL",
                kLimitSeconds, kLimitMb, 100 * kFlatShare);
    return pass ? 0 : 1;
}
