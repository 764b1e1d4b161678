// Model files, the work file, the title-line name and MODEL SAVE.
#include "model_fixture.h"

#include "editors/model_list.h"
#include "files/atomic_file.h"
#include "process/clock.h"
#include "files/dosfile.h"

namespace {

using model_test::ModelTest;
using platform::kKeyEnter;
using platform::kKeyEsc;

std::string title() { return testing_support::screen_text(45, 0, 12); }

// ---- Start-up: model_set(0).

TEST_F(ModelTest, StartWithoutWorkFileWaitsForAKeyAndNamesNoname) {
    std::string note;
    int note_attr = 0;
    fe.on_wait = [&] {
        note = testing_support::screen_text(20, 10, 23);
        note_attr = testing_support::screen_attr(20, 10);
    };
    fe.keys({kKeyEnter});
    model_set(0);
    EXPECT_EQ(note, " Can't Open Model File ");
    EXPECT_EQ(note_attr, 0x4F);
    EXPECT_EQ(fe.keys_left(), 0u);
    EXPECT_STREQ(workname, "NONAME.SFD");
    EXPECT_EQ(title(), "  NONAME.SFD");
    EXPECT_EQ(testing_support::screen_attr(45, 0), 0x75);
    EXPECT_EQ(record_bytes(), std::vector<uint8_t>(sizeof(SFD), 0));
}

TEST_F(ModelTest, StartLoadsTheModelFileOfTheWorkName) {
    struct Case {
        const char* work_file;
        const char* model_on_disk;
        const char* workname;
    };
    const Case cases[] = {
        {"ABC.DAT", "ABC.SFD", "ABC.DAT"},
        {"ABC.SFD", "ABC.SFD", "ABC.SFD"},
        {"  ABC.DAT\r\nOTHER.DAT", "ABC.SFD", "ABC.DAT"},  // the first word only
        {"ABC.DAT", "abc.sfd", "ABC.DAT"},                 // found whatever its case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.work_file);
        testing_support::reset_program_state();
        clear_dir();
        write_text("MNT.WRK", c.work_file);
        write_file(c.model_on_disk, pattern(9));
        model_set(0);
        EXPECT_STREQ(workname, c.workname);
        EXPECT_EQ(record_bytes(), pattern(9));
        EXPECT_EQ(title(), std::string(12 - std::strlen(c.workname), ' ') + c.workname);
        EXPECT_FALSE(shown("Can't"));
    }
}

TEST_F(ModelTest, EmptyWorkFileLeavesAnEmptyNameAndFailsToLoadDotSfd) {
    write_text("MNT.WRK", "");
    write_file("X.SFD", pattern(1));
    const int64_t t0 = platform::now_ms();
    model_set(0);
    EXPECT_TRUE(shown(" Can't Open File "));
    EXPECT_GE(platform::now_ms() - t0, 1000);
    EXPECT_STREQ(workname, "");
    EXPECT_EQ(title(), std::string(12, ' '));
    EXPECT_EQ(record_bytes(), std::vector<uint8_t>(sizeof(SFD), 0));
}

TEST_F(ModelTest, ShortModelFileFillsTheStartAndLeavesTheRestZero) {
    // Whatever was loaded before must not show through the missing tail.
    set_record(std::vector<uint8_t>(sizeof(SFD), 0xFF));
    auto part = pattern(5);
    part.resize(1000);
    write_file("SHORT.SFD", part);
    write_text("MNT.WRK", "SHORT.DAT");
    model_set(0);
    const auto rec = record_bytes();
    EXPECT_EQ(std::vector<uint8_t>(rec.begin(), rec.begin() + 1000), part);
    EXPECT_EQ(std::vector<uint8_t>(rec.begin() + 1000, rec.end()), std::vector<uint8_t>(253, 0));
    EXPECT_FALSE(shown("Can't"));
}

TEST_F(ModelTest, WorkFileNamingNoPlainFileIsTreatedAsUnreadable) {
    const char* words[] = {"../ABC.DAT", "SUB/ABC.DAT", "..", "ABCDEFGHIJKLMNOPQRS.DAT" /* 23 */, "AB\x01.DAT"};
    for (const char* w : words) {
        SCOPED_TRACE(w);
        testing_support::reset_program_state();
        watch.rows.clear();
        write_text("MNT.WRK", w);
        fe.keys({kKeyEnter});
        model_set(0);
        EXPECT_TRUE(shown(" Can't Open Model File "));
        EXPECT_STREQ(workname, "NONAME.SFD");
    }
    // 22 characters still fit.
    testing_support::reset_program_state();
    write_text("MNT.WRK", "ABCDEFGHIJKLMNOPQR.DAT");
    write_file("ABCDEFGHIJKLMNOPQR.SFD", pattern(2));
    model_set(0);
    EXPECT_STREQ(workname, "ABCDEFGHIJKLMNOPQR.DAT");
    EXPECT_EQ(record_bytes(), pattern(2));
}

TEST_F(ModelTest, MissingModelFileKeepsTheRecordAndTheName) {
    write_text("MNT.WRK", "GONE.DAT");
    model_set(0);
    EXPECT_TRUE(shown(" Can't Open File "));
    EXPECT_STREQ(workname, "GONE.DAT");
}

// ---- Saving.

TEST_F(ModelTest, SaveAutoWritesTheModelFileOfTheWorkName) {
    std::snprintf(workname, sizeof workname, "%s", "ABC.DAT");
    write_file("abc.sfd", pattern(1));  // an existing file in another case is replaced
    set_record(pattern(4));
    EXPECT_TRUE(data_save_auto());
    EXPECT_EQ(files(), (std::set<std::string>{"abc.sfd"}));
    EXPECT_EQ(read_file("abc.sfd"), pattern(4));

    std::snprintf(workname, sizeof workname, "%s", "NEW.SFD");
    EXPECT_TRUE(data_save_auto());
    EXPECT_EQ(read_file("NEW.SFD"), pattern(4));
}

TEST_F(ModelTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
    write_file("ABC.SFD", pattern(1));
    std::snprintf(workname, sizeof workname, "%s", "ABC.DAT");
    set_record(pattern(4));
    platform::fail_file_writes = true;
    EXPECT_FALSE(data_save_auto());
    EXPECT_TRUE(shown(" Can't Save File "));
    EXPECT_EQ(read_file("ABC.SFD"), pattern(1));
    EXPECT_EQ(files(), (std::set<std::string>{"ABC.SFD"}));
    EXPECT_EQ(record_bytes(), pattern(4));

    // The work file alike.
    write_text("MNT.WRK", "OLD.DAT");
    watch.rows.clear();
    model_set(1);
    EXPECT_TRUE(shown(" Can't Save File "));
    EXPECT_EQ(text_of("MNT.WRK"), "OLD.DAT");
    EXPECT_EQ(title(), "     ABC.DAT");
}

TEST_F(ModelTest, SaveToANameThatIsNoPlainFileFails) {
    std::filesystem::create_directory(dir / "SUB");
    for (const char* name : {"SUB/X.SFD", "SUB", "..", ""}) {
        SCOPED_TRACE(name);
        watch.rows.clear();
        EXPECT_FALSE(data_save(name));
        EXPECT_TRUE(shown(" Can't Save File "));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "SUB"));
}

