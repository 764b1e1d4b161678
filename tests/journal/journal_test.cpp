// The journal as the screens use it: events queued, written when the program waits
// for a key, kept when the file or the server cannot take them, none lost or twice.
#include <sys/statvfs.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "journal/model_repo.h"
#include "journal_fixture.h"
#include "model/model_files.h"
#include "model/sfd.h"

namespace {

using namespace testing_support;
using journal::Detail;

std::string shell_output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// A PostgreSQL server of one test's own, so that stopping or freezing it disturbs
// no other test.
class OwnServer {
public:
    OwnServer() {
        char tmpl[] = "/tmp/iicadj-pg-XXXXXX";
        if (mkdtemp(tmpl)) dir_ = tmpl;
        uri_ = shell_output(script_ + " " + dir_ + " init");
    }
    ~OwnServer() {
        freeze(false);
        control("stop");
        std::filesystem::remove_all(dir_);
    }
    const std::string& uri() const { return uri_; }
    bool up() const { return uri_.rfind("postgresql://", 0) == 0; }
    bool control(const std::string& what) { return std::system((script_ + " " + dir_ + " " + what).c_str()) == 0; }
    // Stops (or lets go on) the server and every process of it, as SIGSTOP does to
    // a machine that hangs: connections stay open, nothing answers.
    bool freeze(bool on) {
        std::ifstream pidfile(dir_ + "/data/postmaster.pid");
        long pid = 0;
        if (!(pidfile >> pid) || pid <= 0) return false;
        const std::string sig = on ? "STOP" : "CONT";
        const std::string p = std::to_string(pid);
        return std::system(("pkill -" + sig + " -P " + p + "; kill -" + sig + " " + p).c_str()) == 0;
    }

private:
    std::string script_ = std::string(IICADJ_SOURCE_DIR) + "/tests/support/pg_server.sh";
    std::string dir_, uri_;
};


TEST_F(JournalTest, EventsAreWrittenWhenTheProgramWaitsAndTheSessionIsClosed) {
    std::strcpy(workname, "DEMO.DAT");
    journal::start(settings());
    journal::record("store", "FOS ADJ", "stored", Detail().add("mode", 3));
    EXPECT_FALSE(file_exists(journal::kDefaultFile));  // nothing is written outside a wait
    wait_once();
    auto evs = read_file_journal();
    ASSERT_EQ(kinds(evs), (std::vector<std::string>{"session-start", "store FOS ADJ"}));
    const journal::Event& e = evs[1].e;
    EXPECT_EQ(e.station, "line1-st04");
    EXPECT_EQ(e.backend, "simulated");
    EXPECT_EQ(e.model_file, "DEMO.SFD");
    EXPECT_EQ(e.work_name, "DEMO.DAT");
    EXPECT_EQ(e.outcome, "stored");
    EXPECT_EQ(e.detail, R"({"mode":3})");
    EXPECT_EQ(evs[0].e.detail, R"({"version":"iicadj 1.0.0"})");
    EXPECT_EQ(e.event_id, e.session + "-000002");
    EXPECT_EQ(e.time.size(), 24u);
    EXPECT_EQ(e.time.back(), 'Z');

    journal::record("command", "DEGAUSS", "acknowledged");
    EXPECT_EQ(journal::finish(1), "");
    evs = read_file_journal();
    ASSERT_EQ(kinds(evs), (std::vector<std::string>{"session-start", "store FOS ADJ", "command DEGAUSS", "session-end"}));
    EXPECT_EQ(evs[3].e.outcome, "exit 1");
    EXPECT_TRUE(notes.empty());
    // A second session adds to the same file, under another session id.
    journal::start(settings());
    journal::finish(0);
    evs = read_file_journal();
    ASSERT_EQ(evs.size(), 6u);
    EXPECT_NE(evs[4].e.session, evs[0].e.session);
}

TEST_F(JournalTest, NothingIsRecordedWithoutASession) {
    journal::record("store", "FOS ADJ", "stored");
    wait_once();
    EXPECT_EQ(journal::finish(0), "");
    EXPECT_FALSE(file_exists(journal::kDefaultFile));
}

// A small file system of the test's own, for a disk that fills up and a file that
// becomes read-only.
class JournalMountTest : public JournalTest {
protected:
    void mount_small(const char* options = "size=512k") {
        std::filesystem::create_directory("small");
        ASSERT_EQ(mount("tmpfs", "small", "tmpfs", 0, options), 0) << std::strerror(errno);
    }
    // Fill the file system of directory dir to the last byte (the files filler and
    // filler2 in it).
    static void fill(const std::string& dir = "small") {
        std::ofstream f(dir + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (f.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
        f.close();
        std::ofstream g(dir + "/filler2", std::ios::binary);
        while (g.put('x')) {
        }
    }
};

TEST_F(JournalMountTest, AFullDiskShowsTheNoteOnceAndLosesNothing) {
    const bool ran = in_private_mounts([this] {
        mount_small();
        journal::start(settings("small/j.sqlite"));
        wait_once();  // the file is made with its schema and the first event
        fill();
        for (int i = 0; i < 3; ++i) {
            journal::record("store", "LUMINANCE ADJ", "stored", Detail().add("n", i));
            wait_once();
        }
        EXPECT_EQ(notes, (std::vector<std::string>{" Journal can't be written! Events kept in memory "}));
        EXPECT_EQ(journal::unwritten(), 3u);
        // Room again: the next event brings every kept one into the file, in order.
        std::filesystem::remove("small/filler");
        journal::record("command", "DEGAUSS", "acknowledged");
        wait_once();
        EXPECT_EQ(journal::unwritten(), 0u);
        EXPECT_EQ(journal::finish(1), "");
        EXPECT_EQ(kinds(read_file_journal("small/j.sqlite")),
                  (std::vector<std::string>{"session-start", "store LUMINANCE ADJ", "store LUMINANCE ADJ",
                                            "store LUMINANCE ADJ", "command DEGAUSS", "session-end"}));
        EXPECT_EQ(notes.size(), 1u);
    });
    if (!ran) GTEST_SKIP() << "needs root for a file system of its own";
}

// A full disk while the line's server is up: the server takes the events from
// memory; those the file takes again when it has room are in both, and those it never
// got (the session ended first) are a gap the server's copy records at the next
// start. Every chain verifies, alone and together.
class JournalDiskServerTest : public JournalMountTest {};

TEST_F(JournalDiskServerTest, EventsOnlyTheServerGotLeaveChainsThatVerify) {
    REQUIRE_PG();
    const bool ran = in_private_mounts([this] {
        PgDatabase db(pg_uri(), "iicadj_t_full_disk");
        mount_small();
        std::filesystem::current_path("small");
        auto verify = [](std::vector<std::string> journals) {
            std::vector<std::string> words = {"journal", "--verify"};
            for (const std::string& j : journals) words.insert(words.end(), {"--journal", j});
            testing::internal::CaptureStdout();
            const int code = run_cli(words);
            return std::to_string(code) + " " + testing::internal::GetCapturedStdout();
        };
        journal::start(settings(db.uri()));
        wait_once();
        ASSERT_TRUE(journal::settle(10000));
        fill(".");
        journal::record("store", "LUMINANCE ADJ", "stored");
        wait_once();
        ASSERT_TRUE(journal::settle(10000));
        wait_once();
        // Room again in the session: the file takes it, not queued for the server again.
        std::filesystem::remove("filler");
        std::filesystem::remove("filler2");
        journal::record("store", "BIAS ADJ", "stored");
        wait_once();
        ASSERT_TRUE(journal::settle(10000));
        // Full again to the end: these the file never gets.
        fill(".");
        journal::record("store", "DRIVE ADJ", "stored");
        wait_once();
        ASSERT_TRUE(journal::settle(10000));
        const std::string report = journal::finish(1);
        EXPECT_NE(report.find("2 events are on the line's server only"), std::string::npos) << report;
        EXPECT_EQ(journal::unwritten(), 0u);
        std::filesystem::remove("filler");
        std::filesystem::remove("filler2");
        EXPECT_EQ(kinds(read_file_journal()), (std::vector<std::string>{"session-start", "store LUMINANCE ADJ",
                                                                        "store BIAS ADJ"}));
        journal::start(settings(db.uri()));
        wait_once();
        ASSERT_TRUE(journal::settle(10000));
        EXPECT_EQ(journal::finish(0), "");
        EXPECT_EQ(db.column("SELECT event || ' ' || subject FROM events ORDER BY id"),
                  (std::vector<std::string>{"session-start ", "store LUMINANCE ADJ", "store BIAS ADJ",
                                            "store DRIVE ADJ", "session-end ", "gap journal file", "session-start ",
                                            "session-end "}));
        std::string out = verify({db.uri()});
        EXPECT_EQ(out.rfind("0 ", 0), 0u) << out;
        EXPECT_NE(out.find("a gap the station knows of at event gap-"), std::string::npos) << out;
        out = verify({journal::kDefaultFile});
        EXPECT_EQ(out.rfind("0 ", 0), 0u) << out;
        out = verify({journal::kDefaultFile, db.uri()});
        EXPECT_EQ(out.rfind("0 ", 0), 0u) << out;
        std::filesystem::current_path("..");
    });
    if (!ran) GTEST_SKIP() << "needs root for a file system of its own";
}

TEST_F(JournalMountTest, AReadOnlyJournalKeepsTheEventsAndSaysWhyAtTheEnd) {
    const bool ran = in_private_mounts([this] {
        mount_small();
        journal::start(settings("small/j.sqlite"));
        wait_once();
        journal::finish(1);
        ASSERT_EQ(mount(nullptr, "small", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
        journal::start(settings("small/j.sqlite"));
        journal::record("tool", "WRITE EDID", "EDID Write OK !!", Detail().add("serial", 1234));
        wait_once();
        EXPECT_EQ(notes.size(), 1u);
        const std::string report = journal::finish(1);
        // The reason, then every event that could not be written, as JSON lines.
        EXPECT_NE(report.find("iicadj: journal small/j.sqlite: "), std::string::npos) << report;
        EXPECT_NE(report.find("3 events could not be recorded:\n"), std::string::npos) << report;
        EXPECT_NE(report.find(R"("event":"tool","subject":"WRITE EDID","outcome":"EDID Write OK !!","detail":{"serial":1234},)"),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find(R"("event":"session-end")"), std::string::npos) << report;
        // The file holds what was written before, and the listing reads it where it
        // stands, read-only.
        EXPECT_EQ(kinds(read_file_journal("small/j.sqlite")),
                  (std::vector<std::string>{"session-start", "session-end"}));
        ASSERT_EQ(mount(nullptr, "small", nullptr, MS_REMOUNT, nullptr), 0) << std::strerror(errno);
    });
    if (!ran) GTEST_SKIP() << "needs root for a file system of its own";
}

// Every event names the model record in use when it happened, by its SHA-256 (the
// hashes are those sha256sum gives for the record's 1253 bytes).
TEST_F(JournalTest, EachEventNamesTheHashOfTheRecordInUse) {
    std::strcpy(workname, "DEMO.DAT");
    journal::start(settings());
    journal::record("store", "FOS ADJ", "stored");
    FDATA.SaveADJData[0] = 7;  // a store changes the record
    journal::record("store", "FOS ADJ", "stored");
    wait_once();
    journal::finish(1);
    const auto evs = read_file_journal();
    ASSERT_EQ(evs.size(), 4u);
    const std::string zero = "056053b94fbc8830ce03a0448d6ea2078a69d835030b80ef94a9dc3978d8905f";
    const std::string changed = "666992ab58e0947b3b1efeb53a36d0e17bd8cdae30acdb2010e013fafbd3c21d";
    EXPECT_EQ(evs[1].e.model_sha256, zero);
    EXPECT_EQ(evs[2].e.model_sha256, changed);
    EXPECT_EQ(evs[3].e.model_sha256, changed);  // the session's end
    // A command names the hash of the model file it was given.
    journal::Settings cmd = settings();
    cmd.command = "edid write";
    cmd.model_file = "K17.SFD";
    cmd.model_sha256 = zero;
    journal::start(cmd);
    journal::record("tool", "WRITE EDID", "EDID Write OK !!");
    journal::finish(0);
    const auto more = read_file_journal();
    ASSERT_EQ(more.size(), 7u);
    EXPECT_EQ(more[5].e.model_sha256, zero);
}

// Tests against the tests' PostgreSQL server.
class JournalServerTest : public JournalTest {
protected:
    // The journal's tables on the server at uri, as a station's first connection
    // makes them.
    static void make_schema(const std::string& uri) {
        journal::PgStore schema(uri);
        std::string err;
        ASSERT_TRUE(platform::said(schema.connect(), &err)) << err;
    }
};

TEST_F(JournalServerTest, ALineServerGetsEveryEventOnceAndTheStationKeepsItsCopy) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_copy");
    journal::start(settings(db.uri()));
    journal::record("store", "DRIVE ADJ", "stored");
    wait_once();
    const std::string report = journal::finish(1);
    EXPECT_EQ(report, "");
    const auto local = read_file_journal();
    EXPECT_EQ(kinds(local), (std::vector<std::string>{"session-start", "store DRIVE ADJ", "session-end"}));
    EXPECT_EQ(db.ids(), ids_of(local));
    EXPECT_EQ(db.column("SELECT version FROM journal_schema"), (std::vector<std::string>{"4"}));
    EXPECT_EQ(db.column("SELECT station || ' ' || model_file || ' ' || outcome FROM events WHERE event = 'store'"),
              (std::vector<std::string>{"line1-st04 .SFD stored"}));
    EXPECT_TRUE(notes.empty());
    // The listing reads the server too.
    journal::PgStore server(db.uri());
    std::vector<journal::StoredEvent> out;
    std::string err;
    journal::Filter stores;
    stores.event = "store";
    auto got = server.query(stores);
    ASSERT_TRUE(platform::said(got, &err)) << err;
    out = *got;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].e.subject, "DRIVE ADJ");
}

TEST_F(JournalServerTest, ASlowServerNeverHoldsAKeyAndTheEndWaitsForItAtMostFiveSeconds) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_slow");
    ASSERT_NO_FATAL_FAILURE(make_schema(db.uri()));
    // Every row takes the server half a minute.
    db.exec("CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS "
            "$$BEGIN PERFORM pg_sleep(30); RETURN NEW; END$$");
    db.exec("CREATE TRIGGER slow BEFORE INSERT ON events FOR EACH ROW EXECUTE FUNCTION slow()");
    journal::start(settings(db.uri()));
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        journal::record("store", "DRIVE ADJ", "stored");
        wait_once();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    EXPECT_EQ(journal::unwritten(), 0u);  // each in the station's file at its wait
    const std::string report = journal::finish(1);
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, std::chrono::seconds(5));
    EXPECT_LT(took, std::chrono::seconds(8));
    EXPECT_NE(report.find("gave up after 5 seconds at the end of the session; 5 events kept in "
                          "iicadj.journal.sqlite, sent at the next start"),
              std::string::npos)
        << report;
    EXPECT_TRUE(db.ids().empty());
    // The server back to its speed: the next session sends them all, once.
    db.exec("DROP TRIGGER slow ON events");
    journal::start(settings(db.uri()));
    EXPECT_EQ(journal::finish(0), "");
    EXPECT_EQ(db.ids(), ids_of(read_file_journal()));
}

