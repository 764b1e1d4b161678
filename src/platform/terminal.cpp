#include "platform/terminal.h"

#include "platform/colours.h"
#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/terminal_signals.h"
#include "platform/textmem.h"
#include "platform/wait_hook.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
    // Before ncurses starts, so that it leaves these signals to us.
    term_signals::install();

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
    std::string restore;
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"})
        if (const char* s = cap(name)) restore += s;
    term_signals::set_restore_sequence(restore);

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
    term_signals::uninstall();
}

void TerminalFrontend::Impl::check_signal(TerminalFrontend& self) {
    if (ended) return;
    const int sig = term_signals::take_signal();
    if (sig == 0) return;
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
    if (term_signals::take_resize()) {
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
            term_signals::note_resize();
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
    if (term_signals::resize_pending()) impl_->paint();
}

void TerminalFrontend::wait_input() {
    if (impl_->ended) throw std::runtime_error("a key was awaited after the terminal was put back");
    bool hook_ran = false;
    for (;;) {
        impl_->check_signal(*this);
        impl_->start();
        impl_->paint();
        bool got = false;
        if (impl_->drain_keys(&got) > 0) return;
        if (!hook_ran) {
            // The screen is painted and no key is there: the program really waits.
            hook_ran = true;
            run_wait_hook();
            continue;
        }
        if (term_signals::resize_pending()) continue;
        const int wake = term_signals::wake_fd();
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
        const int n = poll(fds, wake >= 0 ? 2 : 1, -1);
        if (n < 0) continue;  // a signal: looked at at the top
        if (wake >= 0 && (fds[1].revents & POLLIN)) term_signals::drain_wake();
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
