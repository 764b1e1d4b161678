// A scripted session through the screens leaves exactly its events, in the station's
// file and, with a line's server, on the server too.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include <cstddef>

#include "alignment/adjust_screens.h"
#include "cli/cli.h"
#include "alignment/commands.h"
#include "editors/editors.h"
#include "eeprom/ddc2421.h"
#include "eeprom/maintenance.h"
#include "eeprom/memory_tools.h"
#include "journal/station_models.h"
#include "journal_fixture.h"
#include "model/demo_model.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "process/exit.h"
#include "shell/dispatch.h"
#include "shell/units.h"
#include "support/sim_test.h"

namespace {

using namespace testing_support;

class SessionTest : public WithSimMonitor<JournalTest> {
protected:
    void SetUp() override {
        WithSimMonitor<JournalTest>::SetUp();
        FDATA = make_demo_model();
        std::strcpy(workname, "DEMO.DAT");
        ASSERT_TRUE(data_save_auto());
    }

    // Every kind of event the screens record, one after the other, then QUIT.
    int run_session() {
        fe.keys({platform::kKeyEnter, platform::kKeyRight, platform::kKeyEnter});  // mode 1, H-POSI + 1, store
        fos_adj();
        fe.keys({platform::kKeyEnter});  // luminance stored as it is
        luminance_adj();
        fe.type("Y");
        degauss_adj();
        fe.type("Y");
        user_clr();
        fe.keys({platform::kKeyEsc});  // the key after the verdict
        kt5_edid();
        fe.keys({platform::kKeyEsc});
        write_2421();
        fe.keys({platform::kKeyEsc});
        read_2421();
        fe.type("3");
        init_eep();
        fe.keys({platform::kKeyF10});
        adj_info();
        fe.keys({platform::kKeyDown, platform::kKeyRight, platform::kKeyEsc});  // one chip write
        ctrl_tda4856();
        fe.type("K17\r");
        dispatch_table[15].operation();  // EDIT, MODEL SAVE
        fe.type("Y");
        try {
            exit_main();
        } catch (const platform::ProgramExit& e) {
            return e.code;
        }
        return -1;
    }

    static std::vector<std::string> lines(const std::vector<journal::StoredEvent>& evs) {
        std::vector<std::string> out;
        for (const auto& se : evs)
            out.push_back(se.e.event + " | " + se.e.subject + " | " + se.e.outcome + " | " + se.e.model_file);
        return out;
    }

