// The headless front end of the tests: scripted keys, virtual time.
#include "terminal/headless.h"

#include "console/keyboard.h"
#include "console/keys.h"
#include "process/wait_hook.h"

namespace platform {

void HeadlessFrontend::keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes) script_.push_back(c);
}

void HeadlessFrontend::key(uint16_t code) { script_.push_back(code); }

void HeadlessFrontend::type(const std::string& text) {
    for (unsigned char ch : text) script_.push_back(key_for_char(ch));
}

// Scripted keys are all "typed ahead": a key-available test sees the next one.
void HeadlessFrontend::poll_input() {
    if (!script_.empty()) {
        key_push(script_.front());
        script_.pop_front();
    }
}

void HeadlessFrontend::wait_input() {
    run_wait_hook();
    if (key_queued()) return;  // the hook gave way to a key it saw arrive
    if (on_wait) on_wait();
    if (script_.empty()) throw ScriptExhausted();
    key_push(script_.front());
    script_.pop_front();
}

}  // namespace platform
