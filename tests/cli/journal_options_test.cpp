// The journal's options: what they take, and the files the journal may not be.
#include <string>
#include <vector>

#include <cstring>
#include <filesystem>

#include "cli/cli.h"
#include "cli/options.h"
#include "journal/journal.h"
#include "journal/sqlite_store.h"
#include "model/demo_model.h"
#include "model/sfd.h"
#include "support/harness.h"
#include "support/pg.h"

namespace {

using testing_support::AppTest;

int run(std::vector<std::string> words) { return testing_support::run_cli(std::move(words)); }

std::string parsed_or_refused(std::vector<std::string> words, unsigned groups) {
    words.insert(words.begin(), "iicadj");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    cli::Settings s;
    try {
        cli::parse(static_cast<int>(words.size()), argv.data(), groups, s);
    } catch (const cli::UsageError& e) {
        return e.what;
    }
    return "(accepted) " + s.since + s.station;
}

TEST(JournalOptions, ValuesThatCannotBeUsedAreRefused) {
    const unsigned program = cli::kGeneral | cli::kTopLevel | cli::kJournalOpts | cli::kStationOpts;
    const unsigned listing = cli::kGeneral | cli::kJournalOpts | cli::kListOpts;
    EXPECT_EQ(parsed_or_refused({"--station", "line1\x1b[2J"}, program), "--station needs a name without control characters");
    EXPECT_EQ(parsed_or_refused({"--station", std::string(65, 's')}, program), "--station needs a name of 1 to 64 characters");
    EXPECT_EQ(parsed_or_refused({"--station", "line 1/st 4"}, program), "(accepted) line 1/st 4");
    // What the line's server cannot keep: bytes that are no UTF-8.
    EXPECT_EQ(parsed_or_refused({"--station", "L\xe9"}, program), "--station needs a name in UTF-8");
    EXPECT_EQ(parsed_or_refused({"--operator", "\xff\xfe"}, program), "--operator needs a name in UTF-8");
    EXPECT_EQ(parsed_or_refused({"--station", "L\xc3\xa9" "a"}, program), "(accepted) L\xc3\xa9" "a");
    EXPECT_EQ(parsed_or_refused({"--journal="}, program), "--journal needs a file name or a URI");
    EXPECT_EQ(parsed_or_refused({"--since", "2026-12-24 06:05"}, listing), "(accepted) 2026-12-24T06:05:00.000Z");
    EXPECT_EQ(parsed_or_refused({"--since", "today"}, listing).rfind("--since needs a UTC time", 0), 0u);
    EXPECT_EQ(parsed_or_refused({"--csv", "--json"}, listing), "--csv, --json, --long and --wide cannot be used together");
    EXPECT_EQ(parsed_or_refused({"--long", "--csv"}, listing), "--csv, --json, --long and --wide cannot be used together");
    EXPECT_EQ(parsed_or_refused({"--until", "2026-12-25"}, listing), "(accepted) ");
    EXPECT_EQ(parsed_or_refused({"--until", "yesterday"}, listing).rfind("--until needs a UTC time", 0), 0u);
    // A kind that does not exist is said, with the kinds that do.
    EXPECT_EQ(parsed_or_refused({"--event", "stor"}, listing),
              "--event stor: no such kind; the kinds are session-start, session-end, store, command, tool, "
              "model-save, model-select, editor-save, chip-write, abandoned, model-pull, gap");
    EXPECT_EQ(parsed_or_refused({"--event", "abandoned"}, listing), "(accepted) ");
    EXPECT_EQ(parsed_or_refused({"--csv", "--csv"}, listing), "(accepted) ");
    // The listing's options are not the program's.
    EXPECT_EQ(parsed_or_refused({"--csv"}, program), "option '--csv' is not one of the program's (journal and report take it)");
}

using JournalFiles = AppTest;

TEST_F(JournalFiles, TheJournalIsNeverModelDataOrAnotherOptionsFile) {
    write_file("DEMO.SFD", std::vector<uint8_t>(1253, 0));
    const struct {
        std::vector<std::string> words;
        std::string says;
    } refused[] = {
        {{"--sim", "--journal", "demo.sfd"}, "--journal demo.sfd: that is model data"},
        {{"--sim", "--journal", "MNT.WRK"}, "--journal MNT.WRK: that is model data"},
        {{"--sim", "--trace", "iicadj.journal.sqlite"}, "--trace iicadj.journal.sqlite: that is the journal"},
        {{"--sim", "--journal", "j.db", "--vcd", "./j.db"}, "--vcd ./j.db: that is the journal"},
        // With a line's server the station's own copy and queue is the default file.
        {{"--sim", "--journal", "postgresql:///j?host=/nonexistent", "--trace", "iicadj.journal.sqlite"},
         "--trace iicadj.journal.sqlite: that is the journal"},
        {{"--sim", "--journal", "j.db", "--sim-state", "j.db"}, "--sim-state j.db: that is the journal"},
        // Its write-ahead log and index beside it are the journal too.
        {{"--sim", "--trace", "iicadj.journal.sqlite-wal"}, "--trace iicadj.journal.sqlite-wal: that is the journal"},
        {{"--sim", "--journal", "j.db", "--vcd", "./j.db-shm"}, "--vcd ./j.db-shm: that is the journal"},
        {{"--sim", "--journal", "j.db", "--no-journal"}, "--journal and --no-journal cannot be used together"},
    };
    for (const auto& c : refused) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(c.words), cli::kBadUsage) << c.says;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("iicadj: " + c.says, 0), 0u) << said;
    }
    EXPECT_EQ(read_file("DEMO.SFD"), std::vector<uint8_t>(1253, 0));
    EXPECT_FALSE(file_exists("iicadj.journal.sqlite"));
    EXPECT_FALSE(file_exists("j.db"));
}

