// Rows that cannot be rewritten: the station's file refuses changes to its events,
// every event is chained to its station's event before it, `journal --verify` finds
// what was altered, and a journal of the schema before this one is brought up to
// date in place with every row kept.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "journal/journal.h"
#include "journal/pg_store.h"
#include "journal/sqlite_store.h"
#include "support/harness.h"
#include "journal_fixture.h"
#include "support/pg.h"

namespace {

using journal::Event;
using testing_support::AppTest;
using testing_support::sql_on;

Event ev(const std::string& id, const std::string& station, const std::string& outcome) {
    Event e;
    e.event_id = id;
    e.session = "s";
    e.time = "2026-12-24T06:00:00.000Z";
    e.station = station;
    e.model_file = "DEMO.SFD";
    e.work_name = "DEMO.DAT";
    e.backend = "simulated";
    e.event = "store";
    e.subject = "FOS ADJUSTMENT";
    e.outcome = outcome;
    e.detail = R"({"mode":1,"values":[{"item":"H-POSI","value":129,"max":255}]})";
    return e;
}


int run(std::vector<std::string> words, std::string* out) {
    words.insert(words.begin(), "iicadj");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    const int rc = cli::run(static_cast<int>(words.size()), argv.data());
    *out = testing::internal::GetCapturedStdout();
    return rc;
}

using JournalChain = AppTest;

void write_events(const std::string& path, const std::vector<Event>& evs) {
    journal::SqliteStore db;
    std::string err;
    ASSERT_TRUE(platform::said(db.open(path, false), &err)) << err;
    for (Event e : evs) ASSERT_TRUE(platform::said(db.append(e, true), &err)) << err;
}

TEST_F(JournalChain, TheFileRefusesChangesToItsEventsAndVerifyFindsWhatWasAltered) {
    const std::vector<Event> evs = {ev("a-1", "st1", "stored"), ev("a-2", "st2", "stored"),
                                    ev("a-3", "st1", "not acknowledged"), ev("a-4", "st1", "stored")};
    write_events("j.sqlite", evs);
    EXPECT_EQ(sql_on("j.sqlite", "UPDATE events SET outcome = 'stored' WHERE id = 3"), "journal events are never changed");
    EXPECT_EQ(sql_on("j.sqlite", "DELETE FROM events WHERE id = 3"), "journal events are never deleted");
    // The queue for the server is bookkeeping, not the record.
    EXPECT_EQ(sql_on("j.sqlite", "DELETE FROM pending WHERE event_id = 'a-1'"), "");
    std::string out;
    EXPECT_EQ(run({"journal", "--verify", "--journal", "j.sqlite"}, &out), cli::kDone);
    EXPECT_EQ(out, "journal j.sqlite: 4 events, each one chained to its station's event before it\n");

    // Someone who takes the triggers away can change the rows, but not the chain.
    const struct {
        const char* sql;
        const char* first_bad;
    } alterations[] = {
        {"UPDATE events SET outcome = 'stored' WHERE id = 3", "a-3"},
        {"DELETE FROM events WHERE id = 3", "a-4"},  // the next of the same station
        {"UPDATE events SET detail = '{\"mode\":1,\"values\":[]}' WHERE id = 2", "a-2"},
        {"UPDATE events SET station = 'st2' WHERE id = 4", "a-4"},
    };
    for (const auto& a : alterations) {
        std::filesystem::remove("k.sqlite");
        write_events("k.sqlite", evs);
        ASSERT_EQ(sql_on("k.sqlite", std::string("DROP TRIGGER events_no_update; DROP TRIGGER events_no_delete;") + a.sql), "");
        EXPECT_EQ(run({"journal", "--verify", "--journal", "k.sqlite"}, &out), cli::kRefused) << a.sql;
        EXPECT_EQ(out.rfind(std::string("journal k.sqlite: event ") + a.first_bad + " (", 0), 0u) << a.sql << "\n" << out;
    }
}

TEST_F(JournalChain, ADetailNestedBeyondAnyBoundIsNamedNotACrash) {
    write_events("deep.sqlite", {ev("d-1", "st1", "stored"), ev("d-2", "st1", "stored")});
    // A row put in behind the program's back, its detail 100 000 deep.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    ASSERT_EQ(sql_on("deep.sqlite", "DROP TRIGGER events_no_update; UPDATE events SET detail = '" + deep +
                                        "' WHERE id = 2"),
              "");
    std::string out;
    EXPECT_EQ(run({"journal", "--verify", "--journal", "deep.sqlite"}, &out), cli::kRefused);
    EXPECT_EQ(out.rfind("journal deep.sqlite: event d-2 (", 0), 0u) << out.substr(0, 200);
    // The program's own writing of such a detail chains it as the text it is.
    write_events("deep2.sqlite", {ev("e-1", "st1", "stored")});
    Event e = ev("e-2", "st1", "stored");
    e.detail = deep;
    write_events("deep2.sqlite", {e});
    EXPECT_EQ(run({"journal", "--verify", "--journal", "deep2.sqlite"}, &out), cli::kDone) << out.substr(0, 200);
}

