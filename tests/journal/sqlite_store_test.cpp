// The station's journal file: its schema, the listing's filters, the queue for the
// server, and the pieces of an event (times, JSON, masked passwords).
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>

#include "journal/event.h"
#include "journal/pg_store.h"
#include "journal/sqlite_store.h"
#include "journal/target.h"
#include "support/harness.h"

namespace {

using journal::Event;
using journal::Filter;
using journal::SqliteStore;

Event ev(const std::string& id, const std::string& time, const std::string& kind, const std::string& model) {
    Event e;
    e.event_id = id;
    e.session = "s";
    e.time = time;
    e.station = "st";
    e.model_file = model + ".SFD";
    e.work_name = model + ".DAT";
    e.backend = "simulated";
    e.event = kind;
    e.subject = "x";
    e.outcome = "ok";
    e.detail = "{}";
    return e;
}

// A value read with plain SQLite, as a quality engineer's query would.
std::string sql_value(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(s, 0);
        out = t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

using JournalFile = testing_support::AppTest;

TEST_F(JournalFile, IsCreatedOnFirstUseWithItsSchemaInWalMode) {
    SqliteStore db;
    std::string err;
    ASSERT_TRUE(platform::said(db.open("j.sqlite", false), &err)) << err;
    ASSERT_TRUE(platform::said(db.append(ev("a-1", "2026-12-24T06:00:00.000Z", "store", "DEMO"), false), &err)) << err;
    db.close();
    EXPECT_EQ(sql_value("j.sqlite", "SELECT version FROM journal_schema"), "4");
    EXPECT_EQ(sql_value("j.sqlite", "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(sql_value("j.sqlite", "SELECT count(*) FROM events"), "1");
    // Opened again, it keeps its one schema row and its events.
    ASSERT_TRUE(platform::said(db.open("j.sqlite", false), &err)) << err;
    db.close();
    EXPECT_EQ(sql_value("j.sqlite", "SELECT count(*) FROM journal_schema"), "1");
}

TEST_F(JournalFile, ANewerSchemaOrAnotherFileIsLeftAlone) {
    SqliteStore db;
    std::string err;
    ASSERT_TRUE(platform::said(db.open("j.sqlite", false), &err)) << err;
    db.close();
    sqlite3* raw = nullptr;
    sqlite3_open("j.sqlite", &raw);
    sqlite3_exec(raw, "UPDATE journal_schema SET version = 5", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    EXPECT_FALSE(platform::said(db.open("j.sqlite", false), &err));
    EXPECT_NE(err.find("schema version 5 is newer than this program's 4"), std::string::npos) << err;

    const std::string text = "not a database at all, just some text that is long enough to be looked at\n";
    write_text("notes.txt", text);
    EXPECT_FALSE(platform::said(db.open("notes.txt", false), &err));
    EXPECT_EQ(read_file("notes.txt"), std::vector<uint8_t>(text.begin(), text.end()));
    // The listing creates nothing.
    EXPECT_FALSE(platform::said(db.open("missing.sqlite", true), &err));
    EXPECT_FALSE(file_exists("missing.sqlite"));
}

// A journal of the first schema, as stations wrote it before events named their
// model record's hash: the listing reads it as it stands, a station brings it up to
// the new schema in place and keeps every event.
TEST_F(JournalFile, AFirstSchemaJournalIsReadAsItStandsAndUpgradedInPlace) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open("j.sqlite", &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE journal_schema (version INTEGER NOT NULL);"
                           "INSERT INTO journal_schema VALUES (1);"
                           "CREATE TABLE events (id INTEGER PRIMARY KEY, event_id TEXT NOT NULL UNIQUE, "
                           "session TEXT NOT NULL, time TEXT NOT NULL, station TEXT NOT NULL, "
                           "model_file TEXT NOT NULL, work_name TEXT NOT NULL, backend TEXT NOT NULL, "
                           "event TEXT NOT NULL, subject TEXT NOT NULL, outcome TEXT NOT NULL, detail TEXT NOT NULL);"
                           "INSERT INTO events VALUES (1, 'old-1', 's', '2026-12-01T06:00:00.000Z', 'st', "
                           "'DEMO.SFD', 'DEMO.DAT', 'simulated', 'store', 'x', 'ok', '{}');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    SqliteStore db;
    std::string err;
    std::vector<journal::StoredEvent> out;
    ASSERT_TRUE(platform::said(db.open("j.sqlite", true), &err)) << err;
    ASSERT_TRUE(platform::said(db.query({}), &out, &err)) << err;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].e.model_sha256, "");
    db.close();
    EXPECT_EQ(sql_value("j.sqlite", "SELECT version FROM journal_schema"), "1");  // reading changed nothing

    ASSERT_TRUE(platform::said(db.open("j.sqlite", false), &err)) << err;
    Event e = ev("new-1", "2026-12-24T06:00:00.000Z", "store", "DEMO");
    e.model_sha256 = std::string(64, 'a');
    ASSERT_TRUE(platform::said(db.append(e, false), &err)) << err;
    ASSERT_TRUE(platform::said(db.query({}), &out, &err)) << err;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].e.event_id, "old-1");
    EXPECT_EQ(out[0].e.model_sha256, "");
    EXPECT_EQ(out[1].e.model_sha256, std::string(64, 'a'));
    db.close();
    EXPECT_EQ(sql_value("j.sqlite", "SELECT group_concat(version) FROM journal_schema"), "4");
}

// A pipe or a directory where the journal should be: refused at once, for the
// station and for the listing alike, without waiting for a writer to come.
TEST_F(JournalFile, APipeOrADirectoryInItsPlaceIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo("pipe.sqlite", 0600), 0);
    ASSERT_EQ(::mkdir("dir.sqlite", 0700), 0);
    const struct {
        const char* path;
        bool read_only;
        const char* says;
    } cases[] = {
        {"pipe.sqlite", true, "pipe.sqlite: cannot be opened: not a regular file"},
        {"pipe.sqlite", false, "pipe.sqlite: cannot be opened: not a regular file"},
        {"dir.sqlite", true, "dir.sqlite: cannot be opened: is a directory"},
        {"dir.sqlite", false, "dir.sqlite: cannot be opened: is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.read_only ? " (listing)" : " (station)"));
        std::string err;
        auto opened = std::async(std::launch::async, [&] {
            SqliteStore db;
            return platform::said(db.open(c.path, c.read_only), &err);
        });
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Held in the open of the pipe: a writer lets it go, so that the test ends.
            const int fd = ::open("pipe.sqlite", O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            opened.wait();
            ADD_FAILURE() << "the open waited for a writer";
            continue;
        }
        EXPECT_FALSE(opened.get());
        EXPECT_EQ(err, c.says);
    }
}

TEST_F(JournalFile, TheListingFiltersWithBoundValuesOnly) {
    SqliteStore db;
    std::string err;
    ASSERT_TRUE(platform::said(db.open("j.sqlite", false), &err)) << err;
    Event evs[] = {
        ev("a-1", "2026-12-23T23:59:59.999Z", "store", "DEMO"),
        ev("a-2", "2026-12-24T06:00:00.000Z", "tool", "DEMO"),
        ev("a-3", "2026-12-24T07:00:00.000Z", "store", "K17"),
        ev("a-4", "2026-12-24T08:00:00.000Z", "store", "O'BRIEN"),
    };
    evs[2].station = "st2";
    evs[2].unit = "4711";
    for (Event& e : evs) ASSERT_TRUE(platform::said(db.append(e, false), &err)) << err;
    struct Case {
        std::string since, model, event, until, station, unit;
        std::vector<std::string> ids;
    } cases[] = {
        {"", "", "", "", "", "", {"a-1", "a-2", "a-3", "a-4"}},
        {"2026-12-24T00:00:00.000Z", "", "", "", "", "", {"a-2", "a-3", "a-4"}},
        {"", "demo", "", "", "", "", {"a-1", "a-2"}},
        {"", "K17.SFD", "", "", "", "", {"a-3"}},
        {"", "K17.DAT", "", "", "", "", {"a-3"}},
        {"", "", "store", "", "", "", {"a-1", "a-3", "a-4"}},
        {"2026-12-24T00:00:00.000Z", "DEMO", "store", "", "", "", {}},
        {"", "O'BRIEN", "", "", "", "", {"a-4"}},
        {"", "x' OR '1'='1", "", "", "", "", {}},
        // until is the first moment left out
        {"2026-12-24T00:00:00.000Z", "", "", "2026-12-24T07:00:00.000Z", "", "", {"a-2"}},
        {"", "", "", "", "st2", "", {"a-3"}},
        {"", "", "", "", "", "4711", {"a-3"}},
        {"", "", "", "", "st", "4711", {}},
    };
    for (const Case& c : cases) {
        Filter f;
        f.since = c.since;
        f.model = c.model;
        f.event = c.event;
        f.until = c.until;
        f.station = c.station;
        f.unit = c.unit;
        std::vector<journal::StoredEvent> out;
        ASSERT_TRUE(platform::said(db.query(f), &out, &err)) << err;
        std::vector<std::string> ids;
        for (const auto& se : out) ids.push_back(se.e.event_id);
        EXPECT_EQ(ids, c.ids) << c.since << "|" << c.model << "|" << c.event << "|" << c.until << "|" << c.station
                              << "|" << c.unit;
    }
}

TEST_F(JournalFile, ThePendingQueueKeepsItsOrderUntilSent) {
    SqliteStore db;
    std::string err;
    ASSERT_TRUE(platform::said(db.open("j.sqlite", false), &err)) << err;
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(platform::said(db.append(ev("a-" + std::to_string(i), "2026-12-24T06:00:00.000Z", "store", "DEMO"), i != 3), &err));
    std::vector<Event> p;
    ASSERT_TRUE(platform::said(db.pending(3), &p, &err)) << err;
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].event_id, "a-1");
    EXPECT_EQ(p[1].event_id, "a-2");
    EXPECT_EQ(p[2].event_id, "a-4");
    ASSERT_TRUE(platform::said(db.sent(p), &err)) << err;
    ASSERT_TRUE(platform::said(db.pending(10), &p, &err)) << err;
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].event_id, "a-5");
    long long n = 0;
    ASSERT_TRUE(platform::said(db.pending_count(), &n, &err));
    EXPECT_EQ(n, 1);
    // Every event stays in the station's file.
    std::vector<journal::StoredEvent> all;
    ASSERT_TRUE(platform::said(db.query({}), &all, &err));
    EXPECT_EQ(all.size(), 5u);
    // An event id is written once.
    EXPECT_FALSE(platform::said(db.append(ev("a-1", "2026-12-24T06:00:00.000Z", "store", "DEMO"), false), &err));
}