TEST_F(JournalTest, AServerThatDoesNotAnswerNeverHoldsAKey) {
    // A listener on the loopback address that never answers: the connection is made
    // by the kernel, and the server's first word never comes.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::string uri = "postgresql://qa:pw@127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/journal";

    journal::start(settings(uri));
    journal::record("store", "DRIVE ADJ", "stored");
    const auto t0 = std::chrono::steady_clock::now();
    wait_once();
    wait_once();
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(waited, std::chrono::milliseconds(500));  // not the connection's five seconds
    EXPECT_EQ(journal::unwritten(), 0u);         // in the station's file all the same
    EXPECT_EQ(journal::unsent(), 2u);
    EXPECT_TRUE(notes.empty());  // nothing has failed yet

    close(listener);  // now the server is gone for good
    const std::string report = journal::finish(1);
    EXPECT_NE(report.find("iicadj: journal server postgresql://qa:***@127.0.0.1:"), std::string::npos) << report;
    EXPECT_NE(report.find("; 3 events kept in iicadj.journal.sqlite, sent at the next start"), std::string::npos)
        << report;
    EXPECT_EQ(report.find(":pw@"), std::string::npos) << report;
}

TEST_F(JournalServerTest, AServerStoppedInTheSessionGetsEveryEventOnceInOrder) {
    REQUIRE_PG();
    OwnServer server;
    ASSERT_TRUE(server.up()) << server.uri();
    {
        PgDatabase db(server.uri(), "iicadj_t_stop");
        journal::start(settings(db.uri()));
        journal::record("store", "BIAS ADJ", "stored");
        wait_once();
        ASSERT_TRUE(journal::settle(10000));
        ASSERT_EQ(db.ids().size(), 2u);

        ASSERT_TRUE(server.control("stop"));
        journal::record("tool", "WRITE 2421", "chksum = 00");
        wait_once();
        ASSERT_TRUE(journal::settle(10000));
        journal::record("command", "DEGAUSS", "acknowledged");
        wait_once();
        ASSERT_TRUE(journal::settle(10000));
        wait_once();  // the writer's failure shows at the next wait
        EXPECT_EQ(notes, (std::vector<std::string>{" Journal server unreachable! Events kept locally "}));
        EXPECT_EQ(journal::unsent(), 2u);

        ASSERT_TRUE(server.control("start"));
        journal::record("model-save", "K17", "saved");
        wait_once();
        ASSERT_TRUE(journal::settle(10000));
        EXPECT_EQ(journal::unsent(), 0u);
        EXPECT_EQ(journal::finish(1), "");
        const auto local = read_file_journal();
        EXPECT_EQ(kinds(local), (std::vector<std::string>{"session-start", "store BIAS ADJ", "tool WRITE 2421",
                                                          "command DEGAUSS", "model-save K17", "session-end"}));
        EXPECT_EQ(db.ids(), ids_of(local));

        // Stopped at the end of a session: what was kept goes at the next start.
        ASSERT_TRUE(server.control("stop"));
        journal::start(settings(db.uri()));
        const std::string report = journal::finish(1);
        EXPECT_NE(report.find("2 events kept in iicadj.journal.sqlite, sent at the next start"), std::string::npos)
            << report;
        ASSERT_TRUE(server.control("start"));
        journal::start(settings(db.uri()));
        wait_once();
        ASSERT_TRUE(journal::settle(10000));
        EXPECT_EQ(db.ids().size(), 9u);
        journal::finish(0);
        EXPECT_EQ(db.ids(), ids_of(read_file_journal()));
    }
}

