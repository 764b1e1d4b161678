// The station's journal file in SQLite, and the events still to be sent to the server.
#include "journal/sqlite_store.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string_view>

namespace journal {

namespace {

// The station's file has the queue for the server besides the shared schema.
// and the events the server refused, each with its reason.
const std::string kFileSchema = schema_sql(Dialect::kSqlite) +
                            "CREATE TABLE IF NOT EXISTS pending (event_id TEXT PRIMARY KEY);"
                            "CREATE TABLE IF NOT EXISTS set_aside (event_id TEXT PRIMARY KEY, reason TEXT NOT NULL,"
                            " time TEXT NOT NULL);"
                            // The anchor of the server's copy: each station's newest
                            // event the server acknowledged.
                            "CREATE TABLE IF NOT EXISTS acknowledged (station TEXT PRIMARY KEY, event_id TEXT NOT NULL);" +
                            identity_schema_sql(Dialect::kSqlite);

// The events themselves are never changed or taken away; only the queue for the
// server is.
const std::string kAppendOnly =
    "CREATE TRIGGER IF NOT EXISTS events_no_update BEFORE UPDATE ON events "
    "BEGIN SELECT RAISE(ABORT, 'journal events are never changed'); END;"
    "CREATE TRIGGER IF NOT EXISTS events_no_delete BEFORE DELETE ON events "
    "BEGIN SELECT RAISE(ABORT, 'journal events are never deleted'); END;";

// What the station can do when its journal file cannot be used.
constexpr const char* kWayOut = "; --journal FILE names another journal, --no-journal keeps none";

// Why this user may not use the journal at path, in the system's words ("permission
// denied"), or empty when nothing is in the way: a file that is there must be
// readable (and writable, with its directory, where it is written: the write-ahead
// log goes beside it); a new one needs a directory it may write.
std::string access_problem(const std::string& path, bool read_only) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    auto said = [](int e) {
        std::string t = std::strerror(e);
        if (!t.empty()) t[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[0])));
        return t;
    };
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (::faccessat(AT_FDCWD, path.c_str(), read_only ? R_OK : R_OK | W_OK, AT_EACCESS) != 0) return said(errno);
        if (read_only) return {};
    } else if (errno != ENOENT) {
        return said(errno);
    }
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno == ENOENT ? "the directory " + dir + " does not exist"
                               : said(errno) + " (the directory " + dir + " cannot be written)";
    return {};
}

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Binds text to parameter i of s, copied (the text may go before the statement runs).
void bind_text(sqlite3_stmt* s, int i, std::string_view text) {
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// "file:" and the path with every character that means something in a URI escaped,
// then "?immutable=1".
std::string immutable_uri(const std::string& path) {
    std::string uri = "file:";
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '/' || c == '.' || c == '-' || c == '_') {
            uri += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            uri += hex;
        }
    }
    return uri + "?immutable=1";
}

// 32 hexadecimal digits drawn at random: a station's identity.
std::string new_identity() {
    std::random_device rd;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
    return buf;
}

std::string column_text(sqlite3_stmt* s, int i) {
    const unsigned char* t = sqlite3_column_text(s, i);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// What the next event is chained to after the row of a statement that selects an
// event's hash, kind and detail, in that order.
std::string chain_point(sqlite3_stmt* s) {
    Event e;
    e.hash = column_text(s, 0);
    e.event = column_text(s, 1);
    e.detail = column_text(s, 2);
    return chained_after(e);
}

}  // namespace

SqliteStore::~SqliteStore() { close(); }

void SqliteStore::keep_log_on_close() {
    int on = 1;
    if (db_) sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &on);
}

void SqliteStore::close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

platform::Failure SqliteStore::failed(const char* what) const {
    return platform::failure(path_ + ": " + what + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
}

bool SqliteStore::fail(const char* what, std::string* err) {
    *err = failed(what).reason;
    return false;
}

bool SqliteStore::exec(const char* sql, std::string* err) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    *err = path_ + ": " + (msg ? msg : sqlite3_errmsg(db_));
    sqlite3_free(msg);
    return false;
}

