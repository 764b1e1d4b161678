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
// release each event's record came from. 4: each station's identity (the file's
// own, and on the server the one that holds each station name).
inline constexpr int kSchemaVersion = 4;

// Which events the listing shows; empty fields do not filter.
struct Filter {
    std::string since;  // stored-form time (parse_time): events at or after it
    std::string model;  // a model name (DEMO), model file (DEMO.SFD) or work name (DEMO.DAT)
    std::string event;  // an event kind
    std::string until;  // stored-form time: events before it
    std::string station;
    std::string unit;
    bool arrival_order = false;  // in the order the events arrived, not by time
    // The server's detail as its JSON type spells it, not made compact (the typed
    // readers of journal/details.h take either): for readers of many events.
    bool server_detail = false;
    // The columns a reader needs (names of kColumns); the others come back empty,
    // so a reader of a year of events does not fetch what it does not read. Empty:
    // every column.
    std::vector<std::string> columns;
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
// What any older version ends its upgrade with (the tables of version 4 are made
// where missing, as every version's are).
std::string upgraded_sql();
// The station's identity: in its file, the one made at its first start; on the
// server, which identity holds each station name.
std::string identity_schema_sql(Dialect d);

// The line's model repository, on the server only (part of its version 2): every
// published version of each model file, and each release of a version to the line
// (a model's latest release is the version the stations take).
std::string models_schema_sql();

// The INSERT of one event with its columns bound in the order of kColumns.
std::string insert_sql(Dialect d, const char* tail);

// A gap in a station's chain that the station knows of and recorded as such: an
// event of the kind "gap", whose detail says why ("reason") and how the chain goes
// on over it. "head": the hash of the station's newest event when the gap began;
// the gap event is chained to it, so that a store that lacks the events up to it
// (a journal file made afresh) still has a chain that holds. "resume": the hash the
// station's next event is chained to (the events between are in another store: the
// server's copy of what the station's file could not take).
struct GapLinks {
    std::string reason, head, resume;
    bool has_head = false, has_resume = false;
};
// The links of a gap event; false for any other event.
bool gap_links(const Event& e, GapLinks* out);
// What a station's next event is chained to after e: its hash, or a gap's resume.
std::string chained_after(const Event& e);

// What verifying a store's chains found.
struct ChainCheck {
    long long broken = -1;  // the first event (its position) that does not fit; -1: none
    struct Gap {
        size_t at;           // the gap event's position
        std::string reason;  // as the station recorded it
    };
    std::vector<Gap> gaps;  // gaps the station knows of, in this store
    size_t unchained = 0;   // events of schema version 1, made before the chain (unchecked)
};
// Each station's chain, in the order given (each station's own, in the order they
// arrived): every hash must follow from the station's event before it, or from a
// gap's links. version_1: the store was read as schema version 1 (its events have
// no hash).
ChainCheck check_chain(const std::vector<StoredEvent>& evs, bool version_1 = false);
// The position of the first event that does not fit; -1 when every one fits.
long long first_broken_link(const std::vector<StoredEvent>& evs);
// Gives every event its hash, chained in the order given: what an upgrade from
// version 1, whose events had none, does once.
void chain(std::vector<StoredEvent>* evs);

}  // namespace journal
