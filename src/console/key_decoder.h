// The bytes a terminal sends for keys, turned into BIOS key codes.
//
// Every common form of every key is known whatever TERM says: xterm's normal and
// application forms, VT220, rxvt, tmux and GNU screen, the Linux console and PuTTY,
// with xterm's modifier forms (ESC [ 1 ; 2 P is Shift+F1) where the PC keyboard has
// a code for the combination. The keypad's application forms are the characters on
// its keys, as a PC keypad with NumLock on types them. The terminal description can
// add sequences of its own. An escape sequence that means nothing here is taken whole
// and dropped: its characters never arrive one by one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Stands in the decoded keys for an escape sequence that was dropped (the front end
// rings the bell for it).
constexpr uint16_t kUnknownSequence = 0;

class KeyDecoder {
public:
    // How long the rest of an escape sequence may take to arrive after its last
    // byte; a lone Esc is the Esc key once this has passed.
    static constexpr int kSequenceWaitMs = 50;

    // Characters beyond ASCII arrive as UTF-8 (else as one byte each, Latin-1).
    void set_utf8(bool on) { utf8_ = on; }

    // A sequence the terminal description gives for a key. It counts only where the
    // built-in forms do not already give that sequence a meaning, and only when it
    // starts with Esc (control characters keep their own keys).
    void add_sequence(std::string_view seq, uint16_t code);

    // Decode these bytes; each key's BIOS code is appended to *keys, and
    // kUnknownSequence once for each sequence dropped. Keys the PC keyboard has no
    // code for (Ctrl+Up, say) give nothing.
    void feed(std::string_view bytes, std::vector<uint16_t>* keys);
    // Nothing more came within kSequenceWaitMs: a lone Esc is the Esc key, a
    // sequence or character cut short is dropped.
    void flush(std::vector<uint16_t>* keys);
    // Whether bytes of an unfinished key are held (flush after the wait).
    bool pending() const { return !held_.empty() || !utf8_held_.empty() || skipping_; }

private:
    void byte(unsigned char b, std::vector<uint16_t>* keys);
    void character(unsigned char b, std::vector<uint16_t>* keys);
    void held_complete(std::vector<uint16_t>* keys);

    bool utf8_ = true;
    std::string held_;       // an escape sequence so far, from its Esc
    std::string utf8_held_;  // a UTF-8 character so far
    bool skipping_ = false;  // in an overlong sequence, dropping up to its end
    std::vector<std::pair<std::string, uint16_t>> extra_;
};

// The BIOS code of one complete escape sequence as the built-in forms know it:
// kUnknownSequence when they do not know it, kNoPcCode for a key that the PC keyboard
// has no code for.
constexpr uint16_t kNoPcCode = 0xFFFF;
uint16_t builtin_sequence_code(std::string_view seq);

}  // namespace platform
