// The adjustment command table, the two register tables and the colour table.
#include <gtest/gtest.h>

#include <vector>

#include "editors/editors.h"
#include "editors/editor_test.h"

namespace editor_test {
namespace {

class AdjInfoTest : public EditorTest {};

TEST_F(AdjInfoTest, PaintsThreeBandsInTheKeyHelpColours) {
    FDATA.ADJ_Data[0][0] = 0x1A;
    FDATA.ADJ_Data[1][13] = 0xB2;
    FDATA.ADJ_Data[2][38] = 0x0C;
    at_wait(1, [&] {
        // Frames light green on blue, top-left corners on lines 5, 12 and 19.
        for (int top : {5, 12, 19}) {
            EXPECT_EQ(text_at(3, top, 1), "\xDA");
            EXPECT_EQ(attr_at(3, top), 0x1A);
            EXPECT_EQ(text_at(77, top + 6, 1), "\xD9");
        }
        EXPECT_EQ(text_at(12, 6, 4), "\xB3 HP");
        EXPECT_EQ(attr_at(13, 6), 0x1E);
        EXPECT_EQ(text_at(4, 8, 8), " VCP    ");
        EXPECT_EQ(text_at(4, 10, 8), " MAXLSB ");
        EXPECT_EQ(text_at(73, 13, 3), "HV ");
        EXPECT_EQ(text_at(13, 20, 3), "HSp");
        EXPECT_EQ(text_at(14, 8, 2), "1A");
        EXPECT_EQ(text_at(14, 16, 2), "B2");   // band 2, MAXMSB, first column
        EXPECT_EQ(text_at(74, 24, 2), "0C");   // band 3, MAXLSB, 13th column
        EXPECT_EQ(attr_at(74, 24), 0x1F);
        // The cursor on the first cell: green over its two characters only.
        EXPECT_EQ(attr_at(14, 8), 0x2F);
        EXPECT_EQ(attr_at(15, 8), 0x2F);
        EXPECT_EQ(attr_at(16, 8), 0x1A);
    });
    fe.keys({kKeyF10});
    EXPECT_EQ(adj_info(), 1);
    EXPECT_EQ(wait_count, 1);
}

// Keys before Enter, and the table cell that the edit must land in.
struct WalkCase {
    std::vector<uint16_t> keys;
    int row, col;
};

class AdjWalkTest : public EditorTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(AdjWalkTest, EditLandsInTheCursorCell) {
    fill_record();
    std::vector<uint8_t> before = record_bytes();
    for (uint16_t k : GetParam().keys) fe.key(k);
    fe.key(kKeyEnter);
    type_cell("E7");
    fe.key(kKeyF10);
    adj_info();

