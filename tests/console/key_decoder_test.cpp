// The key decoder: the bytes of real terminals' keys into BIOS key codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "console/keys.h"

using namespace platform;

namespace {

std::vector<uint16_t> decode(const std::string& bytes, bool flush = false, bool utf8 = true) {
    KeyDecoder d;
    d.set_utf8(utf8);
    std::vector<uint16_t> keys;
    d.feed(bytes, &keys);
    if (flush) d.flush(&keys);
    return keys;
}

std::string shown(const std::string& bytes) {
    std::string s;
    for (unsigned char c : bytes) s += c == 0x1B ? std::string("ESC ") : std::string(1, static_cast<char>(c));
    return s;
}

}  // namespace

// Each sequence is a whole key as soon as its last byte is in: no wait.
TEST(KeyDecoder, EveryTerminalFamilysFormsGiveThePcCodes) {
    const struct {
        const char* family;
        const char* bytes;
        uint16_t code;
    } cases[] = {
        {"xterm", "\033[A", kKeyUp},          {"xterm", "\033[B", kKeyDown},
        {"xterm", "\033[C", kKeyRight},       {"xterm", "\033[D", kKeyLeft},
        {"xterm", "\033OA", kKeyUp},          {"xterm", "\033OD", kKeyLeft},
        {"xterm", "\033[H", kKeyHome},        {"xterm", "\033[F", kKeyEnd},
        {"xterm", "\033OH", kKeyHome},        {"xterm", "\033OF", kKeyEnd},
        {"xterm", "\033[5~", kKeyPgUp},       {"xterm", "\033[6~", kKeyPgDn},
        {"xterm", "\033[2~", 0x5200},         {"xterm", "\033[3~", 0x5300},
        {"xterm", "\033OP", kKeyF1},          {"xterm", "\033OS", 0x3E00},
        {"xterm", "\033[15~", 0x3F00},        {"xterm", "\033[17~", 0x4000},
        {"xterm", "\033[20~", kKeyF9},        {"xterm", "\033[21~", kKeyF10},
        {"xterm", "\033[23~", 0x8500},        {"xterm", "\033[24~", 0x8600},
        {"xterm", "\033[E", 0x4C00},          {"xterm", "\033[Z", 0x0F00},
        {"xterm", "\033OM", kKeyEnter},
        // xterm's modifier forms: 2 Shift, 3 Alt, 5 Ctrl.
        {"xterm", "\033[1;2P", 0x5400},       {"xterm", "\033[1;5P", 0x5E00},
        {"xterm", "\033[1;3P", 0x6800},       {"xterm", "\033[1;2S", 0x5700},
        {"xterm", "\033[15;2~", 0x5800},      {"xterm", "\033[21;5~", 0x6700},
        {"xterm", "\033[24;2~", 0x8800},      {"xterm", "\033[1;5C", 0x7400},
        {"xterm", "\033[1;5D", 0x7300},       {"xterm", "\033[1;5H", 0x7700},
        {"xterm", "\033[1;5F", 0x7500},       {"xterm", "\033[5;5~", 0x8400},
        {"xterm", "\033[6;5~", 0x7600},       {"xterm", "\033[1;2A", kKeyUp},
        {"xterm", "\033[1;2C", kKeyRight},    {"xterm", "\033O2P", 0x5400},
        {"VT220", "\033[1~", kKeyHome},       {"VT220", "\033[4~", kKeyEnd},
        {"tmux/screen", "\033[1~", kKeyHome}, {"tmux/screen", "\033[4~", kKeyEnd},
        {"tmux/screen", "\033OP", kKeyF1},    {"tmux/screen", "\033[15~", 0x3F00},
        {"rxvt", "\033[7~", kKeyHome},        {"rxvt", "\033[8~", kKeyEnd},
        {"rxvt", "\033[11~", kKeyF1},         {"rxvt", "\033[14~", 0x3E00},
        {"rxvt", "\033[a", kKeyUp},           {"rxvt", "\033Oc", 0x7400},
        {"rxvt", "\033[25~", 0x5600},         {"rxvt", "\033[34~", 0x5D00},
        {"rxvt", "\033[23$", 0x8700},         {"rxvt", "\033[11^", 0x5E00},
        {"rxvt", "\033[7^", 0x7700},          {"rxvt", "\033[2$", 0x5200},
        {"Linux console", "\033[[A", kKeyF1}, {"Linux console", "\033[[E", 0x3F00},
        {"Linux console", "\033[1~", kKeyHome}, {"Linux console", "\033[4~", kKeyEnd},
        {"Linux console", "\033[G", 0x4C00},  {"Linux console", "\033[28~", 0x5800},
        {"PuTTY", "\033[1~", kKeyHome},       {"PuTTY", "\033[4~", kKeyEnd},
        {"PuTTY", "\033[11~", kKeyF1},        {"PuTTY", "\033[12~", 0x3C00},
        // The keypad in application mode types what is on its keys, with the PC
        // keypad's scan codes (NumLock on).
        {"keypad", "\033Op", 0x5230},         {"keypad", "\033Oq", 0x4F31},
        {"keypad", "\033Os", 0x5133},         {"keypad", "\033Ow", 0x4737},
        {"keypad", "\033Oy", 0x4939},         {"keypad", "\033Ou", 0x4C35},
        {"keypad", "\033On", 0x532E},         {"keypad", "\033Ok", 0x4E2B},
        {"keypad", "\033Om", 0x4A2D},         {"keypad", "\033Oj", 0x372A},
        {"keypad", "\033Oo", 0x352F},
    };
    for (const auto& c : cases) {
        KeyDecoder d;
        std::vector<uint16_t> keys;
        d.feed(c.bytes, &keys);
        EXPECT_EQ(keys, std::vector<uint16_t>{c.code}) << c.family << ": " << shown(c.bytes);
        EXPECT_FALSE(d.pending()) << c.family << ": " << shown(c.bytes);
    }
}