    const std::vector<std::string> expected = {
        "session-start |  | iicadj 1.0.0 | DEMO.SFD",
        "store | FOS ADJUSTMENT | stored | DEMO.SFD",
        "store | LUMINANCE ADJUSTMENT | stored | DEMO.SFD",
        "command | DEGAUSS | acknowledged | DEMO.SFD",
        "command | CLEAR USERMD | acknowledged | DEMO.SFD",
        "tool | WRITE EDID | EDID Write OK !! | DEMO.SFD",
        "tool | WRITE 2421 | chksum = 00 | DEMO.SFD",
        "tool | READ 2421 | O.K | DEMO.SFD",
        "tool | INIT EEP | block 3 written | DEMO.SFD",
        "editor-save | ADJ_Data | saved | DEMO.SFD",
        "chip-write | CTRL uPC1888 | acknowledged | DEMO.SFD",
        "model-save | K17.SFD | saved | K17.SFD",
        "session-end |  | exit 1 | K17.SFD",
    };
};

TEST_F(SessionTest, ASessionThroughTheScreensLeavesExactlyItsEvents) {
    journal::start(settings());
    ASSERT_EQ(run_session(), 1);
    EXPECT_EQ(journal::finish(1), "");
    const auto evs = read_file_journal();
    EXPECT_EQ(lines(evs), expected);
    EXPECT_TRUE(notes.empty());

    // The values of a store, as stored, each with its maximum.
    const SFD demo = make_demo_model();
    const std::string fos = evs[1].e.detail;
    EXPECT_EQ(fos.rfind(R"({"mode":1,"values":[{"item":"H-POSI","value":)" +
                            std::to_string(demo.SaveADJData[0] + 1) + R"(,"max":)" +
                            std::to_string(demo.ADJ_Data[2][0]) + "}",
                        0),
              0u)
        << fos;
    // WRITE EDID names the monitor it wrote.
    EXPECT_NE(evs[5].e.detail.find(R"("vendor":"ZQX")"), std::string::npos) << evs[5].e.detail;
    EXPECT_NE(evs[5].e.detail.find(R"("year":2001)"), std::string::npos) << evs[5].e.detail;
    EXPECT_EQ(evs[3].e.detail, R"({"code":"0x00","value":0})");
    EXPECT_EQ(evs[8].e.detail, R"({"choice":"3"})");
    // One event id per event, all of one session.
    for (size_t i = 0; i < evs.size(); ++i) {
        EXPECT_EQ(evs[i].e.session, evs[0].e.session);
        char number[32];
        std::snprintf(number, sizeof number, "-%06zu", i + 1);
        EXPECT_EQ(evs[i].e.event_id, evs[0].e.session + number);
    }
}

// What the monitor refused and what the operator gave up are recorded as they
// happened, and the screen said the same.
TEST_F(SessionTest, RefusedFramesAndAbandonedWaitsAreRecordedAsTheyHappened) {
    std::vector<std::string> shown;  // the text of the transmission note at each second's pause
    watch.on_pause = [&](int64_t ms) {
        if (ms == 1000) shown.push_back(screen_text(10, 15, 51));
    };
    journal::start(settings());
    // The monitor refuses byte 2 (the length) of every frame: the values and the store.
    sim.faults.nack_byte = 2;
    fe.keys({platform::kKeyEnter, platform::kKeyRight, platform::kKeyEnter});
    fos_adj();
    ASSERT_EQ(shown, (std::vector<std::string>{" Data transmission ERROR! Please check your system!"}));
    // The verdict stays after the note has gone: read at the key that ends the tool.
    std::string verdict;
    fe.on_wait = [&] {
        verdict = screen_text(5, 19, 73);
        fe.key(platform::kKeyEsc);
        fe.on_wait = nullptr;
    };
    kt5_edid();
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(verdict.substr(0, 16), "Not acknowledged");
    EXPECT_EQ(verdict.substr(56), "Error bytes =   0");
    // An absent monitor, given up with Esc at each kind of wait.
    sim.faults = {};
    sim.faults.absent = true;
    fe.keys({platform::kKeyEnter, platform::kKeyEsc});  // mode 1, then Esc while waiting
    fos_adj();
    fe.type("Y");
    fe.keys({platform::kKeyEsc});
    degauss_adj();
    fe.keys({platform::kKeyEsc});
    kt5_edid();
    EXPECT_EQ(journal::finish(0), "");
    const auto evs = read_file_journal();
    EXPECT_EQ(lines(evs), (std::vector<std::string>{
                              "session-start |  | iicadj 1.0.0 | DEMO.SFD",
                              "store | FOS ADJUSTMENT | not acknowledged | DEMO.SFD",
                              "tool | WRITE EDID | not acknowledged, Error bytes = 0 | DEMO.SFD",
                              "abandoned | FOS ADJUSTMENT | given up with Esc | DEMO.SFD",
                              "abandoned | DEGAUSS | given up with Esc | DEMO.SFD",
                              "abandoned | WRITE EDID | given up with Esc | DEMO.SFD",
                              "session-end |  | exit 0 | DEMO.SFD",
                          }));
    // The store's values went to the model file all the same, and the event says so.
    EXPECT_NE(evs[1].e.detail.find(R"("model_file":"saved")"), std::string::npos) << evs[1].e.detail;
    // The step the monitor refused was not kept: the value stored is the one it took.
    EXPECT_EQ(FDATA.SaveADJData[0], make_demo_model().SaveADJData[0]);
    EXPECT_EQ(evs[4].e.detail, R"({"attempt":"command"})");
}

// The long form of the stores, one row per item value, says what the model file holds.
TEST_F(SessionTest, TheLongFormHasEveryStoredValueAsTheModelFileHasIt) {
    journal::start(settings());
    fe.keys({platform::kKeyEnter, platform::kKeyRight, platform::kKeyEnter});  // FOS mode 1, H-POSI + 1
    fos_adj();
    fe.keys({platform::kKeyEnter, platform::kKeyRight, platform::kKeyEnter});  // drive colour 1, first item + 1
    drive_adj();
    journal::finish(0);
    const std::vector<uint8_t> file = read_file("DEMO.SFD");
    ASSERT_EQ(file.size(), sizeof(SFD));
    std::vector<std::string> rows;
    std::vector<std::string> words = {"iicadj", "journal", "--long"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    ASSERT_EQ(cli::run(3, argv.data()), cli::kDone);
    const std::string out = testing::internal::GetCapturedStdout();
    for (size_t at = 0, end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2)
        rows.push_back(out.substr(at, end - at));
    ASSERT_EQ(rows.size(), 1u + 6 + 4);
    EXPECT_EQ(rows[0], "time,station,unit,model,screen,mode,color,item,value,maximum");
    // Each row against the item's stored byte and its maximum in the file.
    const size_t save = offsetof(SFD, SaveADJData), maxima = offsetof(SFD, ADJ_Data) + 2 * 40;
    const struct {
        size_t row;
        int item;
        const char* head;  // screen, mode, color, item
    } expect[] = {
        {1, 0, "DEMO.SFD,FOS ADJUSTMENT,1,,H-POSI"},
        {6, 5, "DEMO.SFD,FOS ADJUSTMENT,1,,TRAPEZOID"},
        {7, 15, "DEMO.SFD,DRIVE ADJUSTMENT,,1,"},
        {10, 18, "DEMO.SFD,DRIVE ADJUSTMENT,,1,"},
    };
    for (const auto& x : expect) {
        const std::string& r = rows[x.row];
        EXPECT_NE(r.find(",line1-st04,," + std::string(x.head)), std::string::npos) << r;
        const std::string tail = "," + std::to_string(file[save + static_cast<size_t>(x.item)]) + "," +
                                 std::to_string(file[maxima + static_cast<size_t>(x.item)]);
        EXPECT_EQ(r.substr(r.size() - tail.size()), tail) << r;
    }
    EXPECT_EQ(file[save], make_demo_model().SaveADJData[0] + 1);
}

// The operator's name as typed on the screen (code page 437) goes into the journal
// in UTF-8, as the line's server keeps it.
TEST_F(SessionTest, AnOperatorsNameTypedWithAnAccentIsJournalledInUtf8) {
    journal::Settings st = settings();
    st.units = true;
    journal::start(st);
    fe.type("L\x82" "a\r");  // the PC's é
    ask_operator();
    EXPECT_EQ(journal::operator_name(), "L\xc3\xa9" "a");
    journal::finish(0);
}

// With --units: the operator asked once, each monitor's serial number typed as a
// scanner types it, every event naming its unit, and WRITE EDID writing the unit's
// serial number into the monitor's EDID (the model file keeps its own).
TEST_F(SessionTest, AUnitSessionNamesEachMonitorAndWritesItsSerialIntoItsEdid) {
    journal::Settings st = settings();
    st.units = true;
    journal::start(st);
    const std::vector<uint8_t> model_before = read_file("DEMO.SFD");
    fe.type("Ana Lind\r");
    ask_operator();
    // What WRITE EDID put into the monitor, and whether edid-decode takes it.
    auto written = [&] {
        std::vector<uint8_t> edid(128);
        for (int i = 0; i < 128; ++i) edid[static_cast<size_t>(i)] = sim.eeprom(0xAE, static_cast<uint8_t>(0x80 + i));
        return edid;
    };
    auto decodes = [&](const std::vector<uint8_t>& edid) {
        write_file("edid.bin", edid);
        return std::system("edid-decode --check edid.bin > decode.txt 2>&1") == 0;
    };
    auto shown_file = [&](const char* name) {
        const std::vector<uint8_t> b = read_file(name);
        return std::string(b.begin(), b.end());
    };
    auto descriptor_text = [](const std::vector<uint8_t>& edid) {
        for (size_t d = 54; d < 126; d += 18)
            if (edid[d] == 0 && edid[d + 1] == 0 && edid[d + 2] == 0 && edid[d + 3] == 0xFF)
                return std::string(edid.begin() + static_cast<long>(d) + 5, edid.begin() + static_cast<long>(d) + 18);
        return std::string("(none)");
    };

    // Unit 1: its serial number at the first operation, then WRITE EDID.
    fe.type("SN-0001\r");
    fe.keys({platform::kKeyEsc});  // the key after the verdict
    dispatch(5, 4);
    std::vector<uint8_t> edid = written();
    EXPECT_EQ(descriptor_text(edid), "SN-0001\n     ");
    // Not a number: no number (0) rather than the model's own, which every unit would share.
    EXPECT_EQ(std::vector<uint8_t>(edid.begin() + 12, edid.begin() + 16), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(decodes(edid)) << shown_file("decode.txt");
    EXPECT_NE(shown_file("decode.txt").find("Display Product Serial Number: 'SN-0001'"), std::string::npos)
        << shown_file("decode.txt");
    EXPECT_EQ(journal::unit(), "");  // done: the next operation asks for the next unit

    // Unit 2: a decimal serial number, a command, then WRITE EDID without a question.
    fe.type("12345678\r");
    fe.type("Y");
    dispatch(3, 8);  // DEGAUSS
    EXPECT_EQ(screen_text(61, 0, 18), "\xB0\xB0\xB0\xB0\xB0\xB1\xB1\xB1 12345678 ");
    fe.keys({platform::kKeyEsc});
    dispatch(5, 4);
    edid = written();
    EXPECT_EQ(std::vector<uint8_t>(edid.begin() + 12, edid.begin() + 16), (std::vector<uint8_t>{0x4E, 0x61, 0xBC, 0x00}));
    EXPECT_EQ(descriptor_text(edid), "12345678\n    ");
    EXPECT_TRUE(decodes(edid)) << shown_file("decode.txt");
    EXPECT_EQ(read_file("DEMO.SFD"), model_before);

    journal::finish(0);
    std::vector<std::string> got;
    std::vector<std::string> serials;  // as WRITE EDID recorded them
    for (const auto& se : read_file_journal()) {
        got.push_back(se.e.event + " " + se.e.subject + " | " + se.e.unit + " | " + se.e.operator_name);
        if (se.e.subject == "WRITE EDID") serials.push_back(nlohmann::json::parse(se.e.detail)["serial"].dump());
    }
    EXPECT_EQ(serials, (std::vector<std::string>{"\"SN-0001\"", "\"12345678\""}));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "session-start  |  | ",  // before the operator was asked
                       "tool WRITE EDID | SN-0001 | Ana Lind",
                       "command DEGAUSS | 12345678 | Ana Lind",
                       "tool WRITE EDID | 12345678 | Ana Lind",
                       "session-end  |  | Ana Lind",
                   }));
}

