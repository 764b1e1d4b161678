// `iicadj report`: the line report from one or more journals (stations' files or
// the line's server) as one HTML page, and with --csv the same figures as CSV files.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

// Reads every event of one journal in scope, in time order, into take; false with *err.
bool read_journal(const std::string& target, const journal::Filter& f, const journal::EachEvent& take,
                  std::string* err) {
    journal::TargetReader journal(target, "iicadj report");
    if (journal.missing()) {
        *err = no_journal_file(target);
        return false;
    }
    if (platform::said(journal.each(f, take), err)) return true;
    // A file's messages name it; a server's are named here.
    if (journal::is_server_uri(target)) *err = journal::shown_target(target) + ": " + *err;
    return false;
}

// One journal read by a thread of its own into a short queue of batches.
struct Source {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::vector<journal::Event>> batches;
    bool done = false, stop = false, ok = true;
    std::string err;
    std::thread thread;
};

constexpr size_t kBatch = 512, kBatches = 4;

// Several journals read at once and handed on in time order, so that an event
// found in more than one reaches the collector beside its copy; memory holds a few
// batches of each. One file is read straight through.
bool read_journals(const std::vector<std::string>& targets, const journal::Filter& f, report::Collector* c,
                   std::string* err) {
    // A server's rows are read by a thread of their own too, so that its fetches
    // overlap the work on the rows before.
    if (targets.size() == 1 && !journal::is_server_uri(targets[0]))
        return read_journal(targets[0], f, [c](const journal::StoredEvent& se) { return c->add(se.e), true; }, err);
    std::vector<std::unique_ptr<Source>> sources;
    for (const std::string& target : targets) {
        sources.push_back(std::make_unique<Source>());
        Source* src = sources.back().get();
        src->thread = std::thread([src, target, &f] {
            std::vector<journal::Event> batch;
            auto hand_on = [&] {
                std::unique_lock<std::mutex> lock(src->m);
                src->cv.wait(lock, [&] { return src->batches.size() < kBatches || src->stop; });
                if (src->stop) return false;
                src->batches.push_back(std::move(batch));
                batch.clear();
                src->cv.notify_all();
                return true;
            };
            std::string e;
            const bool ok = read_journal(target, f, [&](const journal::StoredEvent& se) {
                batch.push_back(se.e);
                return batch.size() < kBatch || hand_on();
            }, &e);
            if (ok && !batch.empty()) hand_on();
            std::lock_guard<std::mutex> lock(src->m);
            src->ok = ok || src->stop;
            src->err = e;
            src->done = true;
            src->cv.notify_all();
        });
    }
    // Each journal's batch at hand and the position in it.
    std::vector<std::vector<journal::Event>> head(sources.size());
    std::vector<size_t> at(sources.size(), 0);
    std::vector<bool> finished(sources.size(), false);
    bool ok = true;
    auto refill = [&](size_t i) {
        Source& src = *sources[i];
        std::unique_lock<std::mutex> lock(src.m);
        src.cv.wait(lock, [&] { return !src.batches.empty() || src.done; });
        if (!src.batches.empty()) {
            head[i] = std::move(src.batches.front());
            src.batches.pop_front();
            at[i] = 0;
            src.cv.notify_all();
            return;
        }
        finished[i] = true;
        if (!src.ok && ok) {
            ok = false;
            *err = src.err;
        }
    };
    while (ok) {
        size_t best = sources.size();
        for (size_t i = 0; i < sources.size(); ++i) {
            if (finished[i]) continue;
            if (at[i] >= head[i].size()) refill(i);
            if (finished[i] || !ok) continue;
            if (best == sources.size() || head[i][at[i]].time < head[best][at[best]].time) best = i;
        }
        if (best == sources.size() || !ok) break;
        c->add(head[best][at[best]++]);
    }
    for (auto& src : sources) {
        {
            std::lock_guard<std::mutex> lock(src->m);
            src->stop = true;
            src->cv.notify_all();
        }
        src->thread.join();
        if (ok && !src->ok) {
            ok = false;
            *err = src->err;
        }
    }
    return ok;
}

std::string local_now() {
    const std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    char b[64];
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M %Z", &lt);
    return b;
}

std::string shifts_text(const std::vector<int>& starts, bool utc) {
    std::string out;
    for (size_t i = 0; i < starts.size(); ++i) {
        char b[16];
        std::snprintf(b, sizeof b, "%s%02d:%02d", i ? ", " : "", starts[i] / 60, starts[i] % 60);
        out += b;
    }
    return out + (utc ? " UTC" : " local time");
}

// The local zone's name: TZ's, or the system's, or its abbreviation now.
std::string zone_name() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) return tz[0] == ':' ? tz + 1 : tz;
    std::error_code ec;
    const auto link = std::filesystem::read_symlink("/etc/localtime", ec);
    const std::string target = ec ? std::string() : link.string();
    const size_t at = target.find("zoneinfo/");
    if (at != std::string::npos) return target.substr(at + 9);
    const std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    char zone[16];
    std::strftime(zone, sizeof zone, "%Z", &lt);
    return zone;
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
    if (writes_file(output) && !platform::said(platform::can_replace(output), &err)) {
        std::fprintf(stderr, "iicadj: report %s\n", err.c_str());
        return kBadUsage;
    }

    report::Scope scope;
    scope.since = s.since;
    scope.until = s.until;
    scope.station = s.only_station;
    scope.shift_starts = s.shift_starts;
    scope.baseline_since = s.baseline_since;
    scope.baseline_until = s.baseline_until;
    scope.utc = s.utc;
    scope.merged = sources.size() > 1;
    report::Collector collector(scope);
    journal::Filter f;
    // The baseline is read with the period, for its limits only.
    const bool baseline = !s.baseline_since.empty();
    f.since = s.since.empty() || !baseline ? s.since : std::min(s.since, s.baseline_since);
    f.until = s.until.empty() || !baseline ? s.until : std::max(s.until, s.baseline_until);
    f.station = s.only_station;
    f.server_detail = true;
    f.columns = {"event_id", "session", "time", "station", "model_file", "event", "subject", "outcome", "detail", "unit",
                 "operator"};
    f.model = s.model;
    report::Meta meta;
    if (!read_journals(sources, f, &collector, &err)) {
        std::fprintf(stderr, "iicadj: journal %s\n", err.c_str());
        return kBadUsage;
    }
    for (const std::string& src : sources) meta.sources.push_back(journal::shown_target(src));
    if (!collector.scratch_error().empty())
        std::fprintf(stderr, "iicadj: report: %s; the stored values were kept in memory\n", collector.scratch_error().c_str());
    const report::Figures fig = collector.finish();
    meta.generated = local_now();
    meta.since = s.since;
    meta.until = s.until;
    meta.station = s.only_station;
    meta.model = s.model;
    meta.shifts = shifts_text(scope.shift_starts, s.utc);
    meta.zone = zone_name();
    if (baseline) meta.baseline = "from " + s.baseline_since + " until (before) " + s.baseline_until + " UTC";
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
