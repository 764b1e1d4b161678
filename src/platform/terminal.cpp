#include "platform/terminal.h"

#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/textmem.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <curses.h>
#include <term.h>

// term.h names every capability by a macro; these collide with ordinary names.
#undef bell
#undef columns
#undef lines
#undef cursor_visible
#undef tone

namespace platform {

static_assert(curses_key::kDown == KEY_DOWN && curses_key::kUp == KEY_UP);
static_assert(curses_key::kLeft == KEY_LEFT && curses_key::kRight == KEY_RIGHT);
static_assert(curses_key::kHome == KEY_HOME && curses_key::kEnd == KEY_END);
static_assert(curses_key::kBackspace == KEY_BACKSPACE && curses_key::kF0 == KEY_F0);
static_assert(curses_key::kDelete == KEY_DC && curses_key::kInsert == KEY_IC);
static_assert(curses_key::kPgDn == KEY_NPAGE && curses_key::kPgUp == KEY_PPAGE);
static_assert(curses_key::kEnter == KEY_ENTER && curses_key::kBackTab == KEY_BTAB);
static_assert(curses_key::kA1 == KEY_A1 && curses_key::kA3 == KEY_A3 && curses_key::kB2 == KEY_B2);
static_assert(curses_key::kC1 == KEY_C1 && curses_key::kC3 == KEY_C3);

// ---------------------------------------------------------------------------
// Code page 437

namespace {

constexpr char32_t kCp437[256] = {
    // 0x00: the control codes show as the PC's glyphs; NUL is a blank.
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20 - 0x7E: ASCII
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x2302,
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0: shades and line drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0: Greek letters and mathematics
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Nearest ASCII of the codes from 0x80 (line drawing has its own fallback).
constexpr char kAscii80[129] =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--42!<>"   // 0xA0
    "###|++++++|+++++"   // 0xB0
    "++++-+++++++++=+"   // 0xC0
    "++++++++++++####"   // 0xD0
    "aBGpSsutFOOd8fen"   // 0xE0
    "=+><()/~o..vn2# ";  // 0xF0

constexpr char kAscii00[33] = " ooVV**.o0ofm**>*<|!PS-|^v><L-^v";

}  // namespace

char32_t cp437_unicode(uint8_t ch) { return kCp437[ch]; }

int cp437_from_unicode(char32_t u) {
    if (u >= 0x20 && u < 0x7F) return static_cast<int>(u);
    for (int i = 1; i < 256; ++i)
        if (kCp437[i] == u && (i < 0x20 || i >= 0x7F)) return i;
    return -1;
}

char cp437_acs(uint8_t ch) {
    switch (ch) {
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';  // upper-left corners
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return 'k';  // upper-right
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return 'm';  // lower-left
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return 'j';  // lower-right
    case 0xC4: case 0xCD: return 'q';                        // horizontal lines
    case 0xB3: case 0xBA: return 'x';                        // vertical lines
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';  // tee pointing right
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';  // tee pointing left
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';  // tee pointing up
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';  // tee pointing down
    case 0xC5: case 0xCE: case 0xD8: case 0xD7: return 'n';  // crossings
    case 0xB0: case 0xB1: case 0xB2: return 'a';             // shades
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return '0';  // blocks
    case 0x04: return '`';                                   // diamond
    case 0xF8: return 'f';                                   // degree
    case 0xF1: return 'g';                                   // plus/minus
    case 0xF3: return 'y';                                   // less or equal
    case 0xF2: return 'z';                                   // greater or equal
    case 0xE3: return '{';                                   // pi
    case 0x9C: return '}';                                   // pound sign
    case 0x07: case 0xF9: case 0xFA: return '~';             // bullets
    case 0x10: case 0x1A: return '+';                        // arrows right
    case 0x11: case 0x1B: return ',';                        // arrows left
    case 0x18: case 0x1E: return '-';                        // arrows up
    case 0x19: case 0x1F: return '.';                        // arrows down
    default: return 0;
    }
}

char cp437_ascii(uint8_t ch) {
    if (ch < 0x20) return kAscii00[ch];
    if (ch < 0x7F) return static_cast<char>(ch);
    if (ch == 0x7F) return '^';
    return kAscii80[ch - 0x80];
}

// ---------------------------------------------------------------------------
// Colours

int cga_to_ansi(int cga) {
    static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kMap[cga & 7];
}

int colour_pairs_needed(ColourDepth depth) {
    switch (depth) {
    case ColourDepth::k16: return 8 * 16;
    case ColourDepth::k8: return 8 * 8;
    case ColourDepth::kMono: break;
    }
    return 0;
}

// Pair of foreground f (0-15 or 0-7) on background b (0-7) is b * n + f; pair 0 is the
// terminal's own default and cannot be set, so black on black is painted as a blank in
// grey on black (pair 7), which looks the same.
CellStyle cell_style(uint8_t attr, ColourDepth depth) {
    CellStyle s;
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    s.blink = (attr & 0x80) != 0;
    if (depth == ColourDepth::kMono) {
        s.fg = 7;
        s.bg = 0;
        s.bold = (fg & 8) != 0;
        s.reverse = bg != 0;
        s.underline = bg == 0 && (fg & 7) == 1;
        s.blank = bg == 0 && fg == 0;
        return s;
    }
    const bool sixteen = depth == ColourDepth::k16;
    s.bg = cga_to_ansi(bg);
    s.fg = cga_to_ansi(fg) + (sixteen && (fg & 8) ? 8 : 0);
    s.bold = !sixteen && (fg & 8) != 0;
    const int n = sixteen ? 16 : 8;
    s.pair = s.bg * n + s.fg;
    if (s.pair == 0) {
        s.pair = 7;
        s.fg = 7;
        if (s.bold) {
            // Dark grey on black: dimmed grey.
            s.bold = false;
            s.dim = true;
        } else {
            s.blank = true;
        }
    }
    return s;
}

// ---------------------------------------------------------------------------
// Keys

uint16_t bios_key(int code, bool is_key_code) {
    if (is_key_code) {
        if (code >= KEY_F(1) && code <= KEY_F(10)) return key_f(code - KEY_F0);
        switch (code) {
        case KEY_F(11): return 0x8500;
        case KEY_F(12): return 0x8600;
        case KEY_UP: return kKeyUp;
        case KEY_DOWN: return kKeyDown;
        case KEY_LEFT: return kKeyLeft;
        case KEY_RIGHT: return kKeyRight;
        case KEY_HOME: case KEY_A1: return kKeyHome;
        case KEY_END: case KEY_C1: return kKeyEnd;
        case KEY_PPAGE: case KEY_A3: return kKeyPgUp;
        case KEY_NPAGE: case KEY_C3: return kKeyPgDn;
        case KEY_B2: return 0x4C00;
        case KEY_ENTER: return kKeyEnter;
        case KEY_BACKSPACE: return kKeyBackspace;
        case KEY_DC: return 0x5300;
        case KEY_IC: return 0x5200;
        case KEY_BTAB: return 0x0F00;
        default: return 0;
        }
    }
    if (code < 0) return 0;
    if (code < 0x80) return key_for_char(static_cast<unsigned char>(code));
    // A character typed beyond ASCII: its code page 437 byte, if it has one.
    const int b = cp437_from_unicode(static_cast<char32_t>(code));
    return b > 0 ? static_cast<uint16_t>(b) : 0;
}

// ---------------------------------------------------------------------------
// Video mode

int video_mode_for(const TerminalFacts& f, std::string* why) {
    auto say = [&](const std::string& s) {
        if (why) *why = "iicadj: " + s;
        return 1;
    };
    if (why) why->clear();
    if (!f.is_tty) return say("standard output is not a terminal");
    if (!f.known) {
        if (f.term.empty()) return say("TERM is not set, so the terminal type is not known");
        return say("the terminal type \"" + f.term + "\" has no terminal description");
    }
    if (!f.addressable) return say("the terminal type \"" + f.term + "\" cannot place the cursor");
    const bool rows_short = f.rows < kRows, cols_short = f.cols < kCols;
    if (rows_short && cols_short)
        return say("the terminal is " + std::to_string(f.cols) + " x " + std::to_string(f.rows) +
                   "; the program needs at least 80 x 25");
    if (rows_short)
        return say("the terminal has " + std::to_string(f.rows) +
                   " rows and the program needs 25 (at least 80 x 25)");
    if (cols_short)
        return say("the terminal has " + std::to_string(f.cols) +
                   " columns and the program needs 80 (at least 80 x 25)");
    return f.colours >= 8 ? 3 : 7;
}

namespace {

TerminalFacts probe_terminal() {
    TerminalFacts f;
    f.is_tty = isatty(STDOUT_FILENO) == 1;
    if (const char* t = std::getenv("TERM")) f.term = t;
    if (!f.is_tty) return f;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
        f.rows = ws.ws_row;
        f.cols = ws.ws_col;
    }
    if (f.term.empty()) return f;
    // The terminal description only: setupterm reads it and the window size and
    // sends nothing to the terminal.
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) == OK) {
        f.known = true;
        f.colours = tigetnum(const_cast<char*>("colors"));
        const char* cup = tigetstr(const_cast<char*>("cup"));
        f.addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
        if (f.rows <= 0) f.rows = tigetnum(const_cast<char*>("lines"));
        if (f.cols <= 0) f.cols = tigetnum(const_cast<char*>("cols"));
        del_curterm(cur_term);
    }
    return f;
}