bool SqliteStore::finish(bool ok, std::string* err) {
    if (ok) ok = exec("COMMIT;", err);
    if (!ok) {
        std::string ignored;
        exec("ROLLBACK;", &ignored);
    }
    return ok;
}

platform::Outcome<> SqliteStore::open(const std::string& path, bool read_only) {
    close();
    path_ = path;
    // SQLite would open a pipe and wait there for a writer, and say no more than "disk
    // I/O error" of a directory: only a regular file is a journal.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return platform::failure(path + ": cannot be opened: " +
                                 (S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file"));
    }
    // A reader of a WAL-mode file makes its -wal and -shm files beside it; only a
    // connection that may write removes them again when it is the last to close. So
    // a reader opens the file for writing where it may (and then writes nothing), and
    // leaves the directory as it found it; elsewhere it opens it read-only.
    const bool reader_may_write = read_only && access_problem(path, false).empty();
    const int flags = read_only && !reader_may_write ? SQLITE_OPEN_READONLY
                      : read_only                    ? SQLITE_OPEN_READWRITE
                                                     : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc == SQLITE_OK && reader_may_write) sqlite3_exec(db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && read_only && sqlite3_exec(db_, "SELECT 1 FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // A journal on a medium nobody may write (a copy on a read-only share) has no
        // room for the index file a reader of a WAL-mode database makes; it is read as
        // it stands.
        close();
        rc = sqlite3_open_v2(immutable_uri(path).c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    }
    if (rc != SQLITE_OK) {
        const std::string why = access_problem(path, read_only);
        close();
        return platform::failure(path + ": cannot be opened: " +
                                 (why.empty() ? std::string(sqlite3_errstr(rc)) : why + (read_only ? "" : kWayOut)));
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another program on the same file (the listing while the station runs) is waited
    // for a little instead of failing at once.
    sqlite3_busy_timeout(db_, 2000);
    std::string err;
    bool ok = true;
    bool began = false;
    if (!read_only) {
        ok = exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", &err) && exec("BEGIN IMMEDIATE;", &err);
        began = ok;
        ok = ok && exec(kFileSchema.c_str(), &err);
    }
    int version = 0;
    if (ok) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT max(version) FROM journal_schema", -1, &raw, nullptr) != SQLITE_OK) {
            ok = fail("not a journal", &err);
        } else {
            Stmt s(raw);
            if (sqlite3_step(raw) == SQLITE_ROW) version = sqlite3_column_int(raw, 0);
        }
    }
    if (ok && version > kSchemaVersion) {
        err = path + ": journal schema version " + std::to_string(version) + " is newer than this program's " +
              std::to_string(kSchemaVersion);
        ok = false;
    }
    if (ok && began && version == 1) ok = upgrade_from_1(&err);
    if (ok && began && (version == 1 || version == 2)) ok = exec(upgrade_from_2_sql().c_str(), &err);
    if (ok && began && version >= 1 && version < kSchemaVersion) ok = exec(upgraded_sql().c_str(), &err);
    // The station's identity, made at its first start and kept with its file.
    if (ok && began)
        ok = exec(("INSERT INTO station_identity (identity) SELECT '" + new_identity() +
                   "' WHERE NOT EXISTS (SELECT 1 FROM station_identity);")
                      .c_str(),
                  &err);
    // The station's file also finds a station's newest event, where the next one's
    // hash is chained from, by an index.
    if (ok && began)
        ok = exec((index_sql() + "CREATE INDEX IF NOT EXISTS events_station_id ON events (station, id);" + kAppendOnly).c_str(),
                  &err);
    if (ok && began && version == 0)
        ok = exec(("INSERT INTO journal_schema (version) VALUES (" + std::to_string(kSchemaVersion) + ");").c_str(), &err);
    if (began) ok = finish(ok, &err);
    version_ = began ? kSchemaVersion : version;
    // SQLite opens a file it may not write for reading and says so only at the first
    // write: the cause in the system's words, and what else the station can do.
    if (!ok && !read_only) {
        const std::string why = access_problem(path, read_only);
        if (!why.empty()) err = path + ": cannot be written: " + why + kWayOut;
    }
    // The file is there now, made if it was not.
    if (ok && ::stat(path.c_str(), &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    } else if (ok) {
        ok = fail("cannot be opened", &err);
    }
    if (!ok) close();
    if (!ok) return platform::failure(err);
    return {};
}

// Version 1 had no model hash, unit, operator or hash: the columns are added, and the events
// there are chained in the order they arrived, before the file refuses changes.
bool SqliteStore::upgrade_from_1(std::string* err) {
    if (!exec("ALTER TABLE events ADD COLUMN model_sha256 TEXT NOT NULL DEFAULT '';"
              "ALTER TABLE events ADD COLUMN unit TEXT NOT NULL DEFAULT '';"
              "ALTER TABLE events ADD COLUMN operator TEXT NOT NULL DEFAULT '';"
              "ALTER TABLE events ADD COLUMN hash TEXT NOT NULL DEFAULT '';",
              err))
        return false;
    version_ = 2;
    Filter all;
    all.arrival_order = true;
    std::vector<StoredEvent> evs;
    if (!platform::said(query(all), &evs, err)) return false;
    chain(&evs);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, "UPDATE events SET hash = ?1 WHERE id = ?2", -1, &raw, nullptr) != SQLITE_OK)
        return fail("cannot upgrade", err);
    Stmt st(raw);
    for (const StoredEvent& se : evs) {
        sqlite3_reset(raw);
        bind_text(raw, 1, se.e.hash);
        sqlite3_bind_int64(raw, 2, se.id);
        if (sqlite3_step(raw) != SQLITE_DONE) return fail("cannot upgrade", err);
    }
    return exec("UPDATE journal_schema SET version = 2;", err);
}

