// `iicadj report`: the line report from one or more journals (stations' files or
// the line's server) as one HTML page, and with --csv the same figures as CSV files.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/files.h"
#include "cli/options.h"
#include "journal/journal.h"
#include "journal/target.h"
#include "files/atomic_file.h"
#include "files/dosfile.h"
#include "report/figures.h"
#include "report/page.h"

namespace cli {

namespace {

constexpr const char* kDefaultPage = "iicadj-report.html";

// Reads every event of one journal in scope into the collector; false with *err.
bool read_journal(const std::string& target, const journal::Filter& f, report::Collector* c, std::string* err) {
    const auto take = [c](const journal::StoredEvent& se) {
        c->add(se.e);
        return true;
    };
    journal::TargetReader journal(target, "iicadj report");
    if (journal.missing()) {
        *err = no_journal_file(target);
        return false;
    }
    if (journal.each(f, take, err)) return true;
    // A file's messages name it; a server's are named here.
    if (journal::is_server_uri(target)) *err = journal::shown_target(target) + ": " + *err;
    return false;
}

std::string local_now() {
    const std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    char b[64];
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M %Z", &lt);
    return b;
}

std::string shifts_text(const std::vector<int>& starts) {
    std::string out;
    for (size_t i = 0; i < starts.size(); ++i) {
        char b[16];
        std::snprintf(b, sizeof b, "%s%02d:%02d", i ? ", " : "", starts[i] / 60, starts[i] % 60);
        out += b;
    }
    const std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    char zone[16];
    std::strftime(zone, sizeof zone, "%Z", &lt);
    return out + " local time (" + zone + ")";
}

// The CSV files, each replaced atomically, in dir (made when it does not exist).
bool write_csv(const std::string& dir, const report::Figures& fig, std::string* err) {
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        *err = "cannot make the directory " + dir + ": " + std::strerror(errno);
        return false;
    }
    for (const auto& [name, text] : report::csv_files(fig)) {
        const std::string path = dir + "/" + name;
        if (!write_output(path, text.data(), text.size(), err)) return false;
    }
    return true;
}

int report_run(const Settings& s) {
    std::vector<std::string> sources = s.journals;
    if (sources.empty()) sources.push_back(journal::kDefaultFile);
    const std::string output = s.output.empty() ? kDefaultPage : s.output;
    std::string err;
    // The page never goes over a journal it reads (nor over its SQLite side files).
    for (const std::string& src : sources) {
        if (journal::is_server_uri(src) || !err.empty()) continue;
        err = same_file_conflict(src, output);
        // SQLite's side files are the journal's too, whether there now or not.
        for (const char* side : {"-wal", "-shm", "-journal"})
            if (err.empty() && writes_file(output) && platform::same_file(src + side, output))
                err = "--output " + output + ": that is the journal's " + (side + 1) + " file";
    }
    if (!err.empty()) {
        std::fprintf(stderr, "iicadj: report: %s\n", err.c_str());
        return kBadUsage;
    }
    if (writes_file(output) && !platform::can_replace(output, &err)) {
        std::fprintf(stderr, "iicadj: report %s\n", err.c_str());
        return kBadUsage;
    }

    report::Scope scope;
    scope.since = s.since;
    scope.until = s.until;
    scope.station = s.only_station;
    scope.shift_starts = s.shift_starts;
    report::Collector collector(scope);
    journal::Filter f;
    f.since = s.since;
    f.until = s.until;
    f.station = s.only_station;
    f.model = s.model;
    report::Meta meta;
    for (const std::string& src : sources) {
        if (!read_journal(src, f, &collector, &err)) {
            std::fprintf(stderr, "iicadj: journal %s\n", err.c_str());
            return kBadUsage;
        }
        meta.sources.push_back(journal::shown_target(src));
    }
    const report::Figures fig = collector.finish();
    meta.generated = local_now();
    meta.since = s.since;
    meta.until = s.until;
    meta.station = s.only_station;
    meta.model = s.model;
    meta.shifts = shifts_text(scope.shift_starts);
    const std::string page = report::html_page(fig, meta);

    if (!s.csv_dir.empty() && !write_csv(s.csv_dir, fig, &err)) {
        std::fprintf(stderr, "iicadj: report %s\n", err.c_str());
        return kBadUsage;
    }
    if (!write_output(output, page.data(), page.size(), &err)) {
        std::fprintf(stderr, "iicadj: report %s\n", err.c_str());
        return kBadUsage;
    }
    if (writes_file(output))
        std::printf("%s: %lld events, %zu stored values, %zu drifting\n", output.c_str(), fig.events,
                    fig.series.size(), fig.drift.size());
    return kDone;
}

}  // namespace

void add_report_command(std::vector<Command>& t) {
    t.push_back({"report", nullptr, "[--journal FILE|URI]... [--since TIME] [--until TIME] [-o FILE]", 0, kReportOpts,
                 "the line report as one HTML page", report_run});
}

}  // namespace cli