// The schema as the program's version 1 made it, in the file and on the server.
std::string v1_schema(bool server) {
    std::string sql = "CREATE TABLE journal_schema (version INTEGER NOT NULL);";
    sql += std::string("CREATE TABLE events (id ") +
           (server ? "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY");
    for (const char* c : {"event_id", "session", "time", "station", "model_file", "work_name", "backend", "event",
                          "subject", "outcome", "detail"})
        sql += std::string(", ") + c + " TEXT NOT NULL" + (std::string(c) == "event_id" ? " UNIQUE" : "");
    sql += ");CREATE INDEX events_time ON events (time);";
    if (!server) sql += "CREATE TABLE pending (event_id TEXT PRIMARY KEY);";
    sql += "INSERT INTO journal_schema VALUES (1);";
    // Two stations; one event still queued for the server.
    sql += "INSERT INTO events (event_id, session, time, station, model_file, work_name, backend, event, subject, "
           "outcome, detail) VALUES "
           "('s1-000001', 's1', '2026-12-24T06:00:00.000Z', 'st1', 'DEMO.SFD', 'DEMO.DAT', 'simulated', "
           "'session-start', '', 'iicadj 1.0.0', '{\"version\":\"iicadj 1.0.0\"}'),"
           "('s2-000001', 's2', '2026-12-24T06:00:01.250Z', 'st2', 'K17.SFD', 'K17.DAT', 'simulated', 'store', "
           "'DRIVE ADJUSTMENT', 'stored', '{\"color\":1,\"values\":[{\"item\":\"R-DRIVE\",\"value\":90,\"max\":127}]}'),"
           "('s1-000002', 's1', '2026-12-24T06:00:02.500Z', 'st1', 'DEMO.SFD', 'DEMO.DAT', 'simulated', 'tool', "
           "'WRITE EDID', 'EDID Write OK !!', '{\"serial\":1}');";
    if (!server) sql += "INSERT INTO pending VALUES ('s1-000002');";
    return sql;
}

std::vector<std::string> rows_of(const std::vector<journal::StoredEvent>& evs) {
    std::vector<std::string> out;
    for (const auto& se : evs)
        out.push_back(se.e.event_id + " " + se.e.time + " " + se.e.station + " " + se.e.event + " " + se.e.outcome +
                      " " + se.e.detail);
    return out;
}

const std::vector<std::string> kV1Rows = {
    R"(s1-000001 2026-12-24T06:00:00.000Z st1 session-start iicadj 1.0.0 {"version":"iicadj 1.0.0"})",
    R"(s2-000001 2026-12-24T06:00:01.250Z st2 store stored {"color":1,"values":[{"item":"R-DRIVE","max":127,"value":90}]})",
    R"(s1-000002 2026-12-24T06:00:02.500Z st1 tool EDID Write OK !! {"serial":1})",
};