// ---- Signals. The handler only records the signal and wakes the wait through a
// pipe; the front end ends the program at its next paint or wait. A second signal
// before that (the program stuck elsewhere) restores the terminal modes directly
// and ends the process.
volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_winch = 0;
int g_pipe[2] = {-1, -1};
termios g_saved_modes{};
bool g_have_modes = false;
char g_restore_seq[256];
size_t g_restore_len = 0;

void on_signal(int sig) {
    const int saved_errno = errno;
    if (sig == SIGWINCH) {
        g_winch = 1;
    } else {
        if (g_signal != 0) {
            if (g_restore_len) {
                ssize_t r = write(STDOUT_FILENO, g_restore_seq, g_restore_len);
                (void)r;
            }
            if (g_have_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
            _exit(128 + sig);
        }
        g_signal = sig;
    }
    if (g_pipe[1] >= 0) {
        const char b = 1;
        ssize_t r = write(g_pipe[1], &b, 1);
        (void)r;
    }
    errno = saved_errno;
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};

// A terminfo string, or null when the terminal has none.
const char* cap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

bool locale_is_utf8() {
    const char* cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// The front end

struct TerminalFrontend::Impl {
    std::string title;
    bool probed = false;
    int mode = 1;
    std::string why;

    bool started = false;
    bool ended = false;
    SCREEN* screen = nullptr;
    struct sigaction old_actions[4] {};
    bool utf8 = false;
    ColourDepth depth = ColourDepth::kMono;
    bool title_set = false;
    bool title_pushed = false;

    int rows = 0, cols = 0;   // terminal size
    int ox = 0, oy = 0;       // where the 80 x 25 screen starts
    bool small = false;       // too small to show it: the notice is up
    bool full = true;         // repaint everything next time
    uint8_t shadow[kTextBytes]{};
    int cur_x = -1, cur_y = -1, cur_kind = -1;
    int empty_reads = 0;      // input ready but nothing to read: the terminal hung up

    void probe() {
        if (probed) return;
        probed = true;
        mode = video_mode_for(probe_terminal(), &why);
    }

    void start();
    void stop();
    void check_signal(TerminalFrontend& self);
    void take_size();
    void paint();
    void paint_cell(int col, int row);
    int drain_keys(bool* got);
    void set_title();
};

void TerminalFrontend::Impl::start() {
    if (started) return;
    started = true;
    probe();
    if (tcgetattr(STDIN_FILENO, &g_saved_modes) == 0) g_have_modes = true;
    if (pipe(g_pipe) == 0) {
        for (int fd : g_pipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    // Installed before ncurses starts, so that it leaves these signals to us.
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < 4; ++i) sigaction(kSignals[i], &sa, &old_actions[i]);

    screen = newterm(nullptr, stdout, stdin);
    if (!screen) throw std::runtime_error("the terminal cannot be started (TERM=" +
                                          std::string(std::getenv("TERM") ? std::getenv("TERM") : "") + ")");
    set_term(screen);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    utf8 = locale_is_utf8();

    depth = ColourDepth::kMono;
    if (mode == 3 && has_colors() && start_color() == OK) {
        depth = (COLORS >= 16 && COLOR_PAIRS >= colour_pairs_needed(ColourDepth::k16)) ? ColourDepth::k16
                                                                                      : ColourDepth::k8;
        const int n = depth == ColourDepth::k16 ? 16 : 8;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < n; ++fg)
                if (bg * n + fg != 0) init_pair(static_cast<short>(bg * n + fg), static_cast<short>(fg),
                                                static_cast<short>(bg));
    }

    // What the second-signal path writes: attributes off, cursor back, leave the
    // alternate screen, keypad back to normal.
    g_restore_len = 0;
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
        const char* s = cap(name);
        if (!s) continue;
        const size_t len = std::strlen(s);
        if (g_restore_len + len >= sizeof g_restore_seq) break;
        std::memcpy(g_restore_seq + g_restore_len, s, len);
        g_restore_len += len;
    }

    take_size();
    full = true;
    paint();
    set_title();
}

void TerminalFrontend::Impl::set_title() {
    if (title.empty()) return;
    const char* tsl = cap("tsl");
    const char* fsl = cap("fsl");
    std::string seq;
    if (tsl && fsl) {
        seq = std::string(tiparm(tsl, 0)) + title + fsl;
    } else {
        const char* t = std::getenv("TERM");
        const std::string term = t ? t : "";
        const bool xt = tigetflag(const_cast<char*>("XT")) > 0;
        const bool xterm_like = xt || term.rfind("xterm", 0) == 0 || term.rfind("rxvt", 0) == 0 ||
                                term.rfind("tmux", 0) == 0 || term.rfind("screen", 0) == 0;
        if (!xterm_like) return;
        // Keep the operator's own title to put back at the end (ignored where not known).
        seq = "\033[22;0t\033]0;" + title + "\007";
        title_pushed = true;
    }
    std::fputs(seq.c_str(), stdout);
    std::fflush(stdout);
    title_set = true;
}

void TerminalFrontend::Impl::stop() {
    if (!started || ended) return;
    ended = true;
    if (screen) {
        curs_set(1);
        endwin();
        if (title_pushed) std::fputs("\033[23;0t", stdout);
        std::fflush(stdout);
        delscreen(screen);
        screen = nullptr;
    }
    for (size_t i = 0; i < 4; ++i) sigaction(kSignals[i], &old_actions[i], nullptr);
    g_restore_len = 0;
    for (int& fd : g_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void TerminalFrontend::Impl::check_signal(TerminalFrontend& self) {
    const int sig = g_signal;
    if (sig == 0 || ended) return;
    g_signal = 0;
    self.shutdown();
    throw ProgramExit{128 + sig};
}

void TerminalFrontend::Impl::take_size() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        if (ws.ws_row != LINES || ws.ws_col != COLS) resizeterm(ws.ws_row, ws.ws_col);
    }
    rows = LINES;
    cols = COLS;
    small = rows < kRows || cols < kCols;
    ox = small ? 0 : (cols - kCols) / 2;
    oy = small ? 0 : (rows - kRows) / 2;
}

void TerminalFrontend::Impl::paint_cell(int col, int row) {
    const uint8_t ch = cell_char(col, row);
    const CellStyle st = cell_style(cell_attr(col, row), depth);
    attr_t a = A_NORMAL;
    if (st.bold) a |= A_BOLD;
    if (st.dim) a |= A_DIM;
    if (st.blink) a |= A_BLINK;
    if (st.reverse) a |= A_REVERSE;
    if (st.underline) a |= A_UNDERLINE;
    const int y = oy + row, x = ox + col;
    if (utf8) {
        wchar_t w[2] = {static_cast<wchar_t>(st.blank ? U' ' : cp437_unicode(ch)), 0};
        cchar_t cc;
        setcchar(&cc, w, a, static_cast<short>(st.pair), nullptr);
        mvadd_wch(y, x, &cc);
    } else {
        chtype c = ' ';
        if (!st.blank) {
            const char acs = cp437_acs(ch);
            c = acs ? NCURSES_ACS(acs) : static_cast<chtype>(static_cast<unsigned char>(cp437_ascii(ch)));
        }
        mvaddch(y, x, c | a | static_cast<chtype>(COLOR_PAIR(st.pair)));
    }
}

// Paint what changed since the last paint; cheap when nothing did.
void TerminalFrontend::Impl::paint() {
    if (g_winch) {
        g_winch = 0;
        take_size();
        clear();
        full = true;
    }
    if (small) {
        if (full) {
            full = false;
            erase();
            curs_set(0);
            cur_kind = 0;
            const std::string note = "iicadj needs a terminal of at least 80 x 25 (this one is " +
                                     std::to_string(cols) + " x " + std::to_string(rows) + ")";
            mvaddnstr(0, 0, note.c_str(), cols);
            refresh();
            // Everything again once it is large enough.
            cur_x = cur_y = -1;
        }
        return;
    }
    const TextMemory& t = text_memory();
    bool changed = false;
    if (full || std::memcmp(shadow, t.bytes, kTextBytes) != 0) {
        if (full) erase();
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col) {
                const int i = 160 * row + 2 * col;
                if (full || shadow[i] != t.bytes[i] || shadow[i + 1] != t.bytes[i + 1]) paint_cell(col, row);
            }
        std::memcpy(shadow, t.bytes, kTextBytes);
        full = false;
        changed = true;
    }
    int kind = 0;
    if (cursor_visible()) kind = ((t.cursor_end & 0x1F) - (t.cursor_start & 0x1F)) >= 3 ? 2 : 1;
    const int cx = t.cursor_x < 0 ? 0 : (t.cursor_x >= kCols ? kCols - 1 : t.cursor_x);
    const int cy = t.cursor_y < 0 ? 0 : (t.cursor_y >= kRows ? kRows - 1 : t.cursor_y);
    if (kind != cur_kind) {
        if (curs_set(kind) == ERR && kind == 2) curs_set(1);
        cur_kind = kind;
        changed = true;
    }
    if (changed || cx != cur_x || cy != cur_y) {
        move(oy + cy, ox + cx);
        cur_x = cx;
        cur_y = cy;
        refresh();
    }
}

