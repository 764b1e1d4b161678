// The journal's file taken away while the program runs: its directory removed, or
// the file itself removed or replaced.
#include "journal_fixture.h"

#include <filesystem>

namespace {

using journal::Detail;
using testing_support::JournalTest;

// The directory removed: the file still open is no journal anyone will read. The
// events are kept, the note shows once, and the end lists them with the code the
// program ends with when its journal lost events.
TEST_F(JournalTest, AJournalWhoseDirectoryWasRemovedKeepsItsEventsAndSaysSo) {
    std::filesystem::create_directory("line");
    journal::start(settings("line/j.sqlite"));
    wait_once();
    ASSERT_EQ(kinds(read_file_journal("line/j.sqlite")), (std::vector<std::string>{"session-start"}));
    std::filesystem::remove_all("line");
    journal::record("store", "GEOMETRIC BALANCE ADJUSTMENT", "stored", Detail().add("n", 1));
    wait_once();
    EXPECT_EQ(notes, (std::vector<std::string>{" Journal can't be written! Events kept in memory "}));
    EXPECT_EQ(journal::unwritten(), 1u);

    const std::string report = journal::finish(1, 4);
    EXPECT_NE(report.find("iicadj: journal line/j.sqlite: the journal's file was removed or "
                          "replaced while the program ran; "),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("2 events could not be recorded:\n"), std::string::npos) << report;
    EXPECT_NE(report.find(R"("event":"store","subject":"GEOMETRIC BALANCE ADJUSTMENT","outcome":"stored")"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(R"("event":"session-end","subject":"","outcome":"exit 4","detail":{"exit_code":4},)"),
              std::string::npos)
        << report;
    EXPECT_EQ(journal::unwritten(), 2u);
    EXPECT_FALSE(std::filesystem::exists("line"));
}

// The file removed (a careless clean-up) or replaced by another journal: the next
// events go into the file now at the path, not into the one gone.
TEST_F(JournalTest, AJournalFileRemovedOrReplacedTakesNoMoreEvents) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        journal::start(settings("j.sqlite"));
        journal::record("command", "DEGAUSS", "acknowledged");
        wait_once();
        if (replaced) {
            {
                journal::SqliteStore other;
                std::string err;
                ASSERT_TRUE(platform::said(other.open("other.sqlite", false), &err)) << err;
            }
            std::filesystem::rename("other.sqlite", "j.sqlite");
        } else {
            std::filesystem::remove("j.sqlite");
        }
        journal::record("store", "DRIVE ADJUSTMENT", "stored");
        wait_once();
        EXPECT_EQ(journal::finish(1, 4), "");
        const std::vector<std::string> now = kinds(read_file_journal("j.sqlite"));
        ASSERT_GE(now.size(), 3u);
        // The new file begins with the gap the station knows of: the events before
        // it were in the file gone.
        EXPECT_EQ(std::vector<std::string>(now.end() - 3, now.end()),
                  (std::vector<std::string>{"gap journal file", "store DRIVE ADJUSTMENT", "session-end"}));
        testing::internal::CaptureStdout();
        EXPECT_EQ(testing_support::run_cli({"journal", "--verify", "--journal", "j.sqlite"}), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        // (A file put in its place that holds the events before leaves out nothing.)
        if (!replaced) {
            EXPECT_NE(out.find("a gap the station knows of at event "), std::string::npos) << out;
        }
        for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove(e.path());
    }
}

}  // namespace