    const size_t at = offsetof(SFD, ADJ_Data) + 40 * GetParam().row + GetParam().col;
    before[at] = 0xE7;
    EXPECT_EQ(record_bytes(), before);
    EXPECT_EQ(read_file("TEST.SFD"), before);
}

INSTANTIATE_TEST_SUITE_P(Cursor, AdjWalkTest,
                         ::testing::Values(WalkCase{{}, 0, 0}, WalkCase{{kKeyUp}, 0, 0},
                                           WalkCase{{kKeyLeft}, 0, 12},
                                           WalkCase{repeat(kKeyRight, 13), 0, 0},
                                           WalkCase{{kKeyDown, kKeyDown, kKeyRight, kKeyRight}, 2, 2},
                                           WalkCase{repeat(kKeyDown, 3), 0, 13},
                                           WalkCase{repeat(kKeyDown, 4, {kKeyUp}), 0, 13},
                                           WalkCase{repeat(kKeyDown, 3, {kKeyUp}), 2, 0},
                                           WalkCase{repeat(kKeyDown, 12), 2, 26},
                                           WalkCase{repeat(kKeyDown, 8, {kKeyLeft}), 2, 38}));

TEST_F(AdjInfoTest, EscNoKeepsEditsForALaterSaveAndTheLastByteOfEachRowSurvives) {
    fill_record();
    std::vector<uint8_t> expect = record_bytes();
    fe.key(kKeyEnter);
    type_cell("01");
    fe.keys({kKeyEsc});
    fe.type("n");
    fe.keys({kKeyRight, kKeyEnter});
    type_cell("02");
    fe.keys({kKeyEsc, kKeyEsc});  // Esc answered with Esc goes on too
    at_wait(14, [&] { EXPECT_EQ(text_at(14, 8, 7), "01 \xB3 02"); });
    fe.keys({kKeyF10});
    adj_info();

    expect[offsetof(SFD, ADJ_Data) + 0] = 0x01;
    expect[offsetof(SFD, ADJ_Data) + 1] = 0x02;
    EXPECT_EQ(record_bytes(), expect);  // bytes 39, 79 and 119 as they were
    EXPECT_EQ(read_file("TEST.SFD"), expect);
}

TEST_F(AdjInfoTest, EscYesLeavesRecordFileAndScreenAsTheyWere) {
    fill_record();
    const std::vector<uint8_t> before = record_bytes();
    write_file("TEST.SFD", before);
    // Something on the screen under the editor, in many colours.
    for (int i = 0; i < kTextBytes; ++i) text_bytes()[i] = static_cast<uint8_t>(i * 13 + 1);
    const std::vector<uint8_t> screen(text_bytes(), text_bytes() + kTextBytes);

    fe.key(kKeyEnter);
    type_cell("FF");
    fe.keys({kKeyDown, kKeyEnter});
    type_cell("00");
    fe.keys({kKeyEsc});
    fe.type("y");
    adj_info();

    EXPECT_EQ(record_bytes(), before);
    EXPECT_EQ(read_file("TEST.SFD"), before);
    EXPECT_EQ(std::vector<uint8_t>(text_bytes(), text_bytes() + kTextBytes), screen);
}

TEST_F(AdjInfoTest, EveryCellEditRingsOnceChangedOrNot) {
    fe.key(kKeyEnter);
    type_cell("5");
    fe.keys({kKeyEnter, kKeyEsc});  // left without a change
    fe.keys({kKeyEnter, kKeyEnter});
    fe.keys({kKeyF10});
    adj_info();
    EXPECT_EQ(fe.bells, 3u);
}

// ---------------------------------------------------------------------------

struct RegisterEditor {
    int (*run)();
    size_t offset;
};

class RegisterTableTest : public EditorTest, public ::testing::WithParamInterface<RegisterEditor> {};

TEST_P(RegisterTableTest, BandTwoStartsAtColumnElevenAndEndsWithTheUnlabelledColumn) {
    fill_record();
    std::vector<uint8_t> expect = record_bytes();
    // Row 2 to row 3 changes band; Left from its first column reaches column 21.
    fe.keys({kKeyDown, kKeyDown, kKeyDown, kKeyEnter});
    type_cell("A1");
    fe.keys({kKeyLeft, kKeyEnter});
    at_wait(10, [&] {
        EXPECT_EQ(text_at(66, 16, 4), "    ");   // the blank header over column 21
        EXPECT_EQ(text_at(17, 18, 2), "A1");
        EXPECT_EQ(attr_at(67, 18), 0x4F);       // red while retyped
    });
    type_cell("B2");
    // Down on row 5 and Up on row 0 stay; the band-2 cursor covers three characters.
    fe.keys({kKeyDown, kKeyDown, kKeyDown, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp,
             kKeyDown, kKeyDown, kKeyDown});
    fe.keys({kKeyEnter});
    type_cell("C3");
    at_wait(26, [&] {
        EXPECT_EQ(attr_at(67, 18), 0x2F);
        EXPECT_EQ(attr_at(68, 18), 0x2F);
        EXPECT_EQ(attr_at(69, 18), 0x2A);   // the blank after the digits
        EXPECT_EQ(attr_at(70, 18), 0x1A);   // the rule after the cell
    });
    fe.keys({kKeyF10});
    EXPECT_EQ(GetParam().run(), 1);

    expect[GetParam().offset + 11] = 0xA1;        // ADDR of column 11
    expect[GetParam().offset + 21] = 0xC3;        // ADDR of column 21, edited twice
    EXPECT_EQ(record_bytes(), expect);
    EXPECT_EQ(read_file("TEST.SFD"), expect);
    EXPECT_EQ(fe.bells, 3u);
}

TEST_P(RegisterTableTest, AllSixtySixBytesGoBack) {
    std::vector<uint8_t> expect = record_bytes();
    // Every cell, band by band, row by row, gets its own index + 1.
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 11; ++col) {
            const int index = 22 * (row % 3) + 11 * (row / 3) + col;
            fe.key(kKeyEnter);
            const char digits[3] = {"0123456789ABCDEF"[(index + 1) >> 4], "0123456789ABCDEF"[(index + 1) & 15], 0};
            type_cell(digits);
            expect[GetParam().offset + index] = static_cast<uint8_t>(index + 1);
            fe.key(kKeyRight);
        }
        fe.key(kKeyDown);
    }
    fe.key(kKeyF10);
    GetParam().run();
    EXPECT_EQ(record_bytes(), expect);
    EXPECT_EQ(read_file("TEST.SFD"), expect);
}