TEST_F(JournalServerTest, AServerFrozenInTheSessionHoldsTheEndNoLongerThanItsBudget) {
    REQUIRE_PG();
    OwnServer server;
    ASSERT_TRUE(server.up()) << server.uri();
    PgDatabase db(server.uri(), "iicadj_t_frozen");
    journal::start(settings(db.uri()));
    journal::record("store", "BIAS ADJ", "stored");
    wait_once();
    ASSERT_TRUE(journal::settle(10000));
    ASSERT_EQ(db.ids().size(), 2u);

    ASSERT_TRUE(server.freeze(true));
    journal::record("tool", "WRITE 2421", "chksum = 00");
    wait_once();  // the writer sends it, and the server never answers
    const auto t0 = std::chrono::steady_clock::now();
    const std::string report = journal::finish(1);
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(took, std::chrono::seconds(8));  // the five seconds and the cancel's moment, not forever
    EXPECT_NE(report.find("gave up after 5 seconds at the end of the session; 2 events kept in "
                          "iicadj.journal.sqlite, sent at the next start"),
              std::string::npos)
        << report;

    // Thawed, the server gets what waited in the file, once.
    ASSERT_TRUE(server.freeze(false));
    journal::start(settings(db.uri()));
    EXPECT_EQ(journal::finish(0), "");
    EXPECT_EQ(db.ids(), ids_of(read_file_journal()));
}

