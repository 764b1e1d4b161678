// A station on the line's model repository: the released models come into its
// directory at start and at MODEL SEL., a file changed here is kept aside, and a
// server that cannot be reached leaves the station on its own files.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "journal/station_models.h"
#include "journal_fixture.h"
#include "model/demo_model.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "files/digest.h"
#include "shell/dispatch.h"
#include "support/harness.h"

namespace {

using namespace testing_support;

std::vector<uint8_t> bytes_of(const SFD& r) {
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    return {p, p + sizeof r};
}

// The files kept aside here.
std::vector<std::string> kept_aside() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().find(".SFD.local-") != std::string::npos) out.push_back(e.path().filename());
    return out;
}

class StationModelsServerTest : public JournalTest {
protected:
    // An engineer's publish and release, from a directory of their own.
    void release(const std::string& uri, const SFD& r, const std::string& version) {
        std::filesystem::create_directory("eng");
        write_file("eng/DC17.SFD", bytes_of(r));
        ASSERT_EQ(run_cli({"model", "publish", "eng/DC17.SFD", "--to", uri}), 0);
        ASSERT_EQ(run_cli({"model", "release", "DC17", version, "--to", uri}), 0);
    }
};

TEST_F(StationModelsServerTest, TheStationTakesEachReleaseAtItsStartAndAtModelSelect) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_station_models");
    SFD v1 = make_demo_model(), v2 = v1;
    v2.SaveADJData[3] = static_cast<uint8_t>(v1.SaveADJData[3] + 5);
    release(db.uri(), v1, "1");

    journal::start(settings());
    journal::set_model_server(db.uri());
    journal::take_released_models();  // the start
    EXPECT_EQ(read_file("DC17.SFD"), bytes_of(v1));
    write_text("MNT.WRK", "DC17.DAT");
    model_set(0);
    EXPECT_EQ(bytes_of(FDATA), bytes_of(v1));

    // Nothing differs: nothing is written.
    const auto before = std::filesystem::last_write_time("DC17.SFD");
    journal::take_released_models();
    EXPECT_EQ(std::filesystem::last_write_time("DC17.SFD"), before);

    // A second release reaches the station at MODEL SEL.: the list shows it, and the
    // model in use goes on with it even when the operator leaves the list with Esc.
    release(db.uri(), v2, "2");
    fe.key(platform::kKeyEsc);
    dispatch(4, 1);
    EXPECT_EQ(read_file("DC17.SFD"), bytes_of(v2));
    EXPECT_EQ(bytes_of(FDATA), bytes_of(v2));
    EXPECT_TRUE(kept_aside().empty());  // the old file was a published version: nothing to keep
    EXPECT_TRUE(notes.empty());

    // And at the next start, back to version 1 when the line goes back to it.
    ASSERT_EQ(run_cli({"model", "release", "DC17", "1", "--to", db.uri()}), 0);
    journal::take_released_models();
    EXPECT_EQ(read_file("DC17.SFD"), bytes_of(v1));

    wait_once();
    journal::finish(1);
    std::vector<std::string> pulls;
    for (const auto& se : read_file_journal())
        if (se.e.event == "model-pull") pulls.push_back(se.e.subject + " " + se.e.outcome);
    EXPECT_EQ(pulls, (std::vector<std::string>{"DC17.SFD version 1", "DC17.SFD version 2", "DC17.SFD version 1"}));
}

TEST_F(StationModelsServerTest, AFileChangedHereIsKeptAsideNotOverwritten) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_station_kept");
    const SFD v1 = make_demo_model();
    release(db.uri(), v1, "1");
    SFD local = v1;
    local.Cal_Mnt[0][0] = 99;  // a store at this station
    write_file("DC17.SFD", bytes_of(local));

    journal::start(settings());
    journal::set_model_server(db.uri());
    fe.key(platform::kKeyEnter);  // the operator takes the note
    journal::take_released_models();
    EXPECT_EQ(read_file("DC17.SFD"), bytes_of(v1));
    const auto kept = kept_aside();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].rfind("DC17.SFD.local-", 0), 0u) << kept[0];
    EXPECT_EQ(read_file(kept[0]), bytes_of(local));
    EXPECT_FALSE(platform::key_available());  // the note waited for its key

    // Told once: the file is the released one now, nothing more is kept or said.
    journal::take_released_models();
    EXPECT_EQ(kept_aside().size(), 1u);
    journal::finish(1);
    std::vector<std::string> pulls;
    for (const auto& se : read_file_journal())
        if (se.e.event == "model-pull") pulls.push_back(se.e.detail);
    ASSERT_EQ(pulls.size(), 1u);
    EXPECT_NE(pulls[0].find("\"kept_as\":\"" + kept[0] + "\""), std::string::npos) << pulls[0];
}