INSTANTIATE_TEST_SUITE_P(Chips, RegisterTableTest,
                         ::testing::Values(RegisterEditor{TDA4856_info, offsetof(SFD, QXSYNC_Data)},
                                           RegisterEditor{M52742_info, offsetof(SFD, Video_Data)}));

TEST_F(EditorTest, RegisterTablesCarryTheirOwnLabels) {
    at_wait(1, [&] {
        EXPECT_EQ(text_at(16, 8, 4), "DUTY");
        EXPECT_EQ(text_at(61, 16, 4), "SYS ");
        EXPECT_EQ(text_at(7, 12, 7), "DEFAULT");
    });
    fe.key(kKeyEsc);
    fe.type("y");
    TDA4856_info();
    clear_waits();
    at_wait(1, [&] {
        EXPECT_EQ(text_at(66, 8, 4), "Ft11");
        EXPECT_EQ(text_at(16, 16, 4), "Ft12");
        EXPECT_EQ(text_at(7, 19, 7), "  MAX  ");
    });
    fe.key(kKeyEsc);
    fe.type("y");
    M52742_info();
}

// ---------------------------------------------------------------------------

TEST_F(EditorTest, ColourTableWrapsOnAllArrowsWithoutBellAndKeepsRowFourteen) {
    fill_record();
    std::vector<uint8_t> expect = record_bytes();
    const size_t base = offsetof(SFD, Color_Data);
    fe.keys({kKeyUp, kKeyEnter});            // Red-1 up to ABL
    type_cell("11");
    fe.keys({kKeyDown, kKeyLeft, kKeyEnter});  // back to Red-1, DRIVE left to BIAS
    type_cell("22");
    fe.keys({kKeyRight, kKeyEnter});  // BIAS right to DRIVE
    type_cell("33");
    at_wait(1, [&] {
        EXPECT_EQ(text_at(11, 7, 8), "   ITEM ");
        EXPECT_EQ(text_at(12, 22, 4), " ABL");
        EXPECT_EQ(attr_at(28, 9), 0x2F);
    });
    at_wait(6, [&] {
        EXPECT_EQ(text_at(28, 22, 2), "11");
        EXPECT_EQ(attr_at(28, 22), 0x2F);
    });
    fe.keys({kKeyF10});
    color_info();

    expect[base + 2 * 13 + 0] = 0x11;
    expect[base + 2 * 0 + 1] = 0x22;
    expect[base + 2 * 0 + 0] = 0x33;
    EXPECT_EQ(record_bytes(), expect);
    EXPECT_EQ(read_file("TEST.SFD"), expect);
    EXPECT_EQ(fe.bells, 0u);
}

}  // namespace
}  // namespace editor_test