TEST_F(JournalChain, AFileOfTheSchemaBeforeIsUpgradedInPlaceWithEveryRowKept) {
    ASSERT_EQ(sql_on("j.sqlite", v1_schema(false)), "");
    std::string err;
    std::vector<journal::StoredEvent> evs;
    {
        // Read where it stands, before anything writes to it.
        journal::SqliteStore db;
        ASSERT_TRUE(platform::said(db.open("j.sqlite", true), &err)) << err;
        ASSERT_TRUE(platform::said(db.query({}), &evs, &err)) << err;
        EXPECT_EQ(evs.size(), 3u);
    }
    journal::SqliteStore db;
    ASSERT_TRUE(platform::said(db.open("j.sqlite", false), &err)) << err;
    ASSERT_TRUE(platform::said(db.query({}), &evs, &err)) << err;
    std::vector<std::string> rows = rows_of(evs);
    // The detail as the file has it (the upgrade does not touch it).
    rows[1] = R"(s2-000001 2026-12-24T06:00:01.250Z st2 store stored {"color":1,"values":[{"item":"R-DRIVE","value":90,"max":127}]})";
    EXPECT_EQ(rows, (std::vector<std::string>{kV1Rows[0], rows[1], kV1Rows[2]}));
    long long queued = 0;
    ASSERT_TRUE(platform::said(db.pending_count(), &queued, &err));
    EXPECT_EQ(queued, 1);
    Event next = ev("s3-000001", "st1", "stored");
    ASSERT_TRUE(platform::said(db.append(next, false), &err)) << err;
    db.close();
    std::string out;
    EXPECT_EQ(run({"journal", "--verify", "--journal", "j.sqlite"}, &out), cli::kDone) << out;
    EXPECT_EQ(sql_on("j.sqlite", "UPDATE events SET outcome = '' WHERE id = 1"), "journal events are never changed");
}

// A file of version 2 (no release columns) comes to version 3 in place; its events
// keep their hashes and the new ones chain on from them.
TEST_F(JournalChain, AFileOfVersionTwoGetsTheReleaseColumnsAndKeepsItsChain) {
    write_events("j.sqlite", {ev("a-1", "st1", "stored"), ev("a-2", "st1", "stored")});
    ASSERT_EQ(sql_on("j.sqlite", "DROP TRIGGER events_no_update; DROP TRIGGER events_no_delete;"
                                 "ALTER TABLE events DROP COLUMN release_name; ALTER TABLE events DROP COLUMN release_version;"
                                 "ALTER TABLE events DROP COLUMN release_sha256; UPDATE journal_schema SET version = 2;"),
              "");
    std::string out;
    EXPECT_EQ(run({"journal", "--verify", "--journal", "j.sqlite"}, &out), cli::kDone) << out;  // read as it stands
    Event next = ev("a-3", "st1", "stored");
    next.release_name = "DEMO";
    next.release_version = "2";
    next.release_sha256 = std::string(64, 'b');
    write_events("j.sqlite", {next});
    // (json('x') fails: the check's way of saying no.)
    EXPECT_EQ(sql_on("j.sqlite", "SELECT CASE WHEN (SELECT group_concat(version) FROM journal_schema) = '4' THEN 1 "
                                 "ELSE json('x') END"),
              "");
    EXPECT_EQ(run({"journal", "--verify", "--journal", "j.sqlite"}, &out), cli::kDone) << out;
    EXPECT_NE(out.find(": 3 events, each one chained"), std::string::npos) << out;
    // The release is part of the chain like every other column.
    ASSERT_EQ(sql_on("j.sqlite", "DROP TRIGGER events_no_update; UPDATE events SET release_version = '1' WHERE event_id = 'a-3'"), "");
    EXPECT_EQ(run({"journal", "--verify", "--journal", "j.sqlite"}, &out), cli::kRefused) << out;
}

// --verify --station checks that station's chain alone; an archived file of version
// 1, read where it stands, has no chain to check and says so, not as tampering.
TEST_F(JournalChain, VerifyTakesOneStationAndAnOldFileAsItStands) {
    write_events("j.sqlite", {ev("a-1", "st1", "stored"), ev("a-2", "st2", "stored"), ev("a-3", "st1", "stored")});
    ASSERT_EQ(sql_on("j.sqlite", "DROP TRIGGER events_no_update; UPDATE events SET outcome = 'x' WHERE event_id = 'a-2'"),
              "");
    std::string out;
    EXPECT_EQ(run({"journal", "--verify", "--journal", "j.sqlite"}, &out), cli::kRefused) << out;
    EXPECT_EQ(run({"journal", "--verify", "--station", "st1", "--journal", "j.sqlite"}, &out), cli::kDone) << out;
    EXPECT_EQ(out, "journal j.sqlite: 2 events, each one chained to its station's event before it\n");
    EXPECT_EQ(run({"journal", "--verify", "--station", "st2", "--journal", "j.sqlite"}, &out), cli::kRefused) << out;

    ASSERT_EQ(sql_on("v1.sqlite", v1_schema(false)), "");
    EXPECT_EQ(run({"journal", "--verify", "--journal", "v1.sqlite"}, &out), cli::kDone) << out;
    EXPECT_NE(out.find("a gap the station knows of: 3 events of schema version 1, written before events were chained"),
              std::string::npos)
        << out;
}

