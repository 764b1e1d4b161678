// The terminal front end over ncursesw: painting, the panel, the cursor, keys,
// resizes.
#include "terminal/terminal.h"

#include "console/colours.h"
#include "console/cp437.h"
#include "process/exit.h"
#include "console/key_decoder.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "terminal/side_panel.h"
#include "terminal/terminal_signals.h"
#include "console/textmem.h"
#include "process/wait_hook.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <curses.h>
#include <term.h>

// term.h names every capability by a macro; these collide with ordinary names.
#undef bell
#undef columns
#undef lines
#undef cursor_visible
#undef tone

namespace platform {

// ---------------------------------------------------------------------------
// Reading the keyboard

bool read_available(int fd, std::string* out) {
    // A bounded number of reads: a writer faster than the program is still left to
    // the next call.
    for (int round = 0; round < 16; ++round) {
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, 0);
        if (n < 0) return errno == EINTR;
        if (n == 0) return true;
        if (p.revents & POLLNVAL) return false;
        char buf[256];
        const ssize_t r = read(fd, buf, sizeof buf);
        if (r > 0) {
            out->append(buf, static_cast<size_t>(r));
            continue;
        }
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) return true;
        return false;  // end of file, or the terminal hung up (EIO)
    }
    return true;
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
    if (!f.input_tty) return say("standard input is not a terminal, so no key can be read");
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
    f.input_tty = isatty(STDIN_FILENO) == 1;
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

// The keys of the terminal description, where it gives a sequence the built-in forms
// do not know. The keypad's corner keys are left out: in application mode they are
// the digits 7, 9, 1 and 3.
void add_terminfo_keys(KeyDecoder& d) {
    static const struct {
        const char* cap;
        uint16_t code;
    } kCaps[] = {
        {"kcuu1", kKeyUp}, {"kcud1", kKeyDown}, {"kcub1", kKeyLeft}, {"kcuf1", kKeyRight},
        {"khome", kKeyHome}, {"kend", kKeyEnd}, {"kpp", kKeyPgUp}, {"knp", kKeyPgDn},
        {"kich1", 0x5200}, {"kdch1", 0x5300}, {"kent", kKeyEnter}, {"kcbt", 0x0F00},
        {"kb2", 0x4C00}, {"kf11", 0x8500}, {"kf12", 0x8600},
    };
    for (const auto& c : kCaps)
        if (const char* s = cap(c.cap)) d.add_sequence(s, c.code);
    for (int n = 1; n <= 10; ++n) {
        const std::string name = "kf" + std::to_string(n);
        if (const char* s = cap(name.c_str())) d.add_sequence(s, key_f(n));
    }
}

// The alternate-set letters the terminal has: the first of each pair of its acsc.
std::string acs_letters() {
    std::string letters;
    if (const char* acsc = cap("acsc"))
        for (size_t i = 0; acsc[i] && acsc[i + 1]; i += 2) letters += acsc[i];
    return letters;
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
    // The side panel: in a terminal wide enough, the 80 x 25 screen goes to the left
    // and the panel takes the columns to its right, after one blank column.
    bool panel_on = false;
    uint64_t panel_version = 0;
    PanelRows panel_shadow;   // what the panel's cells show now
    int cur_x = -1, cur_y = -1, cur_kind = -1;
    std::string acs;          // without Unicode: the alternate-set letters there are
    bool has_reverse = false;

    KeyDecoder decoder;
    std::chrono::steady_clock::time_point last_byte{};

    void probe() {
        if (probed) return;
        probed = true;
        mode = video_mode_for(probe_terminal(), &why);
    }

    void start();
    void stop();
    void check_signal(TerminalFrontend& self);
    void take_size();
    void layout();
    bool panel_wanted() const { return !small && cols >= kPanelMinColumns && side_panel() != nullptr; }
    void paint();
    bool paint_panel();
    void put_cell(int y, int x, uint8_t ch, uint8_t attr);
    void paint_cell(int col, int row);
    bool drain_keys(int* pushed);
    int sequence_wait_left() const;
    [[noreturn]] void hang_up(TerminalFrontend& self);
    void set_title();
};