TEST_F(JournalFiles, ALineScriptsStationStepsAreInTheJournal) {
    const SFD demo = make_demo_model();
    std::vector<uint8_t> bytes(sizeof demo);
    std::memcpy(bytes.data(), &demo, sizeof demo);
    std::filesystem::create_directory("models");
    write_file("models/DC17.SFD", bytes);
    testing::internal::CaptureStdout();
    // The operator from the station's login, or from the command line over it.
    setenv("IICADJ_OPERATOR", "Ben", 1);
    EXPECT_EQ(run({"edid", "write", "models/DC17.SFD", "--sim", "--station", "st9"}), cli::kDone);
    EXPECT_EQ(run({"vcp", "0x10", "5", "--sim", "--station", "st9", "--operator", "Ana Lind"}), cli::kDone);
    unsetenv("IICADJ_OPERATOR");
    EXPECT_EQ(run({"vcp", "0x10", "6", "--sim", "--no-journal"}), cli::kDone);
    testing::internal::GetCapturedStdout();

    journal::SqliteStore db;
    std::string err;
    std::vector<journal::StoredEvent> evs;
    ASSERT_TRUE(platform::said(db.open(journal::kDefaultFile, true), &err)) << err;
    ASSERT_TRUE(platform::said(db.query({}), &evs, &err)) << err;
    std::vector<std::string> got;
    for (const auto& se : evs)
        got.push_back(se.e.station + " " + se.e.model_file + " | " + se.e.event + " | " + se.e.subject + " | " +
                      se.e.outcome + " | " + se.e.operator_name);
    EXPECT_EQ(got, (std::vector<std::string>{
                       "st9 DC17.SFD | session-start | edid write | iicadj 1.0.0 | Ben",
                       "st9 DC17.SFD | tool | WRITE EDID | EDID Write OK !! | Ben",
                       "st9 DC17.SFD | session-end | edid write | exit 0 | Ben",
                       "st9  | session-start | vcp | iicadj 1.0.0 | Ana Lind",
                       "st9  | command | vcp | acknowledged | Ana Lind",
                       "st9  | session-end | vcp | exit 0 | Ana Lind",
                   }));
    ASSERT_GE(evs.size(), 2u);
    EXPECT_NE(evs[1].e.detail.find(R"("vendor":"ZQX")"), std::string::npos) << evs[1].e.detail;
}

// A station with a name the server cannot keep and a good one on one server.
class JournalFilesServerTest : public AppTest {};

TEST_F(JournalFilesServerTest, AnUnstorableNameIsRefusedAndTheGoodStationsEventsAllArrive) {
    REQUIRE_PG();
    testing_support::PgDatabase db(testing_support::pg_uri(), "iicadj_t_names");
    EXPECT_EQ(run({"vcp", "0x20", "1", "--sim", "--journal", db.uri(), "--station", "L\xe9"}), cli::kBadUsage);
    EXPECT_EQ(run({"vcp", "0x20", "1", "--sim", "--journal", db.uri(), "--operator", "\xff\xfe"}), cli::kBadUsage);
    // An EDID whose serial number descriptor is padded with NUL bytes, and a byte
    // that is no UTF-8 in it: written to the monitor as it is, journalled as text
    // every store can keep.
    SFD demo = make_demo_model();
    uint8_t* desc = reinterpret_cast<uint8_t*>(&demo.DDC_Data) + 72;
    const uint8_t serial[18] = {0, 0, 0, 0xFF, 0, 'S', 'N', 0xE9, '7', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(desc, serial, sizeof serial);
    std::vector<uint8_t> bytes(sizeof demo);
    std::memcpy(bytes.data(), &demo, sizeof demo);
    write_file("NUL.SFD", bytes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"edid", "write", "NUL.SFD", "--sim", "--journal", db.uri(), "--station", "st9"}), cli::kDone);
    EXPECT_EQ(run({"vcp", "0x10", "5", "--sim", "--journal", db.uri(), "--station", "L\xc3\xa9" "a"}), cli::kDone);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("EDID Write OK !!"), std::string::npos) << out;
    journal::SqliteStore file;
    std::string err;
    std::vector<journal::StoredEvent> local;
    ASSERT_TRUE(platform::said(file.open(journal::kDefaultFile, true), &err)) << err;
    ASSERT_TRUE(platform::said(file.query({}), &local, &err)) << err;
    ASSERT_EQ(local.size(), 6u);
    std::vector<std::string> ids;
    for (const auto& se : local) ids.push_back(se.e.event_id);
    EXPECT_EQ(db.ids(), ids);
    EXPECT_EQ(db.column("SELECT detail->>'serial_text' FROM events WHERE subject = 'WRITE EDID'"),
              (std::vector<std::string>{"SN\u00e97\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"}));
    EXPECT_EQ(db.column("SELECT DISTINCT station FROM events ORDER BY 1"),
              (std::vector<std::string>{"L\xc3\xa9" "a", "st9"}));
}

}  // namespace
