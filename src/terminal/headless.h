// The headless front end for tests: keys come from a script, the clock is virtual,
// the text memory is inspected directly. Waiting for a key with the script used up
// throws ScriptExhausted, so a test fails at once instead of hanging.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "process/frontend.h"

namespace platform {

struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the key script is used up and the program waits for a key") {}
};

class HeadlessFrontend final : public Frontend {
public:
    int mode = 3;  // the video mode reported

    // Keys still to come, in order.
    void keys(std::initializer_list<uint16_t> codes);
    void key(uint16_t code);
    // Each character as the key that types it.
    void type(const std::string& text);
    size_t keys_left() const { return script_.size(); }

    // Called each time the program waits for a key, before the next scripted key is
    // handed over (a test can look at the screen there).
    std::function<void()> on_wait;

    unsigned bells = 0;
    struct Tone {
        unsigned hz, ms;
    };
    std::vector<Tone> tones;
    unsigned presents = 0;
    bool shut_down = false;

    int video_mode() override { return mode; }
    void present() override { ++presents; }
    void poll_input() override;
    void wait_input() override;
    void bell() override { ++bells; }
    void tone(unsigned hz, unsigned ms) override { tones.push_back({hz, ms}); }
    void shutdown() override { shut_down = true; }

private:
    std::deque<uint16_t> script_;
};

}  // namespace platform
