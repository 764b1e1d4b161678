// What the layers below the screens ask of the operator. They draw nothing and read
// no keys: where they wait or have something to say, they call these, and the screen
// layer supplies what they do (screen::install_operator_hooks). With nothing
// installed, nothing is shown and nothing is cancelled.
#pragma once
#include <string>

namespace platform {

// Why a wait goes on, as the layer that waits found it; the screen layer words the
// note and places it. No cause: the note (if one is shown) goes.
struct WaitCause {
    enum class Kind {
        kNone,
        kSilent,        // the monitor does not answer
        kRefused,       // the monitor refuses what it is sent
        kNoAdapter,     // nothing carries the bus: reason says what ("no adapter on the port")
        kBusFault,      // the bus cannot be used: reason says why ("SDA held low")
        kEveryAddress,  // every address answers: reason says so, worded in full
    };
    Kind kind = Kind::kNone;
    std::string reason;

    bool operator==(const WaitCause&) const = default;
};

struct OperatorHooks {
    // Waiting, may I cancel? True when the operator asked to give up (Esc). With
    // take_keys the keys that wait are taken (all but Esc dropped); without, an Esc
    // is only looked at and stays queued for the screen to act on.
    bool (*cancel_requested)(bool take_keys) = nullptr;
    // While a wait lasts: why, for the note the screen shows at the message position;
    // no cause when the note (if one is shown) should go.
    void (*wait_note)(const WaitCause& cause) = nullptr;
    // Say this to the operator: a message box on row 10, standing a second (or until
    // a key); with keep_screen the screen's window, colour and cursor are put back
    // after it.
    struct Say {
        bool until_key = false;
        // Standing a second or until a key comes, whichever is first: a note that
        // comes while the operator works never holds a key.
        bool gives_way = false;
        bool keep_screen = false;
        int col = 20;
    };
    void (*say)(const std::string& text, const Say& how) = nullptr;
    // Plain words at the cursor, as a program writing to its standard output does.
    void (*tell)(const std::string& text) = nullptr;
    // The work name of the model in use, for the title line.
    void (*work_name)(const std::string& name) = nullptr;
    // Whether a key waits for the screen (work done in a wait gives way to it).
    bool (*key_waiting)() = nullptr;
};

void set_operator_hooks(const OperatorHooks& hooks);
const OperatorHooks& operator_hooks();

inline bool cancel_requested(bool take_keys) {
    return operator_hooks().cancel_requested && operator_hooks().cancel_requested(take_keys);
}
inline void wait_note(const WaitCause& cause) {
    if (operator_hooks().wait_note) operator_hooks().wait_note(cause);
}
inline void say(const std::string& text, const OperatorHooks::Say& how = {}) {
    if (operator_hooks().say) operator_hooks().say(text, how);
}
inline void tell(const std::string& text) {
    if (operator_hooks().tell) operator_hooks().tell(text);
}
inline void show_work_name(const std::string& name) {
    if (operator_hooks().work_name) operator_hooks().work_name(name);
}
inline bool key_waiting() { return operator_hooks().key_waiting && operator_hooks().key_waiting(); }

}  // namespace platform
