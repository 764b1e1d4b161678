// The EDID editor: check-sum in the last byte, the two key waits at opening, wrapping.
#include <gtest/gtest.h>

#include <vector>

#include "editors/editor_test.h"
#include "editors/editors.h"

namespace editor_test {
namespace {

class EdidInfoTest : public EditorTest {
protected:
    // Bytes 0 to 126 given, byte 127 the stored check byte.
    void set_block(const std::vector<uint8_t>& first, uint8_t stored_check) {
        for (int n = 0; n < 128; ++n) FDATA.DDC_Data.DATA[n] = 0;
        for (size_t n = 0; n < first.size(); ++n) FDATA.DDC_Data.DATA[n] = static_cast<int8_t>(first[n]);
        FDATA.DDC_Data.DATA[127] = static_cast<int8_t>(stored_check);
    }
    static uint8_t byte(int n) { return static_cast<uint8_t>(FDATA.DDC_Data.DATA[n]); }
};

struct CheckCase {
    std::vector<uint8_t> first;
    const char* shown;
};

class EdidCheckTest : public EdidInfoTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(EdidCheckTest, OpensWithTheCheckSumInTheLastCell) {
    set_block(GetParam().first, 0x5C);
    at_wait(3, [&] { EXPECT_EQ(text_at(74, 22, 2), GetParam().shown); });
    fe.type("ab");
    fe.key(kKeyEsc);
    fe.type("y");
    const std::vector<uint8_t> before = record_bytes();
    EXPECT_EQ(edid_info(), 1);
    EXPECT_EQ(record_bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Blocks, EdidCheckTest,
                         ::testing::Values(CheckCase{{}, "00"},
                                           CheckCase{{0xFF, 0xFF, 0x01}, "01"},  // 0x1FF in all
                                           CheckCase{{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, "06"},
                                           CheckCase{{0x80}, "80"}));

TEST_F(EdidInfoTest, ValuesAppearBetweenTheTwoWaitsAndTheCheckSumAfterThem) {
    set_block({0x00, 0xFF, 0x9C}, 0x00);
    at_wait(1, [&] {
        EXPECT_EQ(text_at(8, 6, 4), "EDID");
        EXPECT_EQ(text_at(73, 6, 2), " F");
        EXPECT_EQ(text_at(8, 22, 3), " 7 ");
        EXPECT_EQ(text_at(14, 8, 2), "  ");
    });
    at_wait(2, [&] {
        EXPECT_EQ(text_at(14, 8, 10), "00\xB3 FF\xB3 9C");
        EXPECT_EQ(text_at(74, 22, 2), "00");   // the stored byte, not yet corrected
    });
    at_wait(3, [&] {
        EXPECT_EQ(text_at(74, 22, 2), "65");
        EXPECT_EQ(attr_at(14, 8), 0x2F);
    });
    fe.type("xy");
    fe.key(kKeyF10);
    edid_info();
    EXPECT_EQ(wait_count, 3);
    EXPECT_EQ(byte(127), 0x65);  // the corrected check byte saved
    EXPECT_EQ(read_file("TEST.SFD"), record_bytes());
}

TEST_F(EdidInfoTest, AnExtendedKeySatisfiesBothWaits) {
    set_block({}, 0x00);
    // Up arrives as 0 and its scan code: both waits taken, the cursor stays on row 0.
    fe.keys({kKeyUp, kKeyEnter});
    type_cell("12");
    fe.key(kKeyF10);
    edid_info();
    EXPECT_EQ(byte(0), 0x12);
    EXPECT_EQ(byte(112), 0x00);
}

TEST_F(EdidInfoTest, EditsWrapAndKeepTheCheckSum) {
    set_block({}, 0x00);
    fe.type("  ");
    fe.keys({kKeyUp, kKeyEnter});  // row 0 up to row 7
    type_cell("10");
    fe.keys({kKeyLeft, kKeyEnter});  // column 0 left to column F: byte 127 itself
    type_cell("99");
    at_wait(13, [&] { EXPECT_EQ(text_at(74, 22, 2), "F0"); });
    fe.keys({kKeyRight, kKeyDown, kKeyEnter});  // column F right to 0, row 7 down to 0
    type_cell("F0");
    fe.key(kKeyF10);
    edid_info();
    EXPECT_EQ(byte(112), 0x10);
    EXPECT_EQ(byte(0), 0xF0);
    EXPECT_EQ(byte(127), 0x00);  // 0x10 + 0xF0 = 0x100
    EXPECT_EQ(fe.bells, 3u);
}

}  // namespace
}  // namespace editor_test