// The station role of the README takes releases; a role with the journal's rights
// only is refused, and the station says so as a refusal, not as an unreachable server.
TEST_F(StationModelsServerTest, TheReadmeStationRoleTakesReleasesAndARefusalIsSaidAsOne) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_station_role");
    const SFD v1 = make_demo_model();
    release(db.uri(), v1, "1");
    // The README's recipe, from its text, for two roles: one without its last grant.
    std::ifstream in(std::string(IICADJ_SOURCE_DIR) + "/README.md");
    std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> grants;
    for (size_t at = readme.find("    GRANT "); at != std::string::npos; at = readme.find("    GRANT ", at + 1))
        grants.push_back(readme.substr(at + 4, readme.find('\n', at) - at - 4));
    ASSERT_GE(grants.size(), 5u);
    ASSERT_NE(grants.back().find("models"), std::string::npos) << grants.back();
    for (const std::string role : {"iicadj_t_role_line", "iicadj_t_role_journal"}) {
        SCOPED_TRACE(role);
        db.exec("DROP ROLE IF EXISTS " + role);
        db.exec("CREATE ROLE " + role + " LOGIN");
        const bool full = role == std::string("iicadj_t_role_line");
        for (size_t i = 0; i < grants.size() - (full ? 0 : 1); ++i) {
            std::string g = grants[i];
            if (const size_t d = g.find("DATABASE journal"); d != std::string::npos)
                g.replace(d, 16, "DATABASE iicadj_t_station_role");
            g.replace(g.rfind(" TO station;"), 12, " TO " + role + ";");
            db.exec(g);
        }
        std::filesystem::remove("DC17.SFD");
        notes.clear();
        journal::start(settings());
        journal::set_model_server(db.uri() + "&user=" + role);
        journal::take_released_models();
        journal::finish(0);
        if (full) {
            EXPECT_EQ(read_file("DC17.SFD"), bytes_of(v1));
            EXPECT_TRUE(notes.empty()) << notes.front();
        } else {
            EXPECT_FALSE(file_exists("DC17.SFD"));
            EXPECT_EQ(notes, (std::vector<std::string>{" Model server refused this station! Local model f"}));
            EXPECT_NE(journal::model_server_report().find("permission denied"), std::string::npos)
                << journal::model_server_report();
        }
        db.exec("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + role);
        db.exec("REVOKE ALL ON SCHEMA public FROM " + role);
        db.exec("REVOKE ALL ON DATABASE iicadj_t_station_role FROM " + role);
        db.exec("DROP ROLE " + role);
    }
}

// Bytes changed on the server behind the repository (their SHA-256 is no longer the
// one recorded) are never taken: the station keeps its file and says so once, and
// `model pull` refuses them naming the version.
TEST_F(StationModelsServerTest, AReleaseWhoseBytesWereAlteredOnTheServerIsNotTaken) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_station_altered");
    const SFD v1 = make_demo_model();
    release(db.uri(), v1, "1");
    SFD mine = v1;
    mine.Cal_Mnt[0][0] = 7;
    write_file("DC17.SFD", bytes_of(mine));
    db.exec("UPDATE models SET data = set_byte(data, 100, get_byte(data, 100) # 1) WHERE name = 'DC17'");

    journal::start(settings());
    journal::set_model_server(db.uri());
    fe.key(platform::kKeyEnter);  // the operator takes the note
    journal::take_released_models();
    journal::take_released_models();  // MODEL SEL.: not again
    EXPECT_FALSE(platform::key_available());
    EXPECT_EQ(fe.keys_left(), 0u);
    EXPECT_EQ(read_file("DC17.SFD"), bytes_of(mine));
    EXPECT_TRUE(kept_aside().empty());
    EXPECT_NE(journal::model_server_report().find("DC17 version 1: the bytes on the server are not the ones published"),
              std::string::npos)
        << journal::model_server_report();
    journal::finish(0);
    for (const auto& se : read_file_journal()) EXPECT_NE(se.e.event, "model-pull");

    std::filesystem::remove("DC17.SFD");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_cli({"model", "pull", "DC17", "--from", db.uri()}), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("DC17 version 1: the bytes on the server are not the ones published"), std::string::npos) << err;
    EXPECT_FALSE(file_exists("DC17.SFD"));
}

// The server gone: the station starts on the files it has, says so once, and the
// reason goes to standard error at the end, with the password masked.
TEST_F(JournalTest, AModelServerThatCannotBeReachedLeavesTheFilesWithOneNote) {
    const SFD mine = make_demo_model();
    write_file("DC17.SFD", bytes_of(mine));
    journal::set_model_server("postgresql://st4:secret@127.0.0.1:1/line");
    journal::take_released_models();
    journal::take_released_models();  // MODEL SEL. later
    // (the fixture keeps the first 49 cells of the note)
    EXPECT_EQ(notes, (std::vector<std::string>{" Model server unreachable! Local model files used"}));
    EXPECT_EQ(read_file("DC17.SFD"), bytes_of(mine));
    EXPECT_TRUE(kept_aside().empty());
    const std::string report = journal::model_server_report();
    EXPECT_EQ(report.rfind("iicadj: model repository postgresql://st4:***@127.0.0.1:1/line: ", 0), 0u) << report;
    EXPECT_EQ(report.find("secret"), std::string::npos);
}

}  // namespace