TEST(JournalEvent, TimesOnTheCommandLine) {
    const struct {
        const char* in;
        const char* out;  // nullptr: refused
    } cases[] = {
        {"2026-12-24", "2026-12-24T00:00:00.000Z"},
        {"2026-12-24T06:05", "2026-12-24T06:05:00.000Z"},
        {"2026-12-24 06:05:07", "2026-12-24T06:05:07.000Z"},
        {"2026-12-24T06:05:07.250Z", "2026-12-24T06:05:07.250Z"},
        {"2026-13-01", nullptr},
        {"2026-12-32", nullptr},
        {"2026-12-24T24:00", nullptr},
        {"yesterday", nullptr},
        {"2026-12-24T06", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::string iso;
        const bool ok = journal::parse_time(c.in, &iso);
        EXPECT_EQ(ok, c.out != nullptr) << c.in;
        if (ok && c.out) {
            EXPECT_EQ(iso, c.out) << c.in;
        }
    }
    EXPECT_EQ(journal::iso_time(1798092752123LL), "2026-12-24T06:12:32.123Z");
}

TEST(JournalEvent, DetailIsJson) {
    const journal::Detail d = journal::Detail()
                                  .add("mode", 3)
                                  .add("name", "A \"B\"\\\n\x01\xB3")
                                  .add("values", std::vector<journal::Detail>{journal::Detail().add("v", 1),
                                                                              journal::Detail().add("v", -2)});
    EXPECT_EQ(d.str(), R"({"mode":3,"name":"A \"B\"\\\n\u0001\u00b3","values":[{"v":1},{"v":-2}]})");
    EXPECT_EQ(journal::Detail().str(), "{}");
}