// A serial number the EDID cannot carry (not a number, and no serial number
// descriptor) is refused before anything is written; with a descriptor the text goes
// there and bytes 12 to 15 say "no number".
TEST_F(SessionTest, WriteEdidOfASerialThatIsNoNumberNeedsTheSerialDescriptor) {
    journal::Settings st = settings();
    st.units = true;
    st.operator_name = "Ana Lind";
    auto monitor_edid = [&] {
        std::vector<uint8_t> edid(128);
        for (int i = 0; i < 128; ++i) edid[static_cast<size_t>(i)] = sim.eeprom(0xAE, static_cast<uint8_t>(0x80 + i));
        return edid;
    };
    for (const bool descriptor : {false, true}) {
        SCOPED_TRACE(descriptor ? "with a serial number descriptor" : "without one");
        FDATA = make_demo_model();
        if (!descriptor) FDATA.DDC_Data.DATA[108 + 3] = static_cast<char>(0xFE);  // an ASCII string instead
        ASSERT_TRUE(data_save_auto());
        std::remove(journal::kDefaultFile);
        journal::start(st);
        const std::vector<uint8_t> before = monitor_edid();
        sim.clear_log();
        std::vector<std::string> shown;
        fe.on_wait = [&] { shown.push_back(screen_text(20, 10, 57)); };
        fe.type("A-77X\r");
        fe.keys({platform::kKeyEsc});  // the key after the note or the verdict
        dispatch(5, 4);
        fe.on_wait = nullptr;
        journal::finish(0);
        const auto evs = read_file_journal();
        ASSERT_EQ(evs.size(), 3u);
        EXPECT_EQ(evs[1].e.unit, "A-77X");
        EXPECT_EQ(nlohmann::json::parse(evs[1].e.detail)["serial"], "A-77X");
        if (!descriptor) {
            EXPECT_TRUE(sent().empty()) << sent().size() << " frames went to the monitor";
            EXPECT_EQ(monitor_edid(), before);
            EXPECT_EQ(evs[1].e.outcome, "no place for the serial");
            EXPECT_NE(std::find(shown.begin(), shown.end(), " No place in this EDID for a serial that is not a number "),
                      shown.end());
            continue;
        }
        EXPECT_EQ(evs[1].e.outcome, "EDID Write OK !!");
        const std::vector<uint8_t> edid = monitor_edid();
        EXPECT_EQ(std::vector<uint8_t>(edid.begin() + 12, edid.begin() + 16), (std::vector<uint8_t>{0, 0, 0, 0}));
        write_file("edid.bin", edid);
        EXPECT_EQ(std::system("edid-decode --check edid.bin > decode.txt 2>&1"), 0);
        const std::vector<uint8_t> out = read_file("decode.txt");
        const std::string decoded(out.begin(), out.end());
        EXPECT_NE(decoded.find("Display Product Serial Number: 'A-77X'"), std::string::npos) << decoded;
        EXPECT_EQ(decoded.find("Serial Number: 1"), std::string::npos) << decoded;
    }
}