// Take every key that has arrived into the key queue; the number queued. *got tells
// whether the terminal gave anything at all.
int TerminalFrontend::Impl::drain_keys(bool* got) {
    int pushed = 0;
    if (got) *got = false;
    for (;;) {
        wint_t wc = 0;
        const int r = get_wch(&wc);
        if (r == ERR) break;
        if (got) *got = true;
        if (r == KEY_CODE_YES && wc == KEY_RESIZE) {
            g_winch = 1;
            continue;
        }
        const uint16_t code = bios_key(static_cast<int>(wc), r == KEY_CODE_YES);
        // Keys typed while the screen cannot be seen are dropped.
        if (code != 0 && !small) {
            key_push(code);
            ++pushed;
        }
    }
    return pushed;
}

TerminalFrontend::TerminalFrontend(std::string title) : impl_(std::make_unique<Impl>()) {
    impl_->title = std::move(title);
}

TerminalFrontend::~TerminalFrontend() { shutdown(); }

int TerminalFrontend::video_mode() {
    impl_->probe();
    return impl_->mode;
}

std::string TerminalFrontend::video_problem() {
    impl_->probe();
    return impl_->why;
}

void TerminalFrontend::present() {
    impl_->check_signal(*this);
    if (impl_->ended) return;
    impl_->start();
    impl_->paint();
}