TEST(JournalEvent, PasswordsAreMaskedInMessages) {
    // In a message the password becomes ***; in a command-line argument, which keeps
    // its length, a star for each of its characters.
    const struct {
        const char* in;
        const char* out;
        const char* hidden;
    } cases[] = {
        {"postgresql://qa:s3cr@t@db.line1/journal", "postgresql://qa:***@db.line1/journal",
         "postgresql://qa:******@db.line1/journal"},
        {"postgresql://qa@db.line1/journal", "postgresql://qa@db.line1/journal", "postgresql://qa@db.line1/journal"},
        {"postgresql://db.line1:5432/journal?user=qa&password=pw&sslmode=require",
         "postgresql://db.line1:5432/journal?user=qa&password=***&sslmode=require",
         "postgresql://db.line1:5432/journal?user=qa&password=**&sslmode=require"},
        {"postgres://u:p@h", "postgres://u:***@h", "postgres://u:*@h"},
        {"postgresql:///j?host=/run/pg&oldpassword=x", "postgresql:///j?host=/run/pg&oldpassword=x",
         "postgresql:///j?host=/run/pg&oldpassword=x"},
        {"--journal=postgres://u:pw@h", "--journal=postgres://u:***@h", "--journal=postgres://u:**@h"},
        {"host=a,b dbname=j user=qa password=s3cret", "host=a,b dbname=j user=qa password=***",
         "host=a,b dbname=j user=qa password=******"},
        {"host=a password = 'two \\' words' sslmode=verify-full", "host=a password = *** sslmode=verify-full",
         "host=a password = ************** sslmode=verify-full"},
        {"--journal=service=line1 sslpassword=k", "--journal=service=line1 sslpassword=***",
         "--journal=service=line1 sslpassword=*"},
        {"host=h oldpassword=x", "host=h oldpassword=x", "host=h oldpassword=x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(journal::mask_password(c.in), c.out) << c.in;
        std::string arg = c.in;
        journal::hide_password(arg.data());
        EXPECT_EQ(arg, c.hidden) << c.in;
    }
    std::string file = "JOURNAL.SQLITE";
    journal::hide_password(file.data());
    EXPECT_EQ(file, "JOURNAL.SQLITE");
    // What the server's client library says of a failed connection comes with the URI
    // masked, and without the password anywhere.
    journal::PgStore server("postgresql://qa:s3cret@/journal?host=/nonexistent-socket-dir");
    std::string err;
    EXPECT_FALSE(platform::said(server.connect(), &err));
    EXPECT_EQ(err.rfind("postgresql://qa:***@/journal?host=/nonexistent-socket-dir: ", 0), 0u) << err;
    EXPECT_EQ(err.find("s3cret"), std::string::npos) << err;
    // libpq's further lines, indented with a tab, join the first with one blank.
    EXPECT_EQ(err.find_first_of("\t\n"), std::string::npos) << err;
    EXPECT_EQ(journal::one_line("failed: Connection refused\n\tIs the server running?\n"),
              "failed: Connection refused Is the server running?");
    EXPECT_TRUE(journal::is_server_uri("postgresql://h/db"));
    EXPECT_TRUE(journal::is_server_uri("postgres://h/db"));
    EXPECT_FALSE(journal::is_server_uri("journal.sqlite"));
}

}  // namespace

