// A chain nobody can shorten: the station's file and the line's server hold each
// other's head, so that `journal --verify` given both names an event one holds and
// the other lost; a journal that goes on from a file of its own joins the server
// with its whole history.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "journal_fixture.h"

namespace {

using namespace testing_support;

// The command's exit code, and what it printed on standard output and error.
struct Ran {
    int code;
    std::string out;
};
Ran verify(const std::vector<std::string>& journals) {
    std::vector<std::string> words = {"journal", "--verify"};
    for (const std::string& j : journals) {
        words.push_back("--journal");
        words.push_back(j);
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = run_cli(words);
    std::fflush(stdout);
    Ran r{code, testing::internal::GetCapturedStdout()};
    r.out += testing::internal::GetCapturedStderr();
    return r;
}



class JournalAnchorServerTest : public JournalTest {
protected:
    // One session of three events; its id.
    std::string session(const std::string& target) {
        journal::start(settings(target));
        journal::record("store", "DRIVE ADJ", "stored");
        wait_once();
        EXPECT_TRUE(journal::settle(10000));
        EXPECT_EQ(journal::finish(0), "");
        return read_file_journal().back().e.session;
    }
};

TEST_F(JournalAnchorServerTest, ATailTakenFromEitherIsFoundWithBoth) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_anchor_tail");
    const std::string file = journal::kDefaultFile;
    session(db.uri());
    const std::string last = session(db.uri());
    Ran r = verify({file, db.uri()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("each holds the other's head: 6 events acknowledged by the server are on it"),
              std::string::npos)
        << r.out;

    // The server's last session taken away: its own chain holds, the file's anchor
    // does not.
    db.exec("DELETE FROM events WHERE session = '" + last + "'");
    r = verify({db.uri()});
    EXPECT_EQ(r.code, 0) << r.out;  // what the server alone cannot see
    r = verify({db.uri(), file});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("event " + last + "-000001 ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("was acknowledged by the server and was lost from it"), std::string::npos) << r.out;

    // The file's last session taken away (its triggers dropped) while the server has
    // it all again.
    db.exec("DELETE FROM events");
    session(db.uri());  // the file's whole history goes to the emptied server again
    const std::string newest = read_file_journal().back().e.session;
    ASSERT_EQ(sql_on(file, "DROP TRIGGER events_no_delete; DELETE FROM events WHERE session = '" + newest + "'"), "");
    r = verify({file});
    EXPECT_EQ(r.code, 0) << r.out;  // what the file alone cannot see
    r = verify({file, db.uri()});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("is on " + db.uri().substr(0, 10)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("event " + newest + "-000003 ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("and was lost from the file"), std::string::npos) << r.out;
}

// A station that kept a journal of its file alone, and then joins the line's server:
// the server gets its whole history, and the chain there holds from its start.
TEST_F(JournalAnchorServerTest, AFileOnlyJournalJoinsTheServerWithItsHistory) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_anchor_join");
    session("");
    session("");
    session(db.uri());
    EXPECT_EQ(db.ids(), ids_of(read_file_journal()));
    Ran r = verify({db.uri()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(": 9 events, each one chained"), std::string::npos) << r.out;
    r = verify({journal::kDefaultFile, db.uri()});
    EXPECT_EQ(r.code, 0) << r.out;
}

// The station's file removed in the middle of a session: the events go on in a file
// made at the path, beginning with a gap the station knows of; the server gets them
// all, and both chains verify.
TEST_F(JournalAnchorServerTest, AJournalFileRemovedMidSessionLeavesChainsThatVerify) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_anchor_removed");
    journal::start(settings(db.uri()));
    journal::record("store", "DRIVE ADJ", "stored");
    wait_once();
    ASSERT_TRUE(journal::settle(10000));
    std::filesystem::remove(journal::kDefaultFile);
    journal::record("store", "BIAS ADJ", "stored");
    wait_once();
    ASSERT_TRUE(journal::settle(10000));
    EXPECT_EQ(journal::finish(0), "");
    EXPECT_EQ(kinds(read_file_journal()), (std::vector<std::string>{"gap journal file", "store BIAS ADJ", "session-end"}));
    EXPECT_EQ(db.column("SELECT event || ' ' || subject FROM events ORDER BY id"),
              (std::vector<std::string>{"session-start ", "store DRIVE ADJ", "gap journal file", "store BIAS ADJ",
                                        "session-end "}));
    Ran r = verify({db.uri()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("a gap the station knows of"), std::string::npos) << r.out;  // the server has it all
    r = verify({journal::kDefaultFile});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("a gap the station knows of at event "), std::string::npos) << r.out;
    // The next session goes on from there, on both.
    session(db.uri());
    EXPECT_EQ(verify({db.uri()}).code, 0);
    EXPECT_EQ(verify({journal::kDefaultFile}).code, 0);
}

// Two stations of one name (a cloned PC keeps its host name): the second journal
// file's identity is not the one the server holds the name for, so its events wait in
// its file, the operator is told once to give it its own --station, and the server's
// chain of that name stays the first station's alone.
TEST_F(JournalAnchorServerTest, TwoStationsOfOneNameDoNotShareItOnTheServer) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_anchor_twins");
    session(db.uri());  // the first station, in this directory
    std::filesystem::create_directory("clone");
    std::filesystem::current_path("clone");
    journal::start(settings(db.uri()));
    journal::record("store", "BIAS ADJ", "stored");
    wait_once();
    ASSERT_TRUE(journal::settle(10000));
    wait_once();  // the refusal shows at the next wait
    journal::record("store", "DRIVE ADJ", "stored");
    wait_once();
    ASSERT_TRUE(journal::settle(10000));
    wait_once();
    EXPECT_EQ(notes, (std::vector<std::string>{" Station name held by another station! Start with --station NAME "}));
    const std::string report = journal::finish(0);
    EXPECT_NE(report.find("the station name line1-st04 is held there by another station"), std::string::npos) << report;
    EXPECT_NE(report.find("4 events kept in iicadj.journal.sqlite"), std::string::npos) << report;
    EXPECT_EQ(db.ids().size(), 3u);  // the first station's session alone
    EXPECT_EQ(verify({db.uri()}).code, 0);

    // With a name of its own, the clone's events go to the server.
    journal::Settings own = settings(db.uri());
    own.station = "line1-st05";
    journal::start(own);
    wait_once();
    ASSERT_TRUE(journal::settle(10000));
    EXPECT_EQ(journal::finish(0), "");
    EXPECT_EQ(db.column("SELECT count(*) FROM events WHERE station = 'line1-st05'"), (std::vector<std::string>{"2"}));
    std::filesystem::current_path("..");
}

}  // namespace
