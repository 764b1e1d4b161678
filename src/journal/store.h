// What the two stores share: the schema and its version, the filter of the journal
// listing, the statements that read and write it, and the check of the hash chain.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "journal/event.h"

namespace journal {

// The schema this program writes; a journal with a higher version is not touched,
// one of version 1 is brought to this one in place. 2: times and details in the
// server's own types, the hash chain, unit and operator, the SHA-256 of the model
// record each event was made with, and on the server the model repository. 3: the
// release each event's record came from.
inline constexpr int kSchemaVersion = 3;

// Which events the listing shows; empty fields do not filter.
struct Filter {
    std::string since;  // stored-form time (parse_time): events at or after it
    std::string model;  // a model name (DEMO), model file (DEMO.SFD) or work name (DEMO.DAT)
    std::string event;  // an event kind
    std::string until;  // stored-form time: events before it
    std::string station;
    std::string unit;
    bool arrival_order = false;  // in the order the events arrived, not by time
};

// An event read back, with its row number in the store (the order events arrived).
struct StoredEvent {
    long long id = 0;
    Event e;
};

// An event of the station's file that the line's server refused, with its reason
// and when it did.
struct SetAsideEvent {
    StoredEvent event;
    std::string reason;
    std::string time;
};

// Takes one event read back; false stops the reading.
using EachEvent = std::function<bool(const StoredEvent&)>;

// Which store a statement is for: placeholders ('?1' or '$1'), and the server's own
// types for the time (timestamptz) and the detail (jsonb).
enum class Dialect { kSqlite, kPostgres };

// The listing's SELECT with its placeholders, and the values to bind, in order. The
// statement is made of fixed pieces only: what the user typed is only bound.
// version: the journal's schema version (a version 1 file, read where it stands,
// has no unit, operator or hash: they read as empty).
std::string select_sql(const Filter& f, Dialect d, int version, std::vector<std::string>* params);

// The statements that make the schema where it is missing: the schema version's
// table and the events table (its row number, then every column of kColumns,
// (station, event_id) unique). Indexes come after an upgrade: index_sql.
std::string schema_sql(Dialect d);
std::string index_sql();
// Version 2 to 3 in place: the release's columns, empty in the rows there.
std::string upgrade_from_2_sql();

// The line's model repository, on the server only (part of its version 2): every
// published version of each model file, and each release of a version to the line
// (a model's latest release is the version the stations take).
std::string models_schema_sql();

// The INSERT of one event with its columns bound in the order of kColumns.
std::string insert_sql(Dialect d, const char* tail);

// The position of the first event, in the order given (each station's own, in the
// order they arrived), whose hash does not follow from the station's event before
// it; -1 when every one fits.
long long first_broken_link(const std::vector<StoredEvent>& evs);
// Gives every event its hash, chained in the order given: what an upgrade from
// version 1, whose events had none, does once.
void chain(std::vector<StoredEvent>* evs);

}  // namespace journal
