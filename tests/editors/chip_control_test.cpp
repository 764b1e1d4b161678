// Direct chip control against the simulated monitor: what reaches the chip registers
// on every change, and what Tab keeps.
#include <gtest/gtest.h>

#include <vector>

#include "editors/editor_test.h"
#include "editors/editors.h"
#include "support/sim_test.h"

namespace editor_test {
namespace {

class ChipControlTest : public testing_support::WithSimMonitor<EditorTest> {
protected:
    void SetUp() override {
        WithSimMonitor::SetUp();
        // Register k: sub-address 0x10 + k, maximum 0x3F, default 0x20 + k; the
        // default of the column after the browsed ones stands for unknown addresses.
        for (int k = 0; k < 22; ++k) {
            FDATA.QXSYNC_Data[0][k] = static_cast<uint8_t>(0x10 + k);
            FDATA.QXSYNC_Data[1][k] = 0x3F;
            FDATA.QXSYNC_Data[2][k] = static_cast<uint8_t>(0x20 + k);
            FDATA.Video_Data[0][k] = static_cast<uint8_t>(0x40 + k);
            FDATA.Video_Data[1][k] = 0x1F;
            FDATA.Video_Data[2][k] = static_cast<uint8_t>(0x05 + k);
        }
        FDATA.QXSYNC_Data[2][20] = 0x77;
        FDATA.Video_Data[2][12] = 0x66;
        FDATA.QX_Data[0] = 0x10;
        FDATA.QX_Data[1] = 0x01;
    }