TEST(KeyDecoder, CharactersAndControlKeys) {
    const struct {
        std::string bytes;
        uint16_t code;
    } cases[] = {
        {"a", 0x1E61}, {"A", 0x1E41}, {"5", 0x0635}, {"+", 0x0D2B}, {" ", kKeySpace},
        {"\r", kKeyEnter}, {"\n", kKeyEnter}, {"\t", kKeyTab}, {"\b", kKeyBackspace},
        {"\x7f", kKeyBackspace},
        {"\x03", 0x2E03},           // Ctrl-C is an ordinary key
        {"\xC3\xA9", 0x0082},       // e acute: its code page 437 byte
        {"\xC2\xA2", 0x009B},       // the cent sign, whose last byte is its number
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), std::vector<uint16_t>{c.code}) << shown(c.bytes);
    EXPECT_TRUE(decode(std::string("\0", 1)).empty());
    EXPECT_TRUE(decode("\xE4\xB8\x80").empty());  // nothing in code page 437
    // Without UTF-8 a byte is its Latin-1 character; in UTF-8 a stray byte is nothing.
    EXPECT_EQ(decode("\xE9", false, false), std::vector<uint16_t>{0x0082});
    EXPECT_EQ(decode("\xE9z"), std::vector<uint16_t>{0x2C7A});
}

TEST(KeyDecoder, EscAloneWaitsThenIsTheEscKey) {
    KeyDecoder d;
    std::vector<uint16_t> keys;
    d.feed("\033", &keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(d.pending());
    d.flush(&keys);
    EXPECT_EQ(keys, std::vector<uint16_t>{kKeyEsc});
    EXPECT_FALSE(d.pending());

    // The rest of a sequence may come in a later read.
    keys.clear();
    d.feed("\033[", &keys);
    d.feed("1~", &keys);
    EXPECT_EQ(keys, std::vector<uint16_t>{kKeyHome});

    // Keys typed ahead behind Esc: Esc, then each of them.
    EXPECT_EQ(decode("\033\033[A"), (std::vector<uint16_t>{kKeyEsc, kKeyUp}));
    EXPECT_EQ(decode("\033f"), (std::vector<uint16_t>{kKeyEsc, 0x2166}));
    EXPECT_EQ(decode("\033\r"), (std::vector<uint16_t>{kKeyEsc, kKeyEnter}));
    EXPECT_EQ(decode("\033\033", true), (std::vector<uint16_t>{kKeyEsc, kKeyEsc}));
}

// A sequence that means nothing is dropped whole, marked once; what follows it is
// decoded as usual. Keys the PC has no code for give nothing at all.
TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
    const uint16_t u = kUnknownSequence;
    const struct {
        std::string bytes;
        bool flush;
        std::vector<uint16_t> keys;
    } cases[] = {
        {"\033[99~", false, {u}},
        {"\033[?1;2c", false, {u}},             // a terminal's answer to a query
        {"\033[1;2X", false, {u}},
        {"\033OZf", false, {u, 0x2166}},         // the f after it is a key of its own
        {"\033[[Z", false, {u}},
        {"\033[1;5A", false, {}},                // Ctrl+Up: no PC code, no bell
        {"\033[1;3A", false, {}},                // Alt+Up
        {"\033[1\r", false, {u, kKeyEnter}},     // cut short by another key
        {"\033[1\033[B", false, {u, kKeyDown}},
        {"\033[1", true, {u}},                   // never finished
        {"\033O", true, {u}},
        {"\033[" + std::string(40, '1') + "~F", false, {u, 0x2146}},  // overlong, then F
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.bytes, c.flush), c.keys) << shown(c.bytes);
}

TEST(KeyDecoder, TerminalDescriptionAddsSequencesButNeverOverrides) {
    KeyDecoder d;
    d.add_sequence("\033A", kKeyUp);      // a VT52-style Up
    d.add_sequence("\033[200z", kKeyF10);
    d.add_sequence("\033Ow", kKeyHome);   // the keypad's 7 stays a 7
    d.add_sequence("\x08", kKeyLeft);     // control characters keep their keys
    std::vector<uint16_t> keys;
    d.feed("\033A\033[200z\033Ow\x08", &keys);
    EXPECT_EQ(keys, (std::vector<uint16_t>{kKeyUp, kKeyF10, 0x4737, kKeyBackspace}));
}
