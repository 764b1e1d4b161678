// The line report over a year of a line: one million events (eight stations, three
// models, a unit every few minutes with its stores, commands and tools) in a
// station journal file, then `iicadj report` over it, timed.
//
//   bench_report_year [--events N] [--days D] [--dir DIR] [--keep]
//
// The events span D days (365 unless given). --keep leaves the journal and the page in DIR (a scratch directory unless given).
// Prints how long writing the journal and making the report took, the events read
// per second and the page's size, then PASS (the report within 10 s) or FAIL; exits 1
// on FAIL.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "journal/details.h"
#include "journal/event.h"
#include "journal/sqlite_store.h"

namespace {

constexpr double kLimitSeconds = 10;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A year of sessions, written in batches of one transaction each.
bool write_year(const std::string& path, long total, int days, long* written_out, std::string* err) {
    journal::SqliteStore db;
    if (!db.open(path, false, err)) return false;
    std::mt19937 rng(7);
    const char* const models[] = {"DC17.SFD", "DC19.SFD", "K15.SFD"};
    const char* const tools[] = {"WRITE EDID", "WRITE 2421", "READ 2421"};
    const char* const items[] = {"H-POSI", "H-SIZE", "V-POSI", "V-SIZE", "PIN", "TRAPEZ", "PARALL", "TILT"};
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
        int64_t t = start + session * step;
        int n = 0;
        auto add = [&](const char* kind, const std::string& subject, const std::string& outcome,
                       const std::string& detail) {
            e.event_id = e.session + "-" + std::to_string(++n);
            e.time = journal::iso_time(t);
            t += 20000;
            e.event = kind;
            e.subject = subject;
            e.outcome = outcome;
            e.detail = detail;
            batch.push_back(e);
            ++written;
        };
        add("session-start", "", "iicadj 1.0.0", R"({"version":"iicadj 1.0.0"})");
        for (int s = 0; s < 7; ++s) {
            // The detail as the adjustment screens write it, through the same code.
            journal::StoreDetail d;
            d.number_name = "mode";
            d.number = 1 + s;
            for (int i = 0; i < 8; ++i) {
                std::normal_distribution<double> v(120 + 4 * i, 3);
                d.values.push_back({items[i], static_cast<double>(static_cast<int>(v(rng))), 255});
            }
            d.model_file = "saved";
            add("store", "FOS ADJUSTMENT", "stored", d.detail().str());
        }
        add("command", "DEGAUSS", rng() % 50 ? "acknowledged" : "not acknowledged", R"({"code":"0x00","value":0})");
        add("tool", tools[session % 3], rng() % 20 ? (session % 3 == 0 ? "EDID Write OK !!" : session % 3 == 1 ? "chksum = 00" : "O.K")
                                                   : "not acknowledged", "{}");
        add("session-end", "", "exit 1", R"({"exit_code":1})");
        if (batch.size() >= 50000 || written >= total) {
            if (!db.append(batch, false, err)) return false;
            batch.clear();
        }
    }
    *written_out = written;  // the last session is finished: a few more than asked
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long events = 1000000;
    std::string dir;
    bool keep = false;
    int days = 365;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0) keep = true;
        if (i + 1 < argc && std::strcmp(argv[i], "--events") == 0) events = std::max(12L, std::atol(argv[++i]));
        else if (i + 1 < argc && std::strcmp(argv[i], "--dir") == 0) dir = argv[++i];
        else if (i + 1 < argc && std::strcmp(argv[i], "--days") == 0) days = std::max(1, std::atoi(argv[++i]));
    }
    if (dir.empty()) {
        char tmpl[] = "bench-report-XXXXXX";
        if (!mkdtemp(tmpl)) return 2;
        dir = tmpl;
    }
    const std::string journal = dir + "/year.sqlite", page = dir + "/year.html";
    std::filesystem::remove(journal);
    std::string err;
    auto t0 = std::chrono::steady_clock::now();
    long written = 0;
    if (!write_year(journal, events, days, &written, &err)) {
        std::fprintf(stderr, "bench_report_year: %s\n", err.c_str());
        return 2;
    }
    std::printf("journal of %ld events written in %.1f s\n", written, seconds_since(t0));

    std::vector<std::string> words = {"iicadj", "report", "--journal", journal, "-o", page};
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    t0 = std::chrono::steady_clock::now();
    const int code = cli::run(static_cast<int>(words.size()), args.data());
    const double took = seconds_since(t0);
    std::error_code ec;
    const auto size = std::filesystem::file_size(page, ec);
    std::printf("report: exit %d, %.2f s, %.0f events read per second, page %.1f MB\n", code, took,
                static_cast<double>(written) / took, static_cast<double>(size) / 1e6);
    if (!keep) std::filesystem::remove_all(dir, ec);
    const bool pass = code == 0 && took <= kLimitSeconds;
    std::printf("%s (limit %.0f s)\n", pass ? "PASS" : "FAIL", kLimitSeconds);
    return pass ? 0 : 1;
}