// A gap the station recorded (a journal file made afresh, chained to the head it
// knew) verifies and is named with its reason; the same events with one taken away
// and no gap recorded are tampering.
TEST_F(JournalChain, AGapTheStationRecordedIsToldFromTampering) {
    Event a = ev("a-1", "st1", "stored"), b = ev("a-2", "st1", "stored");
    a.hash = journal::chain_hash("", a);
    b.hash = journal::chain_hash(a.hash, b);
    Event gap = ev("a-3", "st1", "");
    gap.event = "gap";
    gap.subject = "journal file";
    gap.detail = journal::Detail().add("reason", "the file was removed").add("head", b.hash).str();
    write_events("new.sqlite", {gap, ev("a-4", "st1", "stored")});
    std::string out;
    EXPECT_EQ(run({"journal", "--verify", "--journal", "new.sqlite"}, &out), cli::kDone) << out;
    EXPECT_NE(out.find("a gap the station knows of at event a-3 ("), std::string::npos) << out;
    EXPECT_NE(out.find("): the file was removed\n"), std::string::npos) << out;
    EXPECT_NE(out.find("2 events, each one chained to its station's event before it or over a gap"), std::string::npos)
        << out;
    ASSERT_EQ(sql_on("new.sqlite", "DROP TRIGGER events_no_delete; DELETE FROM events WHERE event_id = 'a-3'"), "");
    EXPECT_EQ(run({"journal", "--verify", "--journal", "new.sqlite"}, &out), cli::kRefused) << out;
    EXPECT_EQ(out.find("a gap the station knows of"), std::string::npos) << out;
}

class JournalUpgradeServerTest : public AppTest {};

TEST_F(JournalUpgradeServerTest, AServerOfTheSchemaBeforeIsUpgradedInPlaceWithEveryRowKept) {
    REQUIRE_PG();
    testing_support::PgDatabase db(testing_support::pg_uri(), "iicadj_t_upgrade");
    db.exec(v1_schema(true));
    journal::PgStore server(db.uri());
    std::string err;
    std::vector<journal::StoredEvent> evs;
    journal::Filter all;
    all.arrival_order = true;
    auto got = server.query(all);
    ASSERT_TRUE(platform::said(got, &err)) << err;
    evs = *got;
    EXPECT_EQ(rows_of(evs), kV1Rows);
    EXPECT_EQ(db.column("SELECT version FROM journal_schema"), (std::vector<std::string>{"4"}));
    EXPECT_EQ(db.column("SELECT data_type FROM information_schema.columns WHERE table_name = 'events' AND "
                        "column_name IN ('time', 'detail') ORDER BY column_name"),
              (std::vector<std::string>{"jsonb", "timestamp with time zone"}));
    EXPECT_EQ(db.column("SELECT indexname FROM pg_indexes WHERE tablename = 'events' AND indexname LIKE 'events_%' "
                        "ORDER BY indexname"),
              (std::vector<std::string>{"events_pkey", "events_station", "events_station_event_id_key", "events_time"}));
    // An event id is the station's own: another station may have the same.
    Event same = ev("s1-000001", "st9", "stored");
    same.hash = journal::chain_hash("", same);
    ASSERT_TRUE(server.insert({same}, &err)) << err;
    std::string out;
    EXPECT_EQ(run({"journal", "--verify", "--journal", db.uri()}, &out), cli::kDone) << out;
    EXPECT_NE(out.find(": 4 events, each one chained"), std::string::npos) << out;
}

}  // namespace