// What the station's next event in the file is chained to (the hash of its latest
// event, or a gap's resume), empty when it has none.
platform::Outcome<std::string> SqliteStore::last_hash(const std::string& station) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT hash, event, detail FROM events WHERE station = ?1 ORDER BY id DESC LIMIT 1",
                           -1, &raw, nullptr) != SQLITE_OK)
        return failed("cannot read");
    Stmt st(raw);
    bind_text(raw, 1, station);
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) return chain_point(raw);
    if (rc != SQLITE_DONE) return failed("cannot read");
    return std::string();
}

platform::Outcome<> SqliteStore::in_place() const {
    struct stat st;
    if (::stat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) return {};
    return platform::failure(path_ + ": the journal's file was removed or replaced while the program ran");
}

platform::Outcome<std::string> SqliteStore::append(const Event& e, bool pending) {
    auto hashes = append(std::vector<Event>{e}, pending);
    if (!hashes) return platform::failure(hashes.reason());
    return hashes->front();
}

platform::Outcome<std::vector<std::string>> SqliteStore::append(const std::vector<Event>& events, bool pending) {
    if (!db_) return failed("not open");
    std::string err;
    if (!exec("BEGIN IMMEDIATE;", &err)) return platform::failure(err);
    bool ok = true;
    sqlite3_stmt* raw = nullptr;
    sqlite3_stmt* queue = nullptr;
    const std::string sql = insert_sql(Dialect::kSqlite, "");
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK ||
        (pending && sqlite3_prepare_v2(db_, "INSERT INTO pending (event_id) VALUES (?1)", -1, &queue, nullptr) !=
                        SQLITE_OK))
        ok = fail("cannot write", &err);
    Stmt insert(raw), enqueue(queue);
    std::vector<std::string> made;
    std::map<std::string, std::string> newest;  // per station, the hash of its latest event
    for (size_t n = 0; ok && n < events.size(); ++n) {
        // Chained inside the transaction: another program on the same file (a
        // command of the command line beside the screens) cannot come between.
        Event e = events[n];
        auto at = newest.find(e.station);
        if (at == newest.end()) {
            std::string prev;
            ok = platform::said(last_hash(e.station), &prev, &err);
            if (!ok) break;
            at = newest.emplace(e.station, prev).first;
        }
        // A gap that names the head it began at is chained to it, whatever the file
        // holds (a file made afresh holds nothing).
        GapLinks gap;
        e.hash = chain_hash(gap_links(e, &gap) && gap.has_head ? gap.head : at->second, e);
        at->second = chained_after(e);
        made.push_back(e.hash);
        sqlite3_reset(raw);
        int i = 1;
        for (const std::string* f : fields(e))
            bind_text(raw, i++, *f);
        if (sqlite3_step(raw) != SQLITE_DONE) ok = fail("cannot write", &err);
        if (ok && pending) {
            sqlite3_reset(queue);
            bind_text(queue, 1, e.event_id);
            if (sqlite3_step(queue) != SQLITE_DONE) ok = fail("cannot write", &err);
        }
    }
    if (!finish(ok, &err)) return platform::failure(err);
    return made;
}

