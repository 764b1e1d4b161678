// The station journal: every stored alignment, command, tool verdict, model save and
// chip write, one event each. The screens queue an event with one short call; the
// queue is written while the program waits for a key (never inside a bus transfer
// or a pause) to the station's SQLite file, and where a line's server is named, a
// thread of its own sends the file's events on to PostgreSQL, so that no key ever
// waits for the server. A journal that cannot be written never stops the alignment: the
// operator sees a note once, the reason goes to standard error at the end, and the
// events are kept (in the file while the server cannot be reached, in memory while
// the file cannot be written).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "journal/event.h"

namespace journal {

// The station's file in the model directory when --journal names no other.
inline constexpr const char* kDefaultFile = "iicadj.journal.sqlite";

struct Settings {
    // Empty: kDefaultFile. A postgresql:// URI: that server, with kDefaultFile as the
    // station's own copy and queue. Anything else: the journal file to use.
    std::string target;
    std::string station;  // host name or --station NAME
    std::string operator_name;  // --operator NAME or $IICADJ_OPERATOR; may be empty
    bool units = false;         // --units: every monitor named by its serial number
    std::string backend;  // "simulated", "port /dev/parport0", ...
    std::string version;  // "iicadj 1.0.0"
    // A command of the command line (the subject of its session's start and end)
    // and the model file it was given; empty for the screens, whose model is the
    // work name's.
    std::string command;
    std::string model_file;
    std::string model_sha256;  // the SHA-256 of the command's model file, if it has one
};

// Start a session: its start event is queued; the journal writes from now on.
void start(const Settings& s);
// Queue one event of the given kind: which screen, command, tool or table, the
// outcome as the operator saw it, and the values. The time, station, model and
// backend are taken here.
void record(std::string_view event, std::string_view subject, std::string_view outcome,
            const Detail& detail = Detail());

// A released version of a model, as the line's repository gave it: the events of a
// record read from bytes with this SHA-256 name that release.
void know_release(const std::string& sha256, const std::string& name, int version);
// An event about one model file rather than the record in use (a released file
// brought in): its file, the SHA-256 of its bytes and, where they are a release,
// which one (name and version; empty otherwise).
struct ModelNamed {
    std::string file, sha256, release_name;
    int release_version = 0;
};
void record_for(const ModelNamed& model, std::string_view event, std::string_view subject,
                std::string_view outcome, const Detail& detail = Detail());

// A wait for the monitor that the operator gave up with Esc, as an event of its own
// ("abandoned"): attempt is what would have been recorded (store, command, tool),
// subject the screen, command or tool. Returns answered, so that a caller can write
// `if (journal::reached(wait_monitor(), "tool", "WRITE EDID"))`.
bool reached(bool answered, std::string_view attempt, std::string_view subject);

// The monitor under work from now on, by its serial number (empty: none): every
// event after this names it. And who works at the station, where the program asked.
void set_unit(std::string_view serial);
bool units();  // whether the session names its units (--units)
void set_operator(std::string_view name);
const std::string& unit();
// The station's name of the session under way (empty when none): the line's server
// shows its sessions by it.
const std::string& station();
const std::string& operator_name();

// Write what is queued. The front ends call this through the platform's wait hook.
void flush();

// Waits at most ms for the server's writer to be through with what it was given
// (delivered or failed); true when it is, or when there is no server.
bool settle(int64_t ms);

// End the session: its end event with the exit code is written with everything
// still queued, the server is given at most 5 s to take what is left, and the
// stores are closed. Returns what standard error should say (empty when all was
// written). When events are left unwritten (unwritten() is then not 0), the end
// event among them says code_if_lost instead: the code a program ends with when its
// journal lost events.
std::string finish(int exit_code, int code_if_lost);
inline std::string finish(int exit_code) { return finish(exit_code, exit_code); }

// Events queued and not yet in the station's file (or on the server, when the file
// cannot be written), and events in the file not yet on the server.
size_t unwritten();
size_t unsent();

}  // namespace journal
