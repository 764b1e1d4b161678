// The model record as it lands in the model file.
#include "model_fixture.h"

namespace {

using model_test::ModelTest;

TEST_F(ModelTest, RecordFieldsLandAtTheirFileOffsets) {
    FDATA.Cal_Mnt[0][0] = 0x0102;
    FDATA.Cal_Mnt[0][5] = -2;  // two's complement, little-endian
    FDATA.MData[0].Frequency[0] = 31.47f;
    FDATA.MData[0].Work = 0x11;
    FDATA.MData[29].Work = 0x22;
    FDATA.SaveADJData[26] = 0x33;
    ASSERT_TRUE(data_save("T.SFD"));

    const auto b = read_file("T.SFD");
    ASSERT_EQ(b.size(), 1253u);
    EXPECT_EQ(b[0], 0x02);
    EXPECT_EQ(b[1], 0x01);
    EXPECT_EQ(b[10], 0xFE);
    EXPECT_EQ(b[11], 0xFF);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 527, b.begin() + 531), (std::vector<uint8_t>{0x8F, 0xC2, 0xFB, 0x41}));
    EXPECT_EQ(b[537], 0x11);
    EXPECT_EQ(b[914], 0x22);
    EXPECT_EQ(b[1249], 0x33);
}

TEST_F(ModelTest, SaveAndLoadRoundTripByteForByte) {
    const auto bytes = pattern(3);
    set_record(bytes);
    ASSERT_TRUE(data_save("RT.SFD"));
    EXPECT_EQ(read_file("RT.SFD"), bytes);

    std::memset(&FDATA, 0, sizeof FDATA);
    data_load("RT.SFD");
    EXPECT_EQ(record_bytes(), bytes);
    EXPECT_FALSE(shown("Can't"));
}

}  // namespace