TEST_F(JournalServerTest, AnEventTheServerRefusesIsSetAsideAndTheRestGoesOn) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_refused");
    ASSERT_NO_FATAL_FAILURE(make_schema(db.uri()));
    // A rule of the server's own that one event breaks.
    db.exec("ALTER TABLE events ADD CONSTRAINT no_degauss CHECK (subject <> 'DEGAUSS')");
    journal::start(settings(db.uri()));
    journal::record("store", "BIAS ADJ", "stored");
    journal::record("command", "DEGAUSS", "acknowledged");
    journal::record("tool", "WRITE 2421", "chksum = 00");
    wait_once();
    ASSERT_TRUE(journal::settle(10000));
    wait_once();  // the refusal shows at the next wait, once
    journal::record("command", "DEGAUSS", "acknowledged");
    wait_once();
    ASSERT_TRUE(journal::settle(10000));
    wait_once();
    EXPECT_EQ(notes, (std::vector<std::string>{" Journal server refused an event! Set aside here "}));
    const std::string report = journal::finish(1);
    EXPECT_NE(report.find("iicadj: journal server refused 2 events, kept aside in iicadj.journal.sqlite and offered "
                          "again at the next start:\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("-000003 (command DEGAUSS): postgresql:///"), std::string::npos) << report;
    EXPECT_NE(report.find("violates check constraint \"no_degauss\""), std::string::npos) << report;
    const auto local = read_file_journal();
    ASSERT_EQ(local.size(), 6u);
    // Every other event is on the server, in order.
    std::vector<std::string> others;
    for (const auto& se : local)
        if (se.e.subject != "DEGAUSS") others.push_back(se.e.event_id);
    EXPECT_EQ(db.ids(), others);
    // The file says which were set aside and why; the listing names them.
    journal::SqliteStore file;
    std::string err;
    std::vector<journal::SetAsideEvent> aside;
    ASSERT_TRUE(platform::said(file.open(journal::kDefaultFile, true), &err)) << err;
    ASSERT_TRUE(platform::said(file.set_aside_list(), &aside, &err)) << err;
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(aside[0].event.e.event_id, local[2].e.event_id);
    EXPECT_NE(aside[0].reason.find("no_degauss"), std::string::npos) << aside[0].reason;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_cli({"journal"}), 0);
    testing::internal::GetCapturedStdout();
    const std::string listed = testing::internal::GetCapturedStderr();
    EXPECT_NE(listed.find("iicadj: 2 events of iicadj.journal.sqlite set aside, refused by the line's server"),
              std::string::npos)
        << listed;
    EXPECT_NE(listed.find(local[2].e.event_id + " " + local[2].e.time + " command DEGAUSS: "), std::string::npos)
        << listed;

    // The server takes them now: the next start offers them again, and they arrive.
    db.exec("ALTER TABLE events DROP CONSTRAINT no_degauss");
    journal::start(settings(db.uri()));
    EXPECT_EQ(journal::finish(0), "");
    EXPECT_EQ(db.column("SELECT count(*) FROM events"), (std::vector<std::string>{"8"}));
    ASSERT_TRUE(platform::said(file.set_aside_list(), &aside, &err)) << err;
    EXPECT_TRUE(aside.empty());
}

TEST_F(JournalServerTest, TheSchemasLockCountsAgainstTheConnectionsBudget) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_locked");
    ASSERT_NO_FATAL_FAILURE(make_schema(db.uri()));
    // Another session holds the schema's table for longer than any budget.
    PGconn* holder = PQconnectdb(db.uri().c_str());
    PQclear(PQexec(holder, "BEGIN; LOCK TABLE journal_schema IN ACCESS EXCLUSIVE MODE"));
    journal::PgStore store(db.uri(), 1500);
    std::string err;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::said(store.connect(), &err));
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(took, std::chrono::milliseconds(4000));
    EXPECT_NE(err.find("no answer within 1500 ms"), std::string::npos) << err;
    // The model repository's budget (a --models station's, a command's) is its
    // connection's.
    journal::ModelRepo repo(db.uri(), 1500);
    const auto t1 = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::said(repo.history("DC17"), &err));
    EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::milliseconds(4000));
    EXPECT_NE(err.find("no answer within 1500 ms"), std::string::npos) << err;
    PQclear(PQexec(holder, "ROLLBACK"));
    PQfinish(holder);
    EXPECT_TRUE(platform::said(store.connect(), &err)) << err;
}

}  // namespace
