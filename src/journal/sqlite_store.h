// The station's journal file: SQLite in WAL mode, one transaction per event, every
// commit synced to the disk. It also holds the events still to be sent to a line's
// server ("pending"), so that none is lost while the server cannot be reached.
#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "journal/store.h"
#include "process/outcome.h"

struct sqlite3;

namespace journal {

class SqliteStore {
public:
    SqliteStore() = default;
    ~SqliteStore();
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // Open the file, creating it and its schema when it does not exist. With
    // read_only, an existing file is only read (for the listing) and nothing is created.
    platform::Outcome<> open(const std::string& path, bool read_only);
    bool is_open() const { return db_ != nullptr; }
    // The schema version of the file open (one read as it stands may be older).
    int version() const { return version_; }
    void close();
    // This connection's close leaves the write-ahead log where it is: a second
    // connection to a file that may be removed and made again under it must never
    // take away the log of the file now at the path.
    void keep_log_on_close();
    // Whether the file at the path is still the one opened (the same device and
    // inode): a journal whose file was removed (or its directory), or replaced by
    // another, would write into a file nobody sees. A failure with the reason otherwise.
    platform::Outcome<> in_place() const;

    // One event in one transaction, its hash chained to the station's latest event
    // in the file (the hash is given); with pending, it is also queued for the
    // server.
    platform::Outcome<std::string> append(const Event& e, bool pending);
    // Several events in one transaction (an import, a test's journal), chained in
    // their order (their hashes given in that order).
    platform::Outcome<std::vector<std::string>> append(const std::vector<Event>& events, bool pending);
    // The oldest queued events, at most limit, in the order they were written.
    platform::Outcome<std::vector<Event>> pending(int limit);
    platform::Outcome<long long> pending_count();
    // The server has them: take them off the queue (and off the events set aside).
    platform::Outcome<> sent(const std::vector<Event>& events);
    // The server refused the event (not the connection: the event itself), for the
    // reason given: it leaves the queue, so that the rest goes on, and is kept as
    // set aside with the reason.
    platform::Outcome<> set_aside(const Event& e, const std::string& reason);
    // The events set aside go back to the queue, in their places: the server is
    // asked again (a later start; it may take them now).
    platform::Outcome<> requeue_set_aside();
    // The events set aside, oldest first, each with the server's reason.
    platform::Outcome<std::vector<SetAsideEvent>> set_aside_list();
    // Queues again the station's events after the event after (the newest a server
    // has), or when the file has no such event, from the event floor on (the first one
    // sent to that server), or all of them when after is empty (the server has none
    // of the station's); how many were queued again. A server that failed
    // over may have lost what its old primary had taken. Events set aside stay aside.
    platform::Outcome<long long> requeue_after(const std::string& station, const std::string& after,
                                               const std::string& floor);
    // Whether the file holds the station's event.
    platform::Outcome<bool> holds(const std::string& station, const std::string& event_id);
    // What e is chained to in the file: the station's event before it (its hash,
    // or a gap's resume), empty when it is the station's first.
    platform::Outcome<std::string> chained_before(const Event& e);
    // The station's identity, made at its first start and kept with its file.
    platform::Outcome<std::string> identity();
    // A file made in the place of the station's removed one takes its identity (a
    // file that holds events keeps its own).
    platform::Outcome<> adopt_identity(const std::string& identity);
    // Each station's newest event the server acknowledged (station: event id).
    platform::Outcome<std::map<std::string, std::string>> acknowledged();
    platform::Outcome<std::vector<StoredEvent>> query(const Filter& f);
    // The same events one at a time, none kept: for readers of a whole year.
    platform::Outcome<> each(const Filter& f, const EachEvent& take);

private:
    bool exec(const char* sql, std::string* err);
    bool fail(const char* what, std::string* err);
    // The reason fail gives.
    platform::Failure failed(const char* what) const;
    // Ends the transaction begun: commits it when ok, else (or when the commit fails)
    // rolls it back. True when committed.
    bool finish(bool ok, std::string* err);
    bool upgrade_from_1(std::string* err);
    platform::Outcome<std::string> last_hash(const std::string& station);
    sqlite3* db_ = nullptr;
    int version_ = kSchemaVersion;  // of the file open
    std::string path_;
    // The opened file's identity.
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

}  // namespace journal
