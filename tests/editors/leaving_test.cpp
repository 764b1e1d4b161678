// Every editor left without saving after an edit: the record, the model file and the
// screen under it are exactly as before.
#include <gtest/gtest.h>

#include <vector>

#include "editors/editor_test.h"
#include "editors/editors.h"

namespace editor_test {
namespace {

struct LeaveCase {
    const char* name;
    int (*run)();
    std::vector<uint16_t> keys;   // an edit, then the way out
};

class LeaveTest : public EditorTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveTest, DropsTheWorkingCopyAndPutsTheScreenBack) {
    fill_record();
    const std::vector<uint8_t> before = record_bytes();
    write_file("TEST.SFD", before);
    for (int i = 0; i < kTextBytes; ++i) text_bytes()[i] = static_cast<uint8_t>(i * 13 + 1);
    const std::vector<uint8_t> screen(text_bytes(), text_bytes() + kTextBytes);

    for (uint16_t k : GetParam().keys) fe.key(k);
    EXPECT_EQ(GetParam().run(), 1);
    EXPECT_EQ(fe.keys_left(), 0u);
    EXPECT_EQ(record_bytes(), before);
    EXPECT_EQ(read_file("TEST.SFD"), before);
    EXPECT_EQ(std::vector<uint8_t>(text_bytes(), text_bytes() + kTextBytes), screen);
}

const uint16_t kY = key_for_char('y');
const uint16_t kN = key_for_char('n');
const uint16_t k1 = key_for_char('1');

INSTANTIATE_TEST_SUITE_P(
    Editors, LeaveTest,
    ::testing::Values(
        LeaveCase{"adj", adj_info, {kKeyEnter, k1, kKeyEnter, kKeyEsc, kY}},
        LeaveCase{"tda", TDA4856_info, {kKeyDown, kKeyDown, kKeyDown, kKeyEnter, k1, kKeyEnter, kKeyEsc, kY}},
        LeaveCase{"video", M52742_info, {kKeyEnter, k1, kKeyEnter, kKeyEsc, kY}},
        LeaveCase{"colour", color_info, {kKeyUp, kKeyEnter, k1, kKeyEnter, kKeyEsc, kY}},
        LeaveCase{"mode", mode_info, {kKeyLeft, kKeyLeft, kKeyLeft, kKeyEnter, kKeyEsc, kN, kKeyEsc, kY}},
        LeaveCase{"edid", edid_info, {kKeyEnter, kKeyEnter, kKeyEnter, k1, kKeyEnter, kKeyEsc, kY}},
        LeaveCase{"default", default_info, {kKeyEnter, k1, kKeyEnter, kKeyEsc, kY}},
        LeaveCase{"ctrl", ctrl_tda4856, {kKeyRight, kKeyDown, kKeyRight, kKeyEsc}},
        LeaveCase{"preamp", ctrl_preAmp, {kKeyEsc, kKeyRight, kKeyEsc}}),
    [](const ::testing::TestParamInfo<LeaveCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace editor_test