// ---- The name prompt.

TEST_F(ModelTest, NamePromptKeepsEightUpperCaseCharacters) {
    struct Case {
        const char* typed;
        std::vector<uint16_t> then;
        const char* name;
        size_t tones;
    };
    const uint16_t bs = platform::kKeyBackspace;
    const Case cases[] = {
        {"abcdefghij", {}, "ABCDEFGJ", 0},           // a ninth and tenth replace the eighth
        {"abcdefgh", {bs}, "ABCDEF", 1},             // one Backspace after eight takes two
        {"ab", {bs, bs, bs, platform::key_for_char('c')}, "C", 2},  // Backspace on empty: silent
        {"a-1", {platform::kKeyUp, platform::kKeyF1}, "A-1", 0},    // extended keys ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fe.tones.clear();
        fe.type(c.typed);
        for (uint16_t k : c.then) fe.key(k);
        fe.key(kKeyEnter);
        char name[16] = "junk";
        EXPECT_EQ(get_filename(20, 14, " Please Input the New Model Name:", name), 1);
        EXPECT_STREQ(name, c.name);
        ASSERT_EQ(fe.tones.size(), c.tones);
        for (const auto& t : fe.tones) {
            EXPECT_EQ(t.hz, 500u);
            EXPECT_EQ(t.ms, 50u);
        }
    }
}

TEST_F(ModelTest, NamePromptDrawsARedBarAndPutsTheScreenBack) {
    const std::string before = testing_support::screen_dump();
    std::string bar;
    fe.on_wait = [&] {
        bar = testing_support::screen_text(19, 13, 50);
        fe.on_wait = nullptr;
    };
    fe.type("ab");
    fe.key(kKeyEsc);
    char name[16];
    EXPECT_EQ(get_filename(20, 14, " Please Input the New Model Name:", name), 0);
    // Columns 20 to 69 (1-based): a blank, the prompt, the field and the rest of the bar.
    EXPECT_EQ(bar, "  Please Input the New Model Name:" + std::string(16, ' '));
    EXPECT_EQ(testing_support::screen_attr(19, 13), 0x07);  // restored
    EXPECT_EQ(testing_support::screen_dump(), before);
}