    // Device, register and value of every device-write frame, in order.
    std::vector<std::vector<uint8_t>> writes() const {
        std::vector<std::vector<uint8_t>> w;
        for (const auto& f : sim.frames()) {
            EXPECT_TRUE(f.valid);
            if (f.bytes.size() == 9 && f.bytes[4] == 0xE8)
                w.push_back({f.bytes[5], f.bytes[6], f.bytes[7]});
        }
        return w;
    }
};

using Writes = std::vector<std::vector<uint8_t>>;

TEST_F(ChipControlTest, OpensOnTheFirstRegisterWithItsDescription) {
    FDATA.QX_Data[0] = 0x15;   // position 5, but the table position starts at 0
    at_wait(1, [&] {
        EXPECT_EQ(text_at(11, 11, 14), "Control Device");
        EXPECT_EQ(text_at(27, 11, 5), "Value");
        EXPECT_EQ(text_at(11, 13, 13), " Sub address ");
        EXPECT_EQ(text_at(28, 13, 2), "15");
        EXPECT_EQ(text_at(33, 13, 31), "B7:Buffer, B6~B0:S_Pin C_B_Top ");
        EXPECT_EQ(text_at(33, 14, 13), "MAX Value: 3F");
        EXPECT_EQ(text_at(28, 14, 2), "25");  // the default of sub-address 0x15
        EXPECT_EQ(attr_at(28, 13), 0x2F);
        EXPECT_EQ(attr_at(33, 13), 0x1F);
    });
    at_wait(2, [&] {
        EXPECT_EQ(text_at(28, 13, 2), "11");
        EXPECT_EQ(text_at(33, 13, 31), "Horizontal Size                ");
        EXPECT_EQ(text_at(28, 14, 2), "21");
    });
    fe.keys({kKeyRight, kKeyEsc});
    EXPECT_EQ(ctrl_tda4856(), 1);
    EXPECT_TRUE(writes().empty());
}

TEST_F(ChipControlTest, DataArrowsWrapAtTheMaximumAndAreSentAtOnce) {
    FDATA.QXSYNC_Data[2][1] = 0x3E;   // register 1 starts one below its maximum
    // To register 1, then the data row: Right twice (3F, then 0), Left twice (3F, 3E).
    fe.keys({kKeyRight, kKeyDown, kKeyRight, kKeyRight, kKeyLeft, kKeyLeft, kKeyEsc});
    ctrl_tda4856();
    EXPECT_EQ(writes(), (Writes{{0x8C, 0x11, 0x3F}, {0x8C, 0x11, 0x00}, {0x8C, 0x11, 0x3F}, {0x8C, 0x11, 0x3E}}));
    EXPECT_EQ(sim.chip(0x8C, 0x11), 0x3E);
    // Esc keeps nothing: the pair in the record is the one stored before.
    EXPECT_EQ(FDATA.QX_Data[0], 0x10);
    EXPECT_EQ(FDATA.QX_Data[1], 0x01);
    EXPECT_FALSE(file_exists("TEST.SFD"));
}

TEST_F(ChipControlTest, ATypedValueAboveTheMaximumStepsFromWhereItIs) {
    // Up goes from the sub-address row to the data row; the typed value is not sent
    // until an arrow sends the next one.
    fe.keys({kKeyUp, kKeyEnter});
    type_cell("50");
    fe.key(kKeyRight);
    fe.key(kKeyEnter);
    type_cell("50");
    fe.key(kKeyLeft);
    // Down goes back to the sub-address row (Left there: the last register, 0x23 with
    // its default 0x33), and Down again to the data row.
    fe.keys({kKeyDown, kKeyLeft, kKeyDown, kKeyLeft, kKeyEsc});
    ctrl_tda4856();
    EXPECT_EQ(writes(), (Writes{{0x8C, 0x10, 0x00}, {0x8C, 0x10, 0x4F}, {0x8C, 0x23, 0x32}}));
}

TEST_F(ChipControlTest, TabSendsAndKeepsThePairInTheModelFile) {
    fe.keys({kKeyRight, kKeyRight, kKeyTab});
    at_wait(4, [&] {
        EXPECT_EQ(FDATA.QX_Data[0], 0x12);
        EXPECT_EQ(FDATA.QX_Data[1], 0x22);   // the default taken with the sub-address
        EXPECT_EQ(read_file("TEST.SFD"), record_bytes());
    });
    fe.key(kKeyEsc);
    ctrl_tda4856();
    EXPECT_EQ(writes(), (Writes{{0x8C, 0x12, 0x22}}));
    EXPECT_EQ(sim.chip(0x8C, 0x12), 0x22);
    EXPECT_EQ(wait_count, 4);
}

TEST_F(ChipControlTest, TypedSubAddressShowsItsRegisterButTheBoundStaysWithThePosition) {
    FDATA.QXSYNC_Data[1][3] = 0x07;
    FDATA.QXSYNC_Data[2][3] = 0x07;
    fe.key(kKeyEnter);
    type_cell("13");   // register 3 by its address; the table position stays 0
    at_wait(5, [&] {
        EXPECT_EQ(text_at(33, 13, 31), "B7:VBLank Width, B6~B0:S_PinBal");
        EXPECT_EQ(text_at(33, 14, 13), "MAX Value: 07");
        EXPECT_EQ(text_at(28, 14, 2), "07");
    });
    fe.keys({kKeyDown, kKeyRight, kKeyTab, kKeyEsc});
    ctrl_tda4856();
    // 7 is below position 0's maximum 3F, so Right gives 8 rather than 0.
    EXPECT_EQ(writes(), (Writes{{0x8C, 0x13, 0x08}, {0x8C, 0x13, 0x08}}));
    EXPECT_EQ(FDATA.QX_Data[0], 0x13);
    EXPECT_EQ(FDATA.QX_Data[1], 0x08);
}

TEST_F(ChipControlTest, UnknownSubAddressIsStillSent) {
    fe.key(kKeyEnter);
    type_cell("EE");
    at_wait(5, [&] {
        EXPECT_EQ(text_at(33, 13, 31), "Unsupported Function !!        ");
        EXPECT_EQ(text_at(33, 14, 29), std::string(29, ' '));
        EXPECT_EQ(text_at(28, 14, 2), "77");
    });
    fe.keys({kKeyTab, kKeyEsc});
    ctrl_tda4856();
    EXPECT_EQ(writes(), (Writes{{0x8C, 0xEE, 0x77}}));
}

TEST_F(ChipControlTest, PreAmpUsesTheAddressEnteredAtOpeningAndSendsTypedValues) {
    FDATA.QX_Data[0] = 0x40;
    at_wait(1, [&] {
        EXPECT_EQ(text_at(11, 11, 13), " Device Addr ");
        EXPECT_EQ(text_at(28, 11, 2), "88");
        EXPECT_EQ(attr_at(28, 11), 0x4F);
    });
    type_cell("9A");
    at_wait(4, [&] {
        EXPECT_EQ(text_at(28, 11, 2), "9A");
        EXPECT_EQ(attr_at(28, 11), 0x1F);
        EXPECT_EQ(text_at(33, 13, 32), "B6(BRI)/B3~B1(FPOL/DISV/DISO)   ");
        EXPECT_EQ(text_at(28, 14, 2), "05");
    });
    fe.keys({kKeyLeft, kKeyDown, kKeyRight, kKeyEnter});
    type_cell("1F");
    fe.keys({kKeyRight, kKeyTab, kKeyEsc});
    ctrl_preAmp();
    // Left from position 0 goes to position 11: address 0x4B, default 0x10.
    EXPECT_EQ(writes(), (Writes{{0x9A, 0x4B, 0x11}, {0x9A, 0x4B, 0x1F}, {0x9A, 0x4B, 0x00}, {0x9A, 0x4B, 0x00}}));

    // The next opening offers 88 again (Esc keeps it).
    sim.clear_log();
    clear_waits();
    at_wait(1, [&] { EXPECT_EQ(text_at(28, 11, 2), "88"); });
    fe.keys({kKeyEsc, kKeyDown, kKeyRight, kKeyEsc});
    ctrl_preAmp();
    EXPECT_EQ(writes(), (Writes{{0x88, 0x4B, 0x11}}));
    EXPECT_EQ(sim.chip(0x88, 0x4B), 0x11);
}

TEST_F(ChipControlTest, PreAmpAddressCellKeepsTheOfferedAddressOnAnEmptyEnter) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;  // in the address cell, Enter last
        uint8_t device;
    };
    const Case cases[] = {
        {"Enter alone", {kKeyEnter}, 0x88},
        {"a digit typed and taken back", {0x0231, kKeyBackspace, kKeyEnter}, 0x88},
        {"00 typed", {0x0B30, 0x0B30, kKeyEnter}, 0x00},
        {"8C typed", {0x0938, 0x2E43, kKeyEnter}, 0x8C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clear_log();
        for (uint16_t k : c.keys) fe.key(k);
        fe.keys({kKeyDown, kKeyRight, kKeyEsc});
        ctrl_preAmp();
        ASSERT_EQ(writes().size(), 1u);
        EXPECT_EQ(writes()[0][0], c.device);
    }
}

TEST_F(ChipControlTest, PreAmpUnknownAddressShowsTheDefaultAfterItsTable) {
    fe.keys({kKeyEsc, kKeyEnter});
    type_cell("4C");   // position 12 is beyond the pre-amplifier's 12 registers
    at_wait(6, [&] {
        EXPECT_EQ(text_at(33, 13, 32), "Unsupported Function !!         ");
        EXPECT_EQ(text_at(28, 14, 2), "66");
    });
    fe.key(kKeyEsc);
    ctrl_preAmp();
}

}  // namespace
}  // namespace editor_test