// The serial number prompt takes a serial as the scanner typed it or refuses it
// whole, saying why on the prompt line with the bell; the operator scans again.
TEST_F(SessionTest, ASerialThatIsNotOneIsRefusedWholeAndScannedAgain) {
    journal::Settings st = settings();
    st.units = true;
    st.operator_name = "Ana Lind";
    journal::start(st);
    const struct {
        std::string typed, reason;
    } cases[] = {
        {"SN 4711", "Refused: letters, digits, - only"},
        {"SN\t4711", "Refused: letters, digits, - only"},
        {"SN\x01" "4711", "Refused: letters, digits, - only"},
        {"A/B", "Refused: letters, digits, - only"},
        {std::string(33, '7'), "Refused: more than 32 characters"},
        {"", "Scan the unit's serial number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        journal::set_unit("");
        const unsigned bells = fe.bells;
        std::vector<std::string> field;  // the prompt's field at each wait
        fe.on_wait = [&] { field.push_back(screen_text(28, 11, 34)); };
        fe.type(c.typed + "\r");
        fe.type("SN-20261224-000017\r");
        ASSERT_TRUE(unit_ready());
        fe.on_wait = nullptr;
        EXPECT_EQ(journal::unit(), "SN-20261224-000017");
        EXPECT_EQ(fe.bells, bells + 1);
        const std::string reason = " " + c.reason + std::string(33 - c.reason.size(), ' ');
        EXPECT_NE(std::find(field.begin(), field.end(), reason), field.end()) << ::testing::PrintToString(field);
    }
    // 32 characters are a serial number.
    journal::set_unit("");
    fe.type(std::string(32, '7') + "\r");
    ASSERT_TRUE(unit_ready());
    EXPECT_EQ(journal::unit(), std::string(32, '7'));
    journal::finish(0);
}

// The operator's name is asked until one is given: 1 to 64 printable characters.
TEST_F(SessionTest, TheOperatorPromptStaysUntilANameIsGiven) {
    journal::Settings st = settings();
    st.units = true;
    journal::start(st);
    fe.keys({platform::kKeyEnter, platform::kKeyEsc});
    fe.type(std::string(65, 'x') + "\r" + "Ana\x01\r" + "Ana Lind\r");
    const unsigned bells = fe.bells;
    ask_operator();
    EXPECT_EQ(journal::operator_name(), "Ana Lind");
    EXPECT_EQ(fe.bells, bells + 3);
    journal::finish(0);
}

// The same, with the line's server as the journal target.
class SessionServerTest : public SessionTest {};

TEST_F(SessionServerTest, TheSameSessionReachesALineServer) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_session");
    journal::start(settings(db.uri()));
    ASSERT_EQ(run_session(), 1);
    EXPECT_EQ(journal::finish(1), "");
    const auto local = read_file_journal();
    EXPECT_EQ(lines(local), expected);
    journal::PgStore server(db.uri());
    std::vector<journal::StoredEvent> remote;
    std::string err;
    auto got = server.query({});
    ASSERT_TRUE(platform::said(got, &err)) << err;
    remote = *got;
    EXPECT_EQ(lines(remote), expected);
    for (size_t i = 0; i < remote.size() && i < local.size(); ++i) {
        EXPECT_EQ(remote[i].e.event_id, local[i].e.event_id);
        // The server keeps the detail as JSON, not as the text it was sent in.
        EXPECT_EQ(nlohmann::json::parse(remote[i].e.detail), nlohmann::json::parse(local[i].e.detail));
        EXPECT_EQ(remote[i].e.hash, local[i].e.hash);
        EXPECT_EQ(remote[i].e.time, local[i].e.time);
    }
}