TEST(JournalTarget, BothFormsOfAConnectionStringNameAServerAndAnythingElseMustBeAFile) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("iicadj-target-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string not_journal = (dir / "notes.txt").string();
    std::FILE* f = std::fopen(not_journal.c_str(), "w");
    std::fputs("shift notes\n", f);
    std::fclose(f);
    const struct {
        std::string target;
        bool server;
        const char* problem;  // the start of the reason, or empty when usable
    } cases[] = {
        {"postgresql://qa@h1,h2/journal?target_session_attrs=read-write", true, ""},
        {"host=a,b port=5432,5432 dbname=journal user=station", true, ""},
        {"service=line1", true, ""},
        {" host = a dbname=j connect_timeout=3 keepalives_idle=4 tcp_user_timeout=9000 sslmode=verify-full", true, ""},
        {"hots=a dbname=j", true, "hots=a dbname=j: not a connection string libpq takes: invalid connection option \"hots\""},
        {"host='a dbname=j password=pw", true, "host='a dbname=j password=***: not a connection string libpq takes: "},
        {"postgresql://h/j?nosuch=1", true, "postgresql://h/j?nosuch=1: not a connection string libpq takes: invalid URI query parameter"},
        {(dir / "new.sqlite").string(), false, ""},
        {"./a=b.sqlite", false, ""},
        {not_journal, false, "not a journal file"},
        {(dir / "missing" / "j.sqlite").string(), false, "neither a journal file, nor a file that can be made (no directory "},
        {dir.string(), false, "not a journal file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(journal::is_server_uri(c.target), c.server) << c.target;
        const std::string why = journal::target_problem(c.target);
        if (*c.problem == '\0')
            EXPECT_EQ(why, "") << c.target;
        else
            EXPECT_NE(why.find(c.problem), std::string::npos) << c.target << ": " << why;
    }
    // A password in the string is told about, with the safer places, and never shown.
    const std::string warning = journal::password_warning("--journal", "host=h dbname=j password=s3cret");
    EXPECT_NE(warning.find("PGPASSFILE"), std::string::npos) << warning;
    EXPECT_NE(warning.find("service=NAME"), std::string::npos) << warning;
    EXPECT_EQ(warning.find("s3cret"), std::string::npos) << warning;
    EXPECT_NE(journal::password_warning("--models", "postgresql://qa:pw@h/j"), "");
    EXPECT_EQ(journal::password_warning("--journal", "postgresql://qa@h/j"), "");
    EXPECT_EQ(journal::password_warning("--journal", "service=line1"), "");
    std::filesystem::remove_all(dir);
}
