// What the two stores share: the schema version, the filter of the journal listing
// and the statement that reads it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "journal/event.h"

namespace journal {

// The schema this program writes; a journal with a higher version is not touched,
// one with a lower version is brought up to this one in place (upgrade_sql).
// 1: the events. 2: each event names the model record's SHA-256; the line's server
// holds the model repository.
inline constexpr int kSchemaVersion = 2;

// Which events the listing shows; empty fields do not filter.
struct Filter {
    std::string since;  // stored-form time (parse_time): events at or after it
    std::string model;  // a model name (DEMO), model file (DEMO.SFD) or work name (DEMO.DAT)
    std::string event;  // an event kind
};

// An event read back, with its row number in the store (the order events arrived).
struct StoredEvent {
    long long id = 0;
    Event e;
};

// Takes one event read back; false stops the reading.
using EachEvent = std::function<bool(const StoredEvent&)>;

// The listing's SELECT, newest last, with placeholders written by mark ('?' for
// SQLite, '$' for PostgreSQL, both numbered), and the values to bind, in order.
// The statement is made of fixed pieces only: what the user typed is only bound.
// A journal of an older schema (read, not upgraded) gives its missing columns empty.
std::string select_sql(const Filter& f, char mark, std::vector<std::string>* params,
                       int stored_version = kSchemaVersion);

// The statements that make the schema where it is missing: the schema version's
// table, the events table (its row number of the given type, then every column of
// kColumns as text, event_id unique) and its index on the time.
std::string schema_sql(const char* id_column);

// The statements that bring a journal of the given version to kSchemaVersion (the
// version's row itself is the caller's to write).
std::string upgrade_sql(int from_version);

// The line's model repository, on the server only: every published version of each
// model file, and each release of a version to the line (the latest release of a
// model is the version the stations take).
std::string models_schema_sql();

// The INSERT of one event with its columns bound in the order of kColumns.
std::string insert_sql(char mark, const char* tail);

}  // namespace journal