// The README's two queries on a line's server, for three units aligned under two
// releases: one row for each unit, with the release its record came from.
TEST_F(SessionServerTest, TheReadmeQueriesGiveEachUnitItsRelease) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_session_units");
    auto release = [&](const SFD& r, const char* version) {
        std::filesystem::create_directory("eng");
        const auto* p = reinterpret_cast<const uint8_t*>(&r);
        write_file("eng/DC17.SFD", std::vector<uint8_t>(p, p + sizeof r));
        ASSERT_EQ(run_cli({"model", "publish", "eng/DC17.SFD", "--to", db.uri()}), 0);
        ASSERT_EQ(run_cli({"model", "release", "DC17", version, "--to", db.uri()}), 0);
    };
    SFD v1 = make_demo_model(), v2 = v1;
    v2.SaveADJData[3] = static_cast<uint8_t>(v1.SaveADJData[3] + 5);
    release(v1, "1");
    journal::Settings st = settings(db.uri());
    st.units = true;
    st.operator_name = "Ana Lind";
    journal::start(st);
    journal::set_model_server(db.uri());
    journal::take_released_models();  // the start
    write_text("MNT.WRK", "DC17.DAT");
    model_set(0);
    auto unit = [&](const std::string& serial) {
        fe.type(serial + "\r");
        fe.type("Y");
        dispatch(3, 8);  // DEGAUSS
        fe.keys({platform::kKeyEsc});
        dispatch(5, 4);  // WRITE EDID
    };
    unit("U-1");
    unit("U-2");
    release(v2, "2");
    fe.key(platform::kKeyEsc);
    dispatch(4, 1);  // MODEL SEL.: the new release comes in, the list is left
    unit("U-3");
    EXPECT_EQ(journal::finish(1), "");

    std::ifstream in(std::string(IICADJ_SOURCE_DIR) + "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The indented SQL after the line that begins with lead, to its semicolon.
    auto query = [&](const std::string& lead) {
        const size_t at = readme.find(lead);
        const size_t from = readme.find("    SELECT", at);
        return at == std::string::npos ? std::string() : readme.substr(from, readme.find(';', from) - from + 1);
    };
    auto rows = [&](const std::string& sql, int columns) {
        std::vector<std::string> out;
        PGconn* c = PQconnectdb(db.uri().c_str());
        PGresult* r = PQexec(c, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << sql << PQerrorMessage(c);
        for (int i = 0; i < PQntuples(r); ++i) {
            std::string row;
            for (int col = 0; col < columns; ++col) row += (col ? " | " : "") + std::string(PQgetvalue(r, i, col));
            out.push_back(row);
        }
        PQclear(r);
        PQfinish(c);
        return out;
    };
    const std::string verdicts = query("The last verdict of WRITE EDID for each unit");
    ASSERT_FALSE(verdicts.empty());
    std::vector<std::string> got = rows(verdicts, 1);
    EXPECT_EQ(got, (std::vector<std::string>{"U-1", "U-2", "U-3"})) << verdicts;
    const std::string releases = query("Which released model version aligned each unit");
    ASSERT_FALSE(releases.empty());
    std::vector<std::string> versions;
    PGconn* c = PQconnectdb(db.uri().c_str());
    PGresult* r = PQexec(c, releases.c_str());
    for (int i = 0; i < PQntuples(r); ++i)
        versions.push_back(std::string(PQgetvalue(r, i, PQfnumber(r, "unit"))) + " " +
                           PQgetvalue(r, i, PQfnumber(r, "release_name")) + " " +
                           PQgetvalue(r, i, PQfnumber(r, "release_version")) + " " +
                           (PQgetisnull(r, i, PQfnumber(r, "published")) ? "unpublished" : "published"));
    PQclear(r);
    PQfinish(c);
    EXPECT_EQ(versions, (std::vector<std::string>{"U-1 DC17 1 published", "U-2 DC17 1 published", "U-3 DC17 2 published"}))
        << releases;
    // The pulls name the file brought in, its version and its hash.
    EXPECT_EQ(rows("SELECT model_file, release_version, model_sha256 = release_sha256, model_sha256 = "
                   "(SELECT sha256 FROM models m WHERE m.version::text = e.release_version) FROM events e "
                   "WHERE event = 'model-pull' ORDER BY id",
                   4),
              (std::vector<std::string>{"DC17.SFD | 1 | t | t", "DC17.SFD | 2 | t | t"}));
}

}  // namespace
