// The demo model is usable by every screen of the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

#include "model/demo_model.h"

namespace {

const uint8_t* edid(const SFD& m) { return reinterpret_cast<const uint8_t*>(m.DDC_Data.DATA); }

TEST(DemoModel, EdidIsAValidVersion13Block) {
    const SFD m = make_demo_model();
    const uint8_t* e = edid(m);
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    EXPECT_EQ(std::memcmp(e, header, 8), 0);
    unsigned sum = 0;
    for (int i = 0; i < 128; ++i) sum += e[i];
    EXPECT_EQ(sum % 256, 0u);
    EXPECT_EQ(e[18], 1);
    EXPECT_EQ(e[19], 3);
    EXPECT_EQ(e[20] & 0x80, 0) << "analog input";
    EXPECT_EQ(e[126], 0) << "no extensions";
    // Manufacturer ID ZQX, five bits a letter.
    EXPECT_EQ((e[8] << 8) | e[9], (26 << 10) | (17 << 5) | 24);
    // The first descriptor is a detailed timing (non-zero pixel clock), the later
    // ones include the monitor name and the range limits.
    EXPECT_NE(e[54] | e[55], 0);
    std::set<int> tags;
    for (int d = 72; d < 126; d += 18) {
        EXPECT_EQ(e[d] | e[d + 1] | e[d + 2], 0);
        tags.insert(e[d + 3]);
    }
    EXPECT_TRUE(tags.count(0xFC));
    EXPECT_TRUE(tags.count(0xFD));
}

TEST(DemoModel, ItemsHaveMaximaCodesAndValuesInRange) {
    const SFD m = make_demo_model();
    // Codes the program sends as service commands of its own.
    const std::set<int> service = {0x00, 0x04, 0x38, 0x66, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6,
                                   0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC};
    std::set<int> codes;
    for (int n = 0; n < 28; ++n) {
        SCOPED_TRACE(n);
        if (n < 27) {
            EXPECT_NE(m.ADJ_Data[2][n], 0);
        }
        EXPECT_LE(m.SaveADJData[n], m.ADJ_Data[2][n]);
        EXPECT_FALSE(service.count(m.ADJ_Data[0][n]));
        EXPECT_TRUE(codes.insert(m.ADJ_Data[0][n]).second) << "code used twice";
    }
    for (int k = 0; k < 20; ++k) EXPECT_LE(m.QXSYNC_Data[2][k], m.QXSYNC_Data[1][k]) << k;
    for (int k = 0; k < 12; ++k) EXPECT_LE(m.Video_Data[2][k], m.Video_Data[1][k]) << k;
}

TEST(DemoModel, ModesStayWithinTheModeTableLimits) {
    const SFD m = make_demo_model();
    int factory = 0, working = 0;
    for (const Mode_Save& md : m.MData) {
        const float h_khz = md.Frequency[0];  // a copy: the packed member is unaligned
        const int polarity = md.Polarity;
        EXPECT_GT(h_khz, 30.0f);
        EXPECT_LT(h_khz, 86.0f);
        EXPECT_GE(polarity, 0);
        EXPECT_LE(polarity, 3);
        if (md.Work && md.Fac_Usr) ++factory;
        if (md.Work) ++working;
    }
    EXPECT_LE(factory, 15);
    EXPECT_LE(working, 17);
    EXPECT_GE(factory, 10);
    EXPECT_TRUE(m.MData[0].Work) << "mode 1 is the geometry adjustment's reference";
}

}  // namespace