platform::Outcome<std::vector<Event>> SqliteStore::pending(int limit) {
    if (!db_) return failed("not open");
    std::string sql = "SELECT ";
    for (int i = 0; i < kColumnCount; ++i) sql += std::string(i ? ", " : "") + "e." + kColumns[i];
    sql += " FROM pending p JOIN events e ON e.event_id = p.event_id ORDER BY e.id LIMIT ?1";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return failed("cannot read");
    Stmt s(raw);
    sqlite3_bind_int(raw, 1, limit);
    std::vector<Event> out;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        Event e;
        int i = 0;
        for (std::string* f : fields(e)) *f = column_text(raw, i++);
        out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) return failed("cannot read");
    return out;
}

platform::Outcome<long long> SqliteStore::pending_count() {
    if (!db_) return failed("not open");
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM pending", -1, &raw, nullptr) != SQLITE_OK)
        return failed("cannot read");
    Stmt s(raw);
    if (sqlite3_step(raw) != SQLITE_ROW) return failed("cannot read");
    return static_cast<long long>(sqlite3_column_int64(raw, 0));
}

platform::Outcome<> SqliteStore::sent(const std::vector<Event>& events) {
    if (!db_) return failed("not open");
    std::string err;
    if (!exec("BEGIN IMMEDIATE;", &err)) return platform::failure(err);
    bool ok = true;
    for (const char* sql : {"DELETE FROM pending WHERE event_id = ?1", "DELETE FROM set_aside WHERE event_id = ?1"}) {
        sqlite3_stmt* raw = nullptr;
        if (!ok || sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr) != SQLITE_OK) {
            ok = ok && fail("cannot write", &err);
            break;
        }
        Stmt s(raw);
        for (const Event& e : events) {
            sqlite3_reset(raw);
            bind_text(raw, 1, e.event_id);
            if (sqlite3_step(raw) != SQLITE_DONE) {
                ok = fail("cannot write", &err);
                break;
            }
        }
    }
    // The anchor moves on to the newest of them (one sent again later leaves it).
    sqlite3_stmt* raw = nullptr;
    if (ok && sqlite3_prepare_v2(db_,
                                 "INSERT INTO acknowledged (station, event_id) SELECT ?1, ?2 WHERE EXISTS "
                                 "(SELECT 1 FROM events WHERE event_id = ?2) ON CONFLICT (station) DO UPDATE SET "
                                 "event_id = excluded.event_id WHERE (SELECT id FROM events WHERE event_id = "
                                 "excluded.event_id) > coalesce((SELECT id FROM events WHERE event_id = "
                                 "acknowledged.event_id), 0)",
                                 -1, &raw, nullptr) != SQLITE_OK)
        ok = fail("cannot write", &err);
    Stmt anchor(raw);
    for (size_t i = 0; ok && i < events.size(); ++i) {
        const Event& e = events[i];
        sqlite3_reset(raw);
        bind_text(raw, 1, e.station);
        bind_text(raw, 2, e.event_id);
        if (sqlite3_step(raw) != SQLITE_DONE) ok = fail("cannot write", &err);
    }
    if (!finish(ok, &err)) return platform::failure(err);
    return {};
}

