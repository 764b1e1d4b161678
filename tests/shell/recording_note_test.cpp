// A bus recording that can no longer be written is said on the screen once, after the
// operation in which it stopped.
#include <string>
#include <vector>

#include "bus/port.h"
#include "console/keys.h"
#include "console/textmem.h"
#include "shell/dispatch.h"
#include "support/harness.h"

using namespace testing_support;

namespace {

class RecordingStops final : public bus::Port {
public:
    void write_data(uint8_t) override {}
    uint8_t read_status() override { return 0xFF; }
    std::string recording_problem() const override { return problem; }
    std::string problem;
};

class RecordingNoteTest : public AppTest {
protected:
    void TearDown() override {
        bus::set_port(nullptr);
        AppTest::TearDown();
    }
};

TEST_F(RecordingNoteTest, SaidOnceUntilAKeyAndTheScreenPutBack) {
    RecordingStops port;
    bus::set_port(&port);
    dispatch_table[0].operation = [] {};
    std::vector<std::string> notes;
    std::vector<uint8_t> attrs;
    fe.on_wait = [&] {
        notes.push_back(screen_text(20, 10, 27));
        attrs.push_back(screen_attr(20, 10));
    };
    fe.keys({platform::kKeyEnter});

    dispatch(1, 0);
    dispatch(1, 0);
    EXPECT_TRUE(notes.empty()) << "nothing to say while the recording is written";
    const std::vector<uint8_t> before(platform::text_bytes(), platform::text_bytes() + platform::kTextBytes);

    port.problem = "writing bus.trace failed: No space left on device";
    dispatch(1, 0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], " Can't Write Bus Recording ");
    EXPECT_EQ(attrs[0], 0x4F);
    const std::vector<uint8_t> after(platform::text_bytes(), platform::text_bytes() + platform::kTextBytes);
    for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i], before[i]) << "cell " << i / 2 << "\n" << screen_dump();

    dispatch(1, 0);
    EXPECT_EQ(notes.size(), 1u) << "said once";
}

}  // namespace
