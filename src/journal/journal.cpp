// The station journal: events queued from the screens, written to the station's
// file in the waits, the server fed from there, the notes when either fails.
#include "journal/journal.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <random>

#include "journal/details.h"
#include "journal/pg_store.h"
#include "journal/server_writer.h"
#include "journal/sqlite_store.h"
#include "journal/target.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "files/digest.h"
#include "process/operator.h"
#include "process/reset.h"
#include "process/wait_hook.h"

namespace journal {

namespace {

// How long the end of a session waits for the server to take what is left.
constexpr int64_t kFinishMs = 5000;

struct State {
    bool active = false;
    Settings settings;
    std::string local_path;
    std::string session;
    long long next = 1;
    std::deque<Event> queue;  // not yet written anywhere
    bool fresh = false;  // an event came since the last attempt
    SqliteStore local;
    std::unique_ptr<ServerWriter> server;
    std::string local_problem;  // the last reason the file could not be written
    std::string last_hash;      // of the station's latest event written
    std::string unit;           // the serial number of the monitor under work
    std::string local_gone;     // why the file opened before is no longer used
    std::string identity;       // the station's, from the file removed under it
    // Events of the queue the server took from memory while the file could not: the
    // file still takes them when it can (not queued for the server again), so that
    // its chain and the server's stay the same.
    std::set<std::string> on_server;
    std::string server_problem;
    std::vector<std::string> refused;  // the events the server refused this session, one line each
    bool noted = false;
    bool refusal_noted = false;
    // The session's start is queued at the first write, so that it names the model
    // the program loaded at its start; its time is the time of the start.
    bool start_pending = false;
    int64_t start_ms = 0;
};

std::unique_ptr<State> g_state = std::make_unique<State>();

State& st() { return *g_state; }

platform::StateReset journal_reset([] { g_state = std::make_unique<State>(); });

// The released versions the station knows of, by the SHA-256 of their bytes: the
// program's, not a session's.
std::map<std::string, std::pair<std::string, int>> g_releases;
platform::StateReset releases_reset([] { g_releases.clear(); });

std::string new_session_id() {
    std::random_device rd;
    char buf[20];
    std::snprintf(buf, sizeof buf, "%08x%08x", rd(), rd());
    return buf;
}

int64_t wall_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The note, once a session, drawn over whatever the screen shows; the screen's own
// window, colour and cursor are put back after it.
void note(const char* text, int col = 20) {
    State& s = st();
    if (s.noted) return;
    s.noted = true;
    platform::say(text, {.gives_way = true, .keep_screen = true, .col = col});
}

Event make_event(long long number, int64_t ms, std::string_view event, std::string_view subject,
                 std::string_view outcome, const Detail& detail);

// Queued events into the station's file.
void write_local(bool show_note) {
    State& s = st();
    if (s.queue.empty()) return;
    std::string err;
    // A file removed under the program (or its directory), or replaced, takes no
    // more events: they would be lost with it. The file at the path now takes them,
    // when one can be opened or made there.
    if (s.local.is_open() && !platform::said(s.local.in_place(), &s.local_gone)) {
        // The station stays who it was in the file made in its place.
        const auto identity = s.local.identity();
        s.identity = identity ? *identity : std::string();
        s.local.close();
        // The write-ahead log and its index beside a removed file are the old
        // file's (the server's writer may still be reading it through them): a file
        // made at the path must not take them for its own.
        if (::access(s.local_path.c_str(), F_OK) != 0 && errno == ENOENT)
            for (const char* side : {"-wal", "-shm"}) ::unlink((s.local_path + side).c_str());
    }
    if (!s.local.is_open() && !platform::said(s.local.open(s.local_path, false), &err)) {
        s.local_problem = s.local_gone.empty() ? err : s.local_gone + "; " + err;
    } else {
        // A file made (or found) in the place of the one removed does not hold the
        // events before: the place is recorded as a gap, chained to the newest event
        // the old file took, so that this file's chain, and the server's, hold.
        if (!s.local_gone.empty() && !s.identity.empty()) (void)platform::said(s.local.adopt_identity(s.identity), &err);
        if (!s.local_gone.empty() && !s.last_hash.empty()) {
            const std::string reason = s.local_gone + "; the events before are in that file (and on the line's "
                                       "server), the station went on in this one";
            Event gap = make_event(s.next++, wall_ms(), "gap", "journal file", "",
                                   Detail().add("reason", reason).add("head", s.last_hash));
            gap.time = s.queue.front().time;  // where it is: before what it precedes
            s.queue.push_front(std::move(gap));
        }
        s.local_gone.clear();
        while (!s.queue.empty()) {
            const bool sent = s.on_server.count(s.queue.front().event_id) > 0;
            if (!platform::said(s.local.append(s.queue.front(), s.server != nullptr && !sent), &s.last_hash, &err)) {
                s.local_problem = err;
                // A file that failed once is opened afresh at the next try (the
                // disk may have room again, or the file may be writable again).
                s.local.close();
                break;
            }
            s.on_server.erase(s.queue.front().event_id);
            s.queue.pop_front();
            s.local_problem.clear();
        }
    }
    // What only memory holds is chained on from the last event the file took (the
    // file chains it again from its own when it takes it).
    for (Event& e : s.queue) {
        if (e.hash.empty()) e.hash = chain_hash(s.last_hash, e);
        s.last_hash = e.hash;
    }
    if (!s.queue.empty() && show_note) note(" Journal can't be written! Events kept in memory ");
}

// The server's writer is told of what the file now holds (and of what only memory
// holds); what it took from memory leaves the queue.
void send_server(bool show_note) {
    State& s = st();
    if (!s.server) return;
    for (const std::string& id : s.server->take_sent_from_memory()) s.on_server.insert(id);
    if (s.fresh) {
        std::vector<Event> memory_only;
        for (const Event& e : s.queue)
            if (!s.on_server.count(e.event_id)) memory_only.push_back(e);
        s.server->kick(std::move(memory_only));
    }
    s.server_problem = s.server->problem();
    const std::vector<std::string> refused = s.server->take_refused();
    s.refused.insert(s.refused.end(), refused.begin(), refused.end());
    // Said once a session, whatever other note was shown: the rest goes on.
    if (!refused.empty() && show_note && !s.refusal_noted) {
        s.refusal_noted = true;
        platform::say(" Journal server refused an event! Set aside here ", {.keep_screen = true});
    }
    if (s.server->name_refused() && show_note)
        note(" Station name held by another station! Start with --station NAME ", 7);
    else if (!s.server_problem.empty() && show_note)
        note(" Journal server unreachable! Events kept locally ");
}

Event make_event(long long number, int64_t ms, std::string_view event, std::string_view subject,
                 std::string_view outcome, const Detail& detail) {
    const State& s = st();
    Event e;
    char num[24];
    std::snprintf(num, sizeof num, "%06lld", number);
    e.session = s.session;
    e.event_id = s.session + "-" + num;
    e.time = iso_time(ms);
    e.station = s.settings.station;
    const bool screens = s.settings.command.empty();
    e.model_file = screens ? model_file_of(workname) : s.settings.model_file;
    e.work_name = screens ? workname : "";
    // The record in use as it is now: what the monitor is being aligned with; and the
    // release it came from, where the bytes it was read from are one.
    e.model_sha256 = screens ? platform::sha256_hex(&FDATA, sizeof FDATA) : s.settings.model_sha256;
    const auto release = g_releases.find(screens ? loaded_record_sha256() : s.settings.model_sha256);
    if (release != g_releases.end()) {
        e.release_name = release->second.first;
        e.release_version = std::to_string(release->second.second);
        e.release_sha256 = release->first;
    }
    e.backend = s.settings.backend;
    e.event = event;
    e.subject = subject;
    e.outcome = outcome;
    e.detail = detail.str();
    e.unit = s.unit;
    e.operator_name = s.settings.operator_name;
    // Names from files (the work file, a model's file name) and texts read from the
    // monitor go in as every store can hold them.
    for (std::string* text : {&e.station, &e.model_file, &e.work_name, &e.backend, &e.subject, &e.outcome, &e.unit,
                              &e.operator_name})
        if (!is_storable(*text)) *text = storable(*text);
    return e;
}

void write_all(bool show_note) {
    State& s = st();
    if (s.active && s.start_pending) {
        s.start_pending = false;
        s.queue.push_front(make_event(1, s.start_ms, "session-start", s.settings.command, s.settings.version,
                                      Detail().add("version", s.settings.version)));
        s.fresh = true;
    }
    if (!s.active) return;
    if (s.fresh) write_local(show_note);
    send_server(show_note);
    s.fresh = false;
}

}  // namespace

void start(const Settings& settings) {
    g_state = std::make_unique<State>();
    State& s = st();
    s.active = true;
    s.settings = settings;
    s.session = new_session_id();
    s.local_path = station_file(settings.target);
    if (is_server_uri(settings.target)) s.server = std::make_unique<ServerWriter>(settings.target, s.local_path, settings.station);
    s.start_pending = true;
    s.start_ms = wall_ms();
    s.next = 2;
    platform::set_wait_hook(flush);
}

void record(std::string_view event, std::string_view subject, std::string_view outcome, const Detail& detail) {
    State& s = st();
    if (!s.active) return;
    s.queue.push_back(make_event(s.next++, wall_ms(), event, subject, outcome, detail));
    s.fresh = true;
}

void know_release(const std::string& sha256, const std::string& name, int version) {
    g_releases[sha256] = {name, version};
}

void record_for(const ModelNamed& model, std::string_view event, std::string_view subject, std::string_view outcome,
                const Detail& detail) {
    State& s = st();
    if (!s.active) return;
    Event e = make_event(s.next++, wall_ms(), event, subject, outcome, detail);
    e.model_file = model.file;
    e.model_sha256 = model.sha256;
    e.release_name = model.release_name;
    e.release_version = model.release_name.empty() ? "" : std::to_string(model.release_version);
    e.release_sha256 = model.release_name.empty() ? "" : model.sha256;
    s.queue.push_back(std::move(e));
    s.fresh = true;
}

void set_unit(std::string_view serial) { st().unit = serial; }
bool units() { return st().active && st().settings.units; }
void set_operator(std::string_view name) { st().settings.operator_name = name; }
const std::string& unit() { return st().unit; }
const std::string& station() { return st().settings.station; }
const std::string& operator_name() { return st().settings.operator_name; }

bool reached(bool answered, std::string_view attempt, std::string_view subject) {
    if (!answered) record("abandoned", subject, "given up with Esc", AbandonedDetail{std::string(attempt)}.detail());
    return answered;
}

void flush() { write_all(true); }

namespace {

Event& end_event(Event& e, int exit_code) {
    e.outcome = "exit " + std::to_string(exit_code);
    e.detail = Detail().add("exit_code", exit_code).str();
    return e;
}

}  // namespace

std::string finish(int exit_code, int code_if_lost) {
    State& s = st();
    if (!s.active) return "";
    platform::set_wait_hook(nullptr);
    record("session-end", s.settings.command, "", Detail());
    const std::string end_id = end_event(s.queue.back(), exit_code).event_id;
    write_all(false);
    if (s.server) {
        s.server->stop(kFinishMs);
        s.fresh = false;
        send_server(false);
    }
    std::string report;
    // What the server took from memory is recorded there, not lost; the file lacks
    // it (the server's writer records the gap at the next start).
    size_t server_only = 0;
    for (auto it = s.queue.begin(); it != s.queue.end();) {
        if (s.on_server.erase(it->event_id) > 0) {
            it = s.queue.erase(it);
            ++server_only;
        } else {
            ++it;
        }
    }
    if (server_only > 0)
        report += "iicadj: journal " + s.local_path + ": " + std::to_string(server_only) +
                  " events are on the line's server only: the file could not take them\n";
    if (!s.queue.empty()) {
        // The end, when it is among the events left, says the code the program ends
        // with now.
        for (Event& e : s.queue)
            if (e.event_id == end_id) end_event(e, code_if_lost);
        // The store's reasons begin with the file's name already.
        const bool named = s.local_problem.rfind(s.local_path + ": ", 0) == 0;
        report += "iicadj: journal " + (named ? "" : s.local_path + ": ") + s.local_problem;
        if (s.server) report += "; server " + s.server_problem;
        report += "\niicadj: " + std::to_string(s.queue.size()) + " events could not be recorded:\n";
        for (const Event& e : s.queue) report += event_json(e) + "\n";
    } else if (s.server && !s.server_problem.empty()) {
        report += "iicadj: journal server " + s.server_problem + "; " +
                  std::to_string(unsent()) + " events kept in " + s.local_path + ", sent at the next start\n";
    }
    if (!s.refused.empty()) {
        report += "iicadj: journal server refused " + std::to_string(s.refused.size()) + " event" +
                  (s.refused.size() == 1 ? "" : "s") + ", kept aside in " + s.local_path +
                  " and offered again at the next start:\n";
        for (const std::string& line : s.refused) report += "iicadj:   " + line + "\n";
    }
    s.local.close();
    s.server.reset();
    s.active = false;
    return report;
}

bool settle(int64_t ms) {
    State& s = st();
    return !s.server || s.server->settle(ms);
}

size_t unwritten() {
    const State& s = st();
    return static_cast<size_t>(std::count_if(s.queue.begin(), s.queue.end(),
                                             [&](const Event& e) { return !s.on_server.count(e.event_id); }));
}
size_t unsent() {
    State& s = st();
    if (!s.server || !s.local.is_open()) return 0;
    const auto n = s.local.pending_count();
    return n ? static_cast<size_t>(*n) : 0;
}

}  // namespace journal