platform::Outcome<bool> SqliteStore::holds(const std::string& station, const std::string& event_id) {
    if (!db_) return failed("not open");
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM events WHERE station = ?1 AND event_id = ?2", -1, &raw, nullptr) !=
        SQLITE_OK)
        return failed("cannot read");
    Stmt s(raw);
    bind_text(raw, 1, station);
    bind_text(raw, 2, event_id);
    const int rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed("cannot read");
    return rc == SQLITE_ROW;
}

platform::Outcome<std::string> SqliteStore::chained_before(const Event& e) {
    if (!db_) return failed("not open");
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT hash, event, detail FROM events WHERE station = ?1 AND id < (SELECT id FROM events "
                           "WHERE event_id = ?2) ORDER BY id DESC LIMIT 1",
                           -1, &raw, nullptr) != SQLITE_OK)
        return failed("cannot read");
    Stmt s(raw);
    bind_text(raw, 1, e.station);
    bind_text(raw, 2, e.event_id);
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) return chain_point(raw);
    if (rc != SQLITE_DONE) return failed("cannot read");
    return std::string();
}

platform::Outcome<std::string> SqliteStore::identity() {
    if (!db_) return failed("not open");
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT identity FROM station_identity LIMIT 1", -1, &raw, nullptr) != SQLITE_OK)
        return failed("cannot read");
    Stmt s(raw);
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) return column_text(raw, 0);
    if (rc != SQLITE_DONE) return failed("cannot read");
    return std::string();
}

platform::Outcome<> SqliteStore::adopt_identity(const std::string& identity) {
    if (!db_) return failed("not open");
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, "UPDATE station_identity SET identity = ?1 WHERE NOT EXISTS (SELECT 1 FROM events)", -1,
                           &raw, nullptr) != SQLITE_OK)
        return failed("cannot write");
    Stmt s(raw);
    bind_text(raw, 1, identity);
    if (sqlite3_step(raw) != SQLITE_DONE) return failed("cannot write");
    return {};
}

platform::Outcome<std::map<std::string, std::string>> SqliteStore::acknowledged() {
    if (!db_) return failed("not open");
    std::map<std::string, std::string> out;
    sqlite3_stmt* raw = nullptr;
    // A file of an older program has no anchors yet.
    if (sqlite3_prepare_v2(db_, "SELECT station, event_id FROM acknowledged", -1, &raw, nullptr) != SQLITE_OK)
        return out;
    Stmt s(raw);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) out[column_text(raw, 0)] = column_text(raw, 1);
    if (rc != SQLITE_DONE) return failed("cannot read");
    return out;
}

platform::Outcome<> SqliteStore::set_aside(const Event& e, const std::string& reason) {
    if (!db_) return failed("not open");
    std::string err;
    if (!exec("BEGIN IMMEDIATE;", &err)) return platform::failure(err);
    bool ok = true;
    const std::string when = iso_time(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
    for (const char* sql : {"INSERT OR REPLACE INTO set_aside (event_id, reason, time) VALUES (?1, ?2, ?3)",
                            "DELETE FROM pending WHERE event_id = ?1"}) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr) != SQLITE_OK) {
            ok = fail("cannot write", &err);
            break;
        }
        Stmt s(raw);
        bind_text(raw, 1, e.event_id);
        if (sqlite3_bind_parameter_count(raw) > 1) {
            bind_text(raw, 2, reason);
            bind_text(raw, 3, when);
        }
        if (sqlite3_step(raw) != SQLITE_DONE) {
            ok = fail("cannot write", &err);
            break;
        }
    }
    if (!finish(ok, &err)) return platform::failure(err);
    return {};
}