void TerminalFrontend::poll_input() {
    impl_->check_signal(*this);
    if (impl_->ended) return;
    impl_->start();
    impl_->drain_keys(nullptr);
    if (g_winch) impl_->paint();
}

void TerminalFrontend::wait_input() {
    if (impl_->ended) throw std::runtime_error("a key was awaited after the terminal was put back");
    for (;;) {
        impl_->check_signal(*this);
        impl_->start();
        impl_->paint();
        bool got = false;
        if (impl_->drain_keys(&got) > 0) return;
        if (g_winch) continue;
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
        const int n = poll(fds, g_pipe[0] >= 0 ? 2 : 1, -1);
        if (n < 0) continue;  // a signal: looked at at the top
        if (g_pipe[0] >= 0 && (fds[1].revents & POLLIN)) {
            char buf[64];
            while (read(g_pipe[0], buf, sizeof buf) > 0) {
            }
        }
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            impl_->empty_reads = 3;
        } else if (fds[0].revents & POLLIN) {
            int pending = 0;
            if (!got && ioctl(STDIN_FILENO, FIONREAD, &pending) == 0 && pending == 0)
                ++impl_->empty_reads;
            else
                impl_->empty_reads = 0;
        }
        if (impl_->empty_reads >= 3) {
            // Readable with nothing to read, again and again: the terminal is gone.
            shutdown();
            throw ProgramExit{128 + SIGHUP};
        }
    }
}

void TerminalFrontend::bell() {
    if (impl_->ended) return;
    impl_->start();
    beep();
}

void TerminalFrontend::tone(unsigned, unsigned) { bell(); }

void TerminalFrontend::shutdown() { impl_->stop(); }

}  // namespace platform