void TerminalFrontend::Impl::start() {
    if (started) return;
    started = true;
    probe();
    // Before ncurses starts, so that it leaves these signals to us.
    term_signals::install();
    set_wait_waker(term_signals::wake_for_hook);

    screen = newterm(nullptr, stdout, stdin);
    if (!screen) throw std::runtime_error("the terminal cannot be started (TERM=" +
                                          std::string(std::getenv("TERM") ? std::getenv("TERM") : "") + ")");
    set_term(screen);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    meta(stdscr, TRUE);
    // Keys are read and decoded here, never by ncurses; and a paint is never cut
    // short because keys are waiting.
    typeahead(-1);
    utf8 = locale_is_utf8();
    decoder.set_utf8(utf8);
    add_terminfo_keys(decoder);
    acs = acs_letters();
    has_reverse = cap("rev") != nullptr;

    // NO_COLOR set (and not empty), as many terminal programs take it: drawn as on a
    // monochrome terminal.
    const char* no_color = std::getenv("NO_COLOR");
    depth = ColourDepth::kMono;
    if (mode == 3 && (no_color == nullptr || *no_color == '\0') && has_colors() && start_color() == OK) {
        depth = (COLORS >= 16 && COLOR_PAIRS >= colour_pairs_needed(ColourDepth::k16)) ? ColourDepth::k16
                                                                                      : ColourDepth::k8;
        const int n = depth == ColourDepth::k16 ? 16 : 8;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < n; ++fg)
                if (bg * n + fg != 0) init_pair(static_cast<short>(bg * n + fg), static_cast<short>(fg),
                                                static_cast<short>(bg));
    }

    // What the second-signal path writes: attributes off, cursor back, leave the
    // alternate screen.
    std::string restore;
    for (const char* name : {"sgr0", "cnorm", "rmcup"})
        if (const char* s = cap(name)) restore += s;
    term_signals::set_restore_sequence(restore);

    // Until its screen has once been left and taken up again, ncurses sends what it
    // has after every cursor movement, so a paint went out in as many writes as it
    // has separate changes. Left here before anything is drawn; the first paint
    // takes it up again and every paint after it goes out in one write.
    endwin();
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
    set_wait_waker(nullptr);
    term_signals::uninstall();
}

void TerminalFrontend::Impl::check_signal(TerminalFrontend& self) {
    if (ended) return;
    const int sig = term_signals::take_signal();
    if (sig == 0) return;
    self.shutdown();
    throw ProgramExit{128 + sig, term_signals::ending_reason(sig)};
}

void TerminalFrontend::Impl::take_size() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        if (ws.ws_row != LINES || ws.ws_col != COLS) resizeterm(ws.ws_row, ws.ws_col);
    }
    rows = LINES;
    cols = COLS;
    small = rows < kRows || cols < kCols;
    layout();
}

// Where the 80 x 25 screen goes: centred, or at the left with the panel beside it.
void TerminalFrontend::Impl::layout() {
    panel_on = panel_wanted();
    ox = small || panel_on ? 0 : (cols - kCols) / 2;
    oy = small ? 0 : (rows - kRows) / 2;
    panel_shadow.clear();
}

void TerminalFrontend::Impl::paint_cell(int col, int row) {
    put_cell(oy + row, ox + col, cell_char(col, row), cell_attr(col, row));
}

// One code page 437 character with its attribute at terminal row y, column x.
void TerminalFrontend::Impl::put_cell(int y, int x, uint8_t ch, uint8_t attr) {
    const CellStyle st = cell_style(attr, depth);
    attr_t a = A_NORMAL;
    if (st.bold) a |= A_BOLD;
    if (st.dim) a |= A_DIM;
    if (st.blink) a |= A_BLINK;
    if (st.reverse) a |= A_REVERSE;
    if (st.underline) a |= A_UNDERLINE;
    if (utf8) {
        wchar_t w[2] = {static_cast<wchar_t>(st.blank ? U' ' : cp437_unicode(ch)), 0};
        cchar_t cc;
        setcchar(&cc, w, a, static_cast<short>(st.pair), nullptr);
        mvadd_wch(y, x, &cc);
    } else {
        chtype c = ' ';
        if (!st.blank) {
            const FallbackGlyph g = cp437_fallback(ch, acs, has_reverse);
            if (g.solid)
                a ^= A_REVERSE;
            else
                c = g.acs ? NCURSES_ACS(g.ch) : static_cast<chtype>(static_cast<unsigned char>(g.ch));
        }
        mvaddch(y, x, c | a | static_cast<chtype>(COLOR_PAIR(st.pair)));
    }
}