platform::Outcome<> SqliteStore::requeue_set_aside() {
    if (!db_) return failed("not open");
    std::string err;
    if (!exec("INSERT OR IGNORE INTO pending (event_id) SELECT event_id FROM set_aside;", &err)) return platform::failure(err);
    return {};
}

platform::Outcome<std::vector<SetAsideEvent>> SqliteStore::set_aside_list() {
    if (!db_) return failed("not open");
    std::vector<SetAsideEvent> out;
    sqlite3_stmt* raw = nullptr;
    // A file of a program before set-aside events has none.
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_schema WHERE name = 'set_aside'", -1, &raw, nullptr) != SQLITE_OK)
        return failed("cannot read");
    {
        Stmt probe(raw);
        if (sqlite3_step(raw) != SQLITE_ROW) return out;
    }
    std::string sql = "SELECT e.id";
    for (int i = 0; i < kColumnCount; ++i) sql += std::string(", e.") + kColumns[i];
    sql += ", a.reason, a.time FROM set_aside a JOIN events e ON e.event_id = a.event_id ORDER BY e.id";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return failed("cannot read");
    Stmt s(raw);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        SetAsideEvent a;
        a.event.id = sqlite3_column_int64(raw, 0);
        int i = 1;
        for (std::string* f : fields(a.event.e)) *f = column_text(raw, i++);
        a.reason = column_text(raw, i++);
        a.time = column_text(raw, i);
        out.push_back(std::move(a));
    }
    if (rc != SQLITE_DONE) return failed("cannot read");
    return out;
}

platform::Outcome<long long> SqliteStore::requeue_after(const std::string& station, const std::string& after,
                                                        const std::string& floor) {
    if (!db_) return failed("not open");
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "INSERT OR IGNORE INTO pending (event_id) SELECT event_id FROM events WHERE station = ?1 "
                           // A server without any event of the station (one it joins
                           // late, after a journal of its file alone) gets its whole
                           // history, so that the chain on the server holds from its start.
                           "AND id > CASE WHEN ?2 = '' THEN 0 ELSE coalesce((SELECT id FROM events WHERE event_id = ?2), "
                           "(SELECT id - 1 FROM events WHERE event_id = ?3), (SELECT max(id) FROM events)) END "
                           "AND event_id NOT IN (SELECT event_id FROM set_aside) ORDER BY id",
                           -1, &raw, nullptr) != SQLITE_OK)
        return failed("cannot write");
    Stmt s(raw);
    bind_text(raw, 1, station);
    bind_text(raw, 2, after);
    bind_text(raw, 3, floor);
    if (sqlite3_step(raw) != SQLITE_DONE) return failed("cannot write");
    return static_cast<long long>(sqlite3_changes(db_));
}

platform::Outcome<std::vector<StoredEvent>> SqliteStore::query(const Filter& f) {
    std::vector<StoredEvent> out;
    const platform::Outcome<> read = each(f, [&out](const StoredEvent& se) {
        out.push_back(se);
        return true;
    });
    if (!read) return platform::failure(read.reason());
    return out;
}

platform::Outcome<> SqliteStore::each(const Filter& f, const EachEvent& take) {
    if (!db_) return failed("not open");
    std::vector<std::string> params;
    const std::string sql = select_sql(f, Dialect::kSqlite, version_, &params);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return failed("cannot read");
    Stmt s(raw);
    for (size_t i = 0; i < params.size(); ++i)
        bind_text(raw, static_cast<int>(i + 1), params[i]);
    int rc;
    StoredEvent se;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        se.id = sqlite3_column_int64(raw, 0);
        int i = 1;
        for (std::string* field : fields(se.e)) *field = column_text(raw, i++);
        if (!take(se)) return {};
    }
    if (rc != SQLITE_DONE) return failed("cannot read");
    return {};
}

}  // namespace journal