// ---- MODEL SAVE.

TEST_F(ModelTest, ModelSaveWritesTheModelAndTheWorkFile) {
    set_record(pattern(6));
    fe.type("abc");
    fe.key(kKeyEnter);
    EXPECT_EQ(create_model(), 1);
    EXPECT_EQ(read_file("ABC.SFD"), pattern(6));
    EXPECT_EQ(text_of("MNT.WRK"), "ABC.DAT");
    EXPECT_STREQ(workname, "ABC.DAT");
    EXPECT_EQ(title(), "     ABC.DAT");
    EXPECT_EQ(record_bytes(), pattern(6));
}

TEST_F(ModelTest, ModelSaveOverAnExistingModelAsksFirst) {
    struct Case {
        char answer;  // typed at the question
        bool written;
    };
    for (const Case c : {Case{'n', false}, Case{27, false}, Case{'y', true}}) {
        SCOPED_TRACE(c.answer);
        testing_support::reset_program_state();
        clear_dir();
        write_file("abc.sfd", pattern(1));
        write_text("MNT.WRK", "OLD.DAT");
        std::snprintf(workname, sizeof workname, "%s", "OLD.DAT");
        set_record(pattern(6));
        const std::string asked = " Overwrite the Old Model ? : ( Y / N )  ";
        std::string question;
        fe.on_wait = [&] {
            if (fe.keys_left() == 1) question = testing_support::screen_text(19, 19, static_cast<int>(asked.size()));
        };
        fe.type("abc");
        fe.key(kKeyEnter);
        fe.key(platform::key_for_char(static_cast<unsigned char>(c.answer)));
        EXPECT_EQ(create_model(), 1);
        EXPECT_EQ(question, asked);
        EXPECT_EQ(files(), (std::set<std::string>{"abc.sfd", "MNT.WRK"}));
        EXPECT_EQ(read_file("abc.sfd"), c.written ? pattern(6) : pattern(1));
        EXPECT_EQ(text_of("MNT.WRK"), c.written ? "ABC.DAT" : "OLD.DAT");
        EXPECT_STREQ(workname, c.written ? "ABC.DAT" : "OLD.DAT");
    }
}

TEST_F(ModelTest, EscAtTheNamePromptChangesNothing) {
    write_text("MNT.WRK", "OLD.DAT");
    std::snprintf(workname, sizeof workname, "%s", "OLD.DAT");
    fe.type("abc");
    fe.key(kKeyEsc);
    EXPECT_EQ(create_model(), 1);
    EXPECT_EQ(files(), (std::set<std::string>{"MNT.WRK"}));
    EXPECT_EQ(text_of("MNT.WRK"), "OLD.DAT");
    EXPECT_STREQ(workname, "OLD.DAT");
}

TEST_F(ModelTest, FailedModelSaveKeepsTheOldModelCurrent) {
    write_file("OLD.SFD", pattern(1));
    write_file("NEW.SFD", pattern(2));
    write_text("MNT.WRK", "OLD.DAT");
    std::snprintf(workname, sizeof workname, "%s", "OLD.DAT");
    set_record(pattern(6));
    platform::fail_file_writes = true;
    fe.type("new");
    fe.key(kKeyEnter);
    fe.key(platform::key_for_char('y'));
    EXPECT_EQ(create_model(), 1);
    EXPECT_TRUE(shown(" Can't Save File "));
    EXPECT_EQ(read_file("NEW.SFD"), pattern(2));
    EXPECT_EQ(read_file("OLD.SFD"), pattern(1));
    EXPECT_EQ(text_of("MNT.WRK"), "OLD.DAT");
    EXPECT_STREQ(workname, "OLD.DAT");
    EXPECT_EQ(files(), (std::set<std::string>{"OLD.SFD", "NEW.SFD", "MNT.WRK"}));
}

TEST_F(ModelTest, ModelSaveRefusesNamesThatAreNoPlainFileName) {
    std::filesystem::create_directory(dir / "A");
    for (const char* typed : {"a/b", ".", "..", "a b", "a\tb"}) {
        SCOPED_TRACE(typed);
        watch.rows.clear();
        std::snprintf(workname, sizeof workname, "%s", "OLD.DAT");
        fe.type(typed);
        fe.key(kKeyEnter);
        EXPECT_EQ(create_model(), 1);
        EXPECT_TRUE(shown(" Can't Save File "));
        EXPECT_EQ(files(), (std::set<std::string>{"A"}));
        EXPECT_TRUE(std::filesystem::is_empty(dir / "A"));
        EXPECT_STREQ(workname, "OLD.DAT");
    }
}

}  // namespace
