// The table of the byte sequences terminals send for keys, and the decoder over it.
#include "console/key_decoder.h"

#include <algorithm>

#include "console/cp437.h"
#include "console/keys.h"

namespace platform {

namespace {

constexpr char kEsc = 0x1B;
// Longer than any key's sequence: past this a sequence is dropped up to its end.
constexpr size_t kMaxSequence = 32;

// ---- The keys that have no character, with their PC scan codes.

enum Key : uint8_t {
    kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kCentre, kBackTab,
    kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
};

// Scan codes alone, with Shift, with Ctrl and with Alt; 0 where the PC keyboard
// gives no code. Shift does not change the grey cursor keys.
struct ScanCodes {
    uint8_t plain, shift, ctrl, alt;
};
constexpr ScanCodes kScan[] = {
    {0x48, 0x48, 0, 0},          {0x50, 0x50, 0, 0},          // Up, Down
    {0x4D, 0x4D, 0x74, 0},       {0x4B, 0x4B, 0x73, 0},       // Right, Left
    {0x47, 0x47, 0x77, 0},       {0x4F, 0x4F, 0x75, 0},       // Home, End
    {0x49, 0x49, 0x84, 0},       {0x51, 0x51, 0x76, 0},       // PgUp, PgDn
    {0x52, 0x52, 0, 0},          {0x53, 0x53, 0, 0},          // Insert, Delete
    {0x4C, 0x4C, 0, 0},          {0x0F, 0x0F, 0, 0},          // keypad 5, Shift+Tab
    {0x3B, 0x54, 0x5E, 0x68},    {0x3C, 0x55, 0x5F, 0x69},    // F1, F2
    {0x3D, 0x56, 0x60, 0x6A},    {0x3E, 0x57, 0x61, 0x6B},    // F3, F4
    {0x3F, 0x58, 0x62, 0x6C},    {0x40, 0x59, 0x63, 0x6D},    // F5, F6
    {0x41, 0x5A, 0x64, 0x6E},    {0x42, 0x5B, 0x65, 0x6F},    // F7, F8
    {0x43, 0x5C, 0x66, 0x70},    {0x44, 0x5D, 0x67, 0x71},    // F9, F10
    {0x85, 0x87, 0x89, 0x8B},    {0x86, 0x88, 0x8A, 0x8C},    // F11, F12
};

// Modifier bits as xterm counts them (its parameter is 1 + these).
constexpr unsigned kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

uint16_t code_of(Key k, unsigned mods) {
    const ScanCodes& s = kScan[k];
    // Alt counts before Ctrl, Ctrl before Shift, as on the PC.
    const uint8_t scan = (mods & (kAlt | kMeta)) ? s.alt
                         : (mods & kCtrl)        ? s.ctrl
                         : (mods & kShift)       ? s.shift
                                                 : s.plain;
    return scan ? static_cast<uint16_t>(scan << 8) : kNoPcCode;
}

// ---- The forms of the sequences.

struct FinalKey {
    char final;
    Key key;
    unsigned mods;
};

// ESC [ letter, with an optional "1 ; modifier" in between (xterm, VT220, tmux, screen,
// the Linux console, PuTTY); rxvt's shifted arrows in lower case.
constexpr FinalKey kCsiLetters[] = {
    {'A', kUp, 0},    {'B', kDown, 0}, {'C', kRight, 0}, {'D', kLeft, 0},
    {'E', kCentre, 0}, {'G', kCentre, 0}, {'F', kEnd, 0}, {'H', kHome, 0},
    {'P', kF1, 0},    {'Q', kF2, 0},   {'R', kF3, 0},    {'S', kF4, 0},
    {'Z', kBackTab, kShift},
    {'a', kUp, kShift}, {'b', kDown, kShift}, {'c', kRight, kShift}, {'d', kLeft, kShift},
};

// ESC O letter: xterm's application cursor keys and its F1 to F4; rxvt's Ctrl+arrows.
constexpr FinalKey kSs3Letters[] = {
    {'A', kUp, 0},   {'B', kDown, 0}, {'C', kRight, 0}, {'D', kLeft, 0}, {'E', kCentre, 0},
    {'F', kEnd, 0},  {'H', kHome, 0}, {'P', kF1, 0},    {'Q', kF2, 0},   {'R', kF3, 0},
    {'S', kF4, 0},
    {'a', kUp, kCtrl}, {'b', kDown, kCtrl}, {'c', kRight, kCtrl}, {'d', kLeft, kCtrl},
};

// ESC [ n ~ (VT220, rxvt, the Linux console, PuTTY, tmux, screen). 1 and 4 are Home and
// End as tmux, screen, PuTTY and the console send them; 7 and 8 as rxvt does. 25 to 34
// are the shifted F3 to F10 of rxvt and the Linux console.
struct NumberKey {
    int n;
    Key key;
    unsigned mods;
};
constexpr NumberKey kTildeKeys[] = {
    {1, kHome, 0},   {2, kIns, 0},    {3, kDel, 0},    {4, kEnd, 0},    {5, kPgUp, 0},
    {6, kPgDn, 0},   {7, kHome, 0},   {8, kEnd, 0},    {11, kF1, 0},    {12, kF2, 0},
    {13, kF3, 0},    {14, kF4, 0},    {15, kF5, 0},    {17, kF6, 0},    {18, kF7, 0},
    {19, kF8, 0},    {20, kF9, 0},    {21, kF10, 0},   {23, kF11, 0},   {24, kF12, 0},
    {25, kF3, kShift}, {26, kF4, kShift}, {28, kF5, kShift}, {29, kF6, kShift},
    {31, kF7, kShift}, {32, kF8, kShift}, {33, kF9, kShift}, {34, kF10, kShift},
};

// ESC O letter from the keypad in application mode: the characters on its keys, with
// the PC keypad's scan codes.
struct KeypadKey {
    char final;
    char ch;
    uint8_t scan;
};
constexpr KeypadKey kKeypad[] = {
    {'p', '0', 0x52}, {'q', '1', 0x4F}, {'r', '2', 0x50}, {'s', '3', 0x51}, {'t', '4', 0x4B},
    {'u', '5', 0x4C}, {'v', '6', 0x4D}, {'w', '7', 0x47}, {'x', '8', 0x48}, {'y', '9', 0x49},
    {'n', '.', 0x53}, {'k', '+', 0x4E}, {'m', '-', 0x4A}, {'j', '*', 0x37}, {'o', '/', 0x35},
    {'M', '\r', 0x1C}, {'X', '=', 0x0D}, {'l', ',', 0x33},
};

bool is_final(char c) { return c >= 0x40 && c <= 0x7E; }
bool is_parameter(char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(char c) { return c >= 0x20 && c <= 0x2F; }

// The numbers of a parameter string "1;5" (an empty one counts as absent); false for
// parameters that no key uses (private markers, sub-parameters).
bool numbers_of(std::string_view p, std::vector<int>* out) {
    int v = -1;
    for (char c : p) {
        if (c >= '0' && c <= '9') {
            v = std::min((v < 0 ? 0 : v) * 10 + (c - '0'), 9999);
        } else if (c == ';') {
            out->push_back(v < 0 ? 1 : v);
            v = -1;
        } else {
            return false;
        }
    }
    if (v >= 0 || !out->empty()) out->push_back(v < 0 ? 1 : v);
    return true;
}

// xterm's modifier parameter as bits.
unsigned modifier_bits(int param) { return param > 1 ? static_cast<unsigned>(param - 1) : 0; }

enum class Shape { kIncomplete, kComplete, kNotASequence, kBroken };

// What a held sequence (from its Esc) is so far; every byte but the last has been
// looked at already.
Shape shape_of(const std::string& s, const std::vector<std::pair<std::string, uint16_t>>& extra) {
    if (s.size() < 2) return Shape::kIncomplete;
    const char last = s.back();
    if (s[1] == '[') {
        if (s.size() == 2) return Shape::kIncomplete;
        if (s[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A
            if (s.size() == 3) return Shape::kIncomplete;
            return is_final(last) ? Shape::kComplete : Shape::kBroken;
        }
        if (is_final(last) || last == '$') return Shape::kComplete;  // rxvt ends shifted keys in $
        if (is_parameter(last) || is_intermediate(last)) return Shape::kIncomplete;
        return Shape::kBroken;
    }
    if (s[1] == 'O') {
        if (s.size() == 2 || (last >= '0' && last <= '9') || last == ';') return Shape::kIncomplete;
        return is_final(last) ? Shape::kComplete : Shape::kBroken;
    }
    bool prefix = false;
    for (const auto& e : extra) {
        if (e.first == s) return Shape::kComplete;
        if (e.first.size() > s.size() && e.first.compare(0, s.size(), s) == 0) prefix = true;
    }
    if (prefix) return Shape::kIncomplete;
    return s.size() == 2 ? Shape::kNotASequence : Shape::kBroken;
}

}  // namespace

uint16_t builtin_sequence_code(std::string_view seq) {
    if (seq.size() < 3 || seq[0] != kEsc || (seq[1] != '[' && seq[1] != 'O')) return kUnknownSequence;
    const char final = seq.back();
    if (seq[1] == '[' && seq[2] == '[') {
        if (seq.size() == 4 && final >= 'A' && final <= 'E')
            return code_of(static_cast<Key>(kF1 + (final - 'A')), 0);
        return kUnknownSequence;
    }
    std::vector<int> params;
    if (!numbers_of(seq.substr(2, seq.size() - 3), &params)) return kUnknownSequence;

    if (seq[1] == 'O') {
        for (const KeypadKey& k : kKeypad)
            if (k.final == final) return static_cast<uint16_t>(k.scan << 8 | static_cast<uint8_t>(k.ch));
        const unsigned mods = params.empty() ? 0 : modifier_bits(params.back());
        for (const FinalKey& k : kSs3Letters)
            if (k.final == final) return code_of(k.key, k.mods | mods);
        return kUnknownSequence;
    }

    if (final == '~' || final == '$' || final == '^' || final == '@') {
        if (params.empty()) return kUnknownSequence;
        unsigned mods = params.size() >= 2 ? modifier_bits(params[1]) : 0;
        if (final == '$') mods |= kShift;  // rxvt: Shift, Ctrl, Ctrl+Shift
        if (final == '^') mods |= kCtrl;
        if (final == '@') mods |= kCtrl | kShift;
        for (const NumberKey& k : kTildeKeys)
            if (k.n == params[0]) return code_of(k.key, k.mods | mods);
        return kUnknownSequence;
    }
    const unsigned mods = params.empty() ? 0 : modifier_bits(params.back());
    for (const FinalKey& k : kCsiLetters)
        if (k.final == final) return code_of(k.key, k.mods | mods);
    return kUnknownSequence;
}

void KeyDecoder::add_sequence(std::string_view seq, uint16_t code) {
    if (seq.size() < 2 || seq[0] != kEsc || builtin_sequence_code(seq) != kUnknownSequence) return;
    for (const auto& e : extra_)
        if (e.first == seq) return;
    extra_.emplace_back(std::string(seq), code);
}

void KeyDecoder::feed(std::string_view bytes, std::vector<uint16_t>* keys) {
    for (char c : bytes) byte(static_cast<unsigned char>(c), keys);
}

void KeyDecoder::flush(std::vector<uint16_t>* keys) {
    if (held_.size() == 1) {
        keys->push_back(kKeyEsc);
    } else if (!held_.empty()) {
        keys->push_back(kUnknownSequence);
    }
    held_.clear();
    utf8_held_.clear();
    skipping_ = false;
}

void KeyDecoder::byte(unsigned char b, std::vector<uint16_t>* keys) {
    const char c = static_cast<char>(b);
    if (skipping_) {
        if (is_parameter(c) || is_intermediate(c)) return;
        skipping_ = false;
        if (is_final(c)) return;  // the overlong sequence's last byte
    }
    if (!held_.empty()) {
        held_ += c;
        switch (shape_of(held_, extra_)) {
        case Shape::kIncomplete:
            if (held_.size() >= kMaxSequence) {
                held_.clear();
                skipping_ = true;
                keys->push_back(kUnknownSequence);
            }
            return;
        case Shape::kComplete:
            held_complete(keys);
            return;
        case Shape::kNotASequence:  // Esc, then another key
            held_.clear();
            keys->push_back(kKeyEsc);
            break;
        case Shape::kBroken:  // dropped; the byte that broke it starts afresh
            held_.clear();
            keys->push_back(kUnknownSequence);
            break;
        }
    }
    if (c == kEsc) {
        utf8_held_.clear();
        held_.assign(1, kEsc);
        return;
    }
    character(b, keys);
}

void KeyDecoder::held_complete(std::vector<uint16_t>* keys) {
    uint16_t code = builtin_sequence_code(held_);
    if (code == kUnknownSequence)
        for (const auto& e : extra_)
            if (e.first == held_) code = e.second;
    held_.clear();
    if (code != kNoPcCode) keys->push_back(code);
}

void KeyDecoder::character(unsigned char b, std::vector<uint16_t>* keys) {
    char32_t u = b;
    bool whole = !utf8_ || b < 0x80;  // u is a whole character
    if (!utf8_held_.empty()) {
        if ((b & 0xC0) == 0x80) {
            utf8_held_ += static_cast<char>(b);
            const auto lead = static_cast<unsigned char>(utf8_held_[0]);
            const size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (utf8_held_.size() < want) return;
            u = lead & (want == 2 ? 0x1Fu : want == 3 ? 0x0Fu : 0x07u);
            for (size_t i = 1; i < want; ++i) u = u << 6 | (static_cast<uint8_t>(utf8_held_[i]) & 0x3Fu);
            utf8_held_.clear();
            whole = true;
        } else {
            utf8_held_.clear();  // cut short: dropped, and this byte starts afresh
        }
    }
    if (!whole) {
        if (b >= 0xC2 && b <= 0xF4) utf8_held_.assign(1, static_cast<char>(b));
        return;  // any other byte cannot start a character
    }
    if (u < 0x80) {
        const uint16_t code = key_for_char(static_cast<unsigned char>(u));
        if (code != 0) keys->push_back(code);
        return;
    }
    // A character typed beyond ASCII: its code page 437 byte, if it has one.
    const int cp = cp437_from_unicode(u);
    if (cp > 0) keys->push_back(static_cast<uint16_t>(cp));
}

}  // namespace platform