// The panel's cells that changed since the last paint; true when any did. Asked of
// the panel only when it says something may have changed.
bool TerminalFrontend::Impl::paint_panel() {
    SidePanel* p = side_panel();
    const int x0 = kCols + 1;
    const int width = cols - x0;
    if (!p || width <= 0) return false;
    const uint64_t v = p->version();
    if (!panel_shadow.empty() && v == panel_version) return false;
    panel_version = v;
    PanelRows now = p->rows(width, rows);
    now.resize(static_cast<size_t>(rows));
    bool changed = false;
    for (size_t y = 0; y < now.size(); ++y) {
        now[y].resize(static_cast<size_t>(width));
        for (size_t x = 0; x < now[y].size(); ++x) {
            const bool same = y < panel_shadow.size() && x < panel_shadow[y].size() && panel_shadow[y][x] == now[y][x];
            if (same) continue;
            put_cell(static_cast<int>(y), x0 + static_cast<int>(x), now[y][x].ch, now[y][x].attr);
            changed = true;
        }
    }
    panel_shadow = std::move(now);
    return changed;
}

// Paint what changed since the last paint; cheap when nothing did.
void TerminalFrontend::Impl::paint() {
    if (term_signals::take_resize()) {
        take_size();
        clear();
        full = true;
    }
    if (!small && panel_on != panel_wanted()) {
        // A panel came or went: the screen moves.
        layout();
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
        if (full) {
            erase();
            panel_shadow.clear();
        }
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col) {
                const int i = cell_offset(col, row);
                if (full || shadow[i] != t.bytes[i] || shadow[i + 1] != t.bytes[i + 1]) paint_cell(col, row);
            }
        std::memcpy(shadow, t.bytes, kTextBytes);
        full = false;
        changed = true;
    }
    if (panel_on && paint_panel()) changed = true;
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

// Take every key that has arrived into the key buffer, *pushed of them; false when
// standard input has ended. An escape sequence still unfinished after its wait is
// decided here. The bell sounds once for whatever was dropped: sequences that mean
// nothing, and keys that found the buffer full.
bool TerminalFrontend::Impl::drain_keys(int* pushed) {
    *pushed = 0;
    std::string bytes;
    const bool open = read_available(STDIN_FILENO, &bytes);
    std::vector<uint16_t> keys;
    const auto now = std::chrono::steady_clock::now();
    if (!bytes.empty()) {
        decoder.feed(bytes, &keys);
        last_byte = now;
    } else if (decoder.pending() && sequence_wait_left() == 0) {
        decoder.flush(&keys);
    }
    bool bell = false;
    for (const uint16_t k : keys) {
        if (k == kUnknownSequence) {
            bell = true;
        } else if (!small) {  // keys typed while the screen cannot be seen are dropped
            if (key_push(k))
                ++*pushed;
            else
                bell = true;
        }
    }
    if (bell) beep();
    return open;
}

// Milliseconds left of the wait for the rest of an escape sequence.
int TerminalFrontend::Impl::sequence_wait_left() const {
    using namespace std::chrono;
    const auto waited = duration_cast<milliseconds>(steady_clock::now() - last_byte).count();
    return waited >= KeyDecoder::kSequenceWaitMs ? 0 : KeyDecoder::kSequenceWaitMs - static_cast<int>(waited);
}

// Standard input has ended: the terminal is gone, as on a hang-up.
void TerminalFrontend::Impl::hang_up(TerminalFrontend& self) {
    self.shutdown();
    throw ProgramExit{128 + SIGHUP, "ended: the terminal hung up"};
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
    int pushed = 0;
    if (!impl_->drain_keys(&pushed)) impl_->hang_up(*this);
    if (term_signals::resize_pending()) impl_->paint();
}

void TerminalFrontend::wait_input() {
    if (impl_->ended) throw std::runtime_error("a key was awaited after the terminal was put back");
    bool hook_ran = false;
    for (;;) {
        impl_->check_signal(*this);
        impl_->start();
        impl_->paint();
        int pushed = 0;
        if (!impl_->drain_keys(&pushed)) impl_->hang_up(*this);
        if (pushed > 0) return;
        if (!hook_ran) {
            // The screen is painted and no key is there: the program really waits.
            hook_ran = true;
            run_wait_hook();
            if (key_queued()) return;  // the hook gave way to a key it saw arrive
            continue;
        }
        if (term_signals::resize_pending()) continue;
        // Until a byte or a signal arrives; while a sequence is unfinished, no longer
        // than the rest of its wait.
        const int timeout = impl_->decoder.pending() ? impl_->sequence_wait_left() : -1;
        const int wake = term_signals::wake_fd();
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
        if (poll(fds, wake >= 0 ? 2 : 1, timeout) < 0) continue;  // a signal: looked at at the top
        if (wake >= 0 && (fds[1].revents & POLLIN)) term_signals::drain_wake();
        // What the hook shows changed while the program waits: it runs again.
        if (term_signals::take_hook_wake()) hook_ran = false;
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
