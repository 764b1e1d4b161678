// One journal event: what happened at the station, when, with which model, and how
// it ended. The same record goes to the station's SQLite file and to a line's
// PostgreSQL server.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace journal {

struct Event {
    std::string event_id;    // unique for the station: "<session>-<number in the session>"
    std::string session;     // 16 hex digits drawn at the start of the program
    std::string time;        // UTC, ISO 8601 with milliseconds: 2026-12-24T06:12:32.123Z
    std::string station;     // host name or --station NAME
    std::string model_file;  // NAME.SFD in use
    std::string work_name;   // the work name shown in the title line
    std::string model_sha256;  // SHA-256 of the model record in use (64 hex digits), or empty
    std::string backend;     // "simulated", "port /dev/parport0", ...
    std::string event;       // the kind: session-start, store, command, tool, ...
    std::string subject;     // which screen, command, tool or table
    std::string outcome;     // as the screen showed it
    std::string detail;      // a JSON object with the values (may be "{}")
    std::string unit;        // the serial number of the monitor under work, or empty
    std::string operator_name;  // who works at the station (--operator), or empty
    // The released model the record in use came from: its name, version and the
    // release's SHA-256 (all empty when the model file is no published version the
    // station knows of). model_sha256 is the record as it is now, stores included.
    std::string release_name;
    std::string release_version;
    std::string release_sha256;
    std::string hash;        // SHA-256 (hex) over the station's previous event's hash and this event
};

// The columns, in the order of the schema (the local row number "id" first).
inline constexpr const char* kColumns[] = {"event_id",     "session",         "time",           "station",
                                           "model_file",   "work_name",       "model_sha256",   "backend",
                                           "event",        "subject",         "outcome",        "detail",
                                           "unit",         "operator",        "release_name",   "release_version",
                                           "release_sha256", "hash"};
inline constexpr int kColumnCount = 18;
// Whether a column came with schema version 3 (the release): an event without it
// (an older one) has it empty.
bool since_version_3(std::string_view column);

// The kinds of event the program records.
inline constexpr const char* kKinds[] = {"session-start", "session-end", "store",      "command",
                                         "tool",          "model-save",  "model-select", "editor-save",
                                         "chip-write",    "abandoned",   "model-pull",   "gap"};
bool is_kind(std::string_view kind);

// The hash of e chained to prev (the hash of the station's event before it, empty
// for its first): SHA-256 over prev and every column but the hash, each with its
// length, the detail in its canonical JSON form (keys sorted, no blanks), so that
// the server's JSON type, which keeps no spelling of its own, gives the same hash.
// The columns of version 3 count only where they are not empty, each with its name,
// so that the events of older journals keep their hashes.
std::string chain_hash(const std::string& prev, const Event& e);

// The deepest nesting of a detail's objects and arrays that the program reads as
// JSON; a deeper one (never written here) stands as the text it is.
inline constexpr int kMaxJsonDepth = 256;
// A detail in its canonical JSON form (keys sorted, no blanks), or the text as it
// is where it is no JSON or nested deeper than kMaxJsonDepth.
std::string canonical_json(const std::string& text);

// Text as every store can hold it: valid UTF-8 without NUL. A NUL byte, and a byte
// that is no part of a UTF-8 character, become "\xNN" (text from a file or read
// from a monitor); all else is kept as it is.
std::string storable(std::string_view text);
// Whether text is valid UTF-8 (what the line's server takes) without NUL.
bool is_storable(std::string_view text);

// The columns of an event in the order of kColumns.
std::vector<const std::string*> fields(const Event& e);
std::vector<std::string*> fields(Event& e);

// Milliseconds since the epoch as "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string iso_time(int64_t epoch_ms);
// A time given on the command line ("2026-12-24", "2026-12-24T06:00",
// "2026-12-24 06:00:05", with or without a trailing Z; always UTC) in the stored
// form, for comparison with stored times. False when it is none of these.
bool parse_time(std::string_view text, std::string* iso);

// The event as one JSON object (its detail as the object it is).
std::string event_json(const Event& e, long long id = 0);

// A text of the screens as a name in the journal: without the "<<" and ">>" of a
// title, the blanks round it, and with one blank where the screen has several
// ("<< FOS  ADJUSTMENT >>" gives "FOS ADJUSTMENT", " H-POSI " gives "H-POSI").
std::string label(std::string_view screen_text);

// A byte as the journal writes it ("0x3F"), and the outcome of a frame.
std::string hex_byte(unsigned value);
inline const char* ack_outcome(bool acknowledged) { return acknowledged ? "acknowledged" : "not acknowledged"; }

// A number as the journal writes it: a whole number as one, any other as the
// shortest text that reads back the same; one that is not finite as null.
std::string number_text(double value);

// A JSON string literal (quotes included) for text. Bytes outside ASCII and control
// characters are escapes of their code; NUL, which the server's JSON type refuses,
// is the text "\x00".
std::string json_string(std::string_view text);
// A CSV field for text: as it is, or quoted (with its quotes doubled) where it holds
// a comma, a quote or a line break.
std::string csv_field(std::string_view text);

// A JSON object built field by field, in the order added.
class Detail {
public:
    Detail& add(std::string_view key, long long value);
    Detail& add(std::string_view key, std::string_view value);
    Detail& add(std::string_view key, const char* value) { return add(key, std::string_view(value)); }
    Detail& add(std::string_view key, int value) { return add(key, static_cast<long long>(value)); }
    Detail& add(std::string_view key, double value);  // as number_text writes it
    Detail& add(std::string_view key, const Detail& object);
    Detail& add(std::string_view key, const std::vector<Detail>& array);
    std::string str() const { return "{" + body_ + "}"; }
    bool empty() const { return body_.empty(); }

private:
    void key(std::string_view k);
    std::string body_;
};

}  // namespace journal
