// curses.h declares a global "struct screen", which would clash with namespace screen: it is
// included first, under another tag name (only a tag; no linked name depends on it).
#define screen curses_screen
#include <curses.h>
#undef screen

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <stdexcept>
#include <string>

#include "base/SafeText.h"
#include "base/Utf8.h"
#include "lookup/screen/DoubleClick.h"
#include "lookup/screen/Grid.h"
#include "lookup/screen/InputDecoder.h"
#include "lookup/screen/Renderer.h"
#include "lookup/screen/TerminalView.h"

namespace screen {

namespace {

// These signals restore the terminal (leave the alternate screen, turn mouse reporting off),
// then end the program as the signal would. Ctrl+C and Ctrl+\ are keys in raw mode; the
// signals come from outside (kill, a closed terminal).
constexpr int restoringSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
volatile std::sig_atomic_t terminalTaken = 0;
struct sigaction previousActions[std::size(restoringSignals)];

// Bracketed paste on and off (InputDecoder.h).
constexpr char kPasteOn[] = "\x1b[?2004h", kPasteOff[] = "\x1b[?2004l";

// The modes the program sets beyond ncurses' own, on while it has the terminal and off
// when it gives it back: mouse reports and bracketed paste.
// The wheel: a turn up or down reports a press of button 4 or 5, each scrolling WheelRows.
constexpr mmask_t WheelButtons = BUTTON4_PRESSED | BUTTON5_PRESSED;

void ProgramModes(bool on) {
    mousemask(on ? BUTTON1_PRESSED | BUTTON1_CLICKED | WheelButtons : 0, nullptr);
    std::fputs(on ? kPasteOn : kPasteOff, stdout);
    std::fflush(stdout);
}

// What a signal handler gives the terminal back with: the bytes endwin would send (with the
// program's modes off first) and the terminal settings of before the start. endwin itself
// cannot run in a handler: it writes through ncurses' buffers and state, which the code the
// signal interrupted may be changing, and it is not async-signal-safe. The bytes are made
// while the program has the terminal, again whenever its size changes (they end on its last
// row), into the copy no handler reads; a handler then only calls write and tcsetattr.
struct RestoreBytes {
    char bytes[512];
    std::size_t length;
};
RestoreBytes restoreBytes[2];
volatile std::sig_atomic_t restoreReady = -1;  // the copy a handler writes; -1: none yet
struct termios shellModes;
bool shellModesKnown = false;

void PrepareRestore(int lines, bool colours) {
    const int next = restoreReady == 0 ? 1 : 0;
    RestoreBytes& out = restoreBytes[next];
    out.length = 0;
    auto add = [&out](const char* text) {
        if (text == nullptr || text == reinterpret_cast<char*>(-1)) return;
        const std::size_t n = std::strlen(text);
        if (out.length + n > sizeof out.bytes) return;
        std::memcpy(out.bytes + out.length, text, n);
        out.length += n;
    };
    auto capability = [](const char* name) { return tigetstr(const_cast<char*>(name)); };
    add(kPasteOff);
    if (has_mouse()) {
        // ncurses' own choice: the terminal's XM string, else the X10 mode 1000.
        const char* xm = capability("XM");
        add(xm && xm != reinterpret_cast<char*>(-1) ? tiparm(xm, 0) : "\x1b[?1000l");
    }
    add(capability("sgr0"));
    if (const char* cup = capability("cup")) add(tiparm(cup, lines - 1, 0));
    if (colours) {
        add(capability("op"));  // the bottom row cleared in the terminal's own colours
        add(capability("el"));
    }
    add(capability("cnorm"));
    add(capability("rmcup"));
    add("\r");
    add(capability("rmkx"));
    std::atomic_signal_fence(std::memory_order_release);
    restoreReady = next;
}

void RestoreAndReraise(int signal) {
    if (terminalTaken) {
        terminalTaken = 0;
        if (const int ready = restoreReady; ready >= 0) {
            std::atomic_signal_fence(std::memory_order_acquire);
            const RestoreBytes& restore = restoreBytes[ready];
            for (std::size_t done = 0; done < restore.length;) {
                const ssize_t n = write(STDOUT_FILENO, restore.bytes + done, restore.length - done);
                if (n > 0)
                    done += static_cast<std::size_t>(n);
                else if (n < 0 && errno != EINTR)
                    break;  // a terminal gone (SIGHUP) takes nothing more
            }
        }
        if (shellModesKnown) tcsetattr(STDOUT_FILENO, TCSADRAIN, &shellModes);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Palette colour (0 black, 1 blue, ... in the order of the text-mode palette) to curses.
constexpr short cursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int ShiftBit = ShiftMask, CtrlBit = CtrlMask;

}  // namespace

struct TerminalView::Impl {
    SCREEN* screen = nullptr;
    Renderer renderer;
    int top = 0, left = 0;  // where the grid's top-left cell stands on the terminal
    int lines = 0, columns = 0;
    bool tooSmall = false;
    bool colours = false, sixteen = false;
    short pairs[16][16] = {};  // 0: not made yet, -1: no pair left
    short nextPair = 1;
    bool bell = false;  // to ring at the next drawing
    InputDecoder decoder;

    bool repaint = false;  // the terminal shows something else: every cell is drawn anew
    // The grid as last handed to ncurses; only the cells that differ from it are drawn again
    // (ncurses' wide-character calls would cost more than the rest of a key). Not valid
    // before the first drawing, after a resize or a repaint, or while the terminal is too
    // small.
    Grid painted;
    bool paintedValid = false;

    // Cells compare as their eight bytes (they have no padding), rows as memcmp.
    static std::uint64_t Bytes(const Cell& cell) {
        static_assert(sizeof(Cell) == sizeof(std::uint64_t));
        std::uint64_t bytes;
        std::memcpy(&bytes, &cell, sizeof bytes);
        return bytes;
    }
    static bool SameCell(const Cell& a, const Cell& b) { return Bytes(a) == Bytes(b); }

    bool TooSmall() const { return LINES < Grid::Rows || COLS < Grid::Columns; }

    // The colour pair and attributes for palette colours; pairs are made when first used.
    void Colour(int back, int fore, attr_t& attrs, short& pair) {
        pair = 0;
        if (!colours) {
            // Monochrome: dark backgrounds (highlights, the index label) in reverse.
            if (back == 0 || back == 8) attrs |= A_REVERSE;
            return;
        }
        short& p = pairs[back & 15][fore & 15];
        if (p == 0) {
            short f, b;
            if (sixteen) {
                f = static_cast<short>(cursesColour[fore & 7] + (fore & 8));
                b = static_cast<short>(cursesColour[back & 7] + (back & 8));
            } else {
                f = cursesColour[fore & 7];
                b = cursesColour[back & 7];
            }
            if (nextPair < COLOR_PAIRS && init_pair(nextPair, f, b) == OK)
                p = nextPair++;
            else
                p = -1;
        }
        if (p > 0) pair = p;
        // Eight colours: bright text by bold.
        if (!sixteen && (fore & 8)) attrs |= A_BOLD;
    }

    // Cells `from` to `to` (excluded) of grid row `row`, a run of changed cells that never
    // starts or ends inside a wide character (its halves change together). ASCII characters
    // go as characters and attributes (chtype), which ncurses copies as they are; the others
    // (frames, other scripts, wide characters) as complex characters, whose widths ncurses
    // works out and which blank what is left of a wide character they cut. So these go
    // first, and the ASCII cells after them; a wide character's right half (WideRest) is not
    // handed on, the character takes it.
    void DrawRun(int row, int from, int to) {
        const Grid& grid = renderer.Screen();
        chtype narrow[Grid::Columns];
        bool isNarrow[Grid::Columns];
        attr_t attrs[Grid::Columns];
        short pairs[Grid::Columns];
        for (int c = from; c < to; ++c) {
            const Cell& cell = grid.At(row, c);
            const Cell& before = grid.At(row, c > from ? c - 1 : c);
            if (c > from && cell.back == before.back && cell.fore == before.fore &&
                cell.underline == before.underline) {
                attrs[c] = attrs[c - 1];  // most cells have the colours of the one before
                pairs[c] = pairs[c - 1];
            } else {
                attrs[c] = cell.underline ? A_UNDERLINE : A_NORMAL;
                Colour(cell.back, cell.fore, attrs[c], pairs[c]);
            }
            // A chtype holds 256 colour pairs.
            isNarrow[c] = cell.ch < 0x80 && cell.ch != WideRest && pairs[c] <= 255;
            if (isNarrow[c])
                narrow[c] = static_cast<chtype>(cell.ch) | attrs[c] | COLOR_PAIR(pairs[c]);
        }
        for (int c = from; c < to;) {
            if (isNarrow[c]) {
                ++c;
                continue;
            }
            cchar_t run[Grid::Columns];
            int start = -1, n = 0;
            for (; c < to && !isNarrow[c]; ++c) {
                const Cell& cell = grid.At(row, c);
                if (cell.ch == WideRest) continue;
                if (start < 0) start = c;
                const wchar_t text[2] = {static_cast<wchar_t>(cell.ch), 0};
                setcchar(&run[n++], text, attrs[c], pairs[c], nullptr);
            }
            if (n > 0) mvadd_wchnstr(top + row, left + start, run, n);
        }
        for (int c = from; c < to;) {
            if (!isNarrow[c]) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < to && isNarrow[c]) ++c;
            mvaddchnstr(top + row, left + start, narrow + start, c - start);
        }
    }

    void Draw() {
        if (LINES != lines || COLS != columns || repaint) {
            lines = LINES;
            columns = COLS;
            repaint = false;
            paintedValid = false;
            clear();  // the old picture may stand elsewhere
            PrepareRestore(LINES, colours);
        }
        // endwin (in the constructor) turned the keypad mode off, and the first get_wch would
        // turn it on again: before the first picture, as the keys typed meanwhile come in it.
        if (!keypadOn) {
            keypad(stdscr, TRUE);
            keypadOn = true;
        }
        tooSmall = TooSmall();
        if (tooSmall) {
            paintedValid = false;
            erase();
            std::string text = "Please enlarge the terminal to at least " +
                               std::to_string(Grid::Columns) + " columns by " +
                               std::to_string(Grid::Rows) + " rows (it has " +
                               std::to_string(COLS) + " by " + std::to_string(LINES) + ").";
            int width = COLS > 0 ? COLS : 1, row = 0;
            for (std::size_t at = 0; at < text.size() && row < LINES; at += width, ++row)
                mvaddnstr(row, 0, text.c_str() + at, width);
            curs_set(0);
            refresh();
            return;
        }
        const Grid& grid = renderer.Screen();
        top = (LINES - Grid::Rows) / 2;
        left = (COLS - Grid::Columns) / 2;
        // Only the rows the renderer drew can differ from the picture painted: the others
        // are not even compared (both grids whole would go through the cache every key).
        const Grid::RowSet drawn = renderer.TakeDrawnRows();
        for (int r = 0; r < Grid::Rows; ++r) {
            if (paintedValid && (drawn & (Grid::RowSet{1} << r)) == 0) continue;
            // Most rows drawn for a key are as before: a row compares as bytes first.
            if (paintedValid &&
                std::memcmp(&grid.At(r, 0), &painted.At(r, 0), sizeof(Cell) * Grid::Columns) == 0)
                continue;
            // Runs of changed cells go to ncurses in calls that copy the cells as they are
            // (add_wch would look at every character for line ends, tabs and control
            // characters, none of which a grid holds).
            for (int c = 0; c < Grid::Columns;) {
                if (paintedValid && SameCell(grid.At(r, c), painted.At(r, c))) {
                    ++c;
                    continue;
                }
                const int from = c;
                for (; c < Grid::Columns &&
                       !(paintedValid && SameCell(grid.At(r, c), painted.At(r, c)));
                     ++c)
                    painted.At(r, c) = grid.At(r, c);
                DrawRun(r, from, c);
            }
        }
        paintedValid = true;
        // Keys refused in one burst (a paste beyond a box's limit) ring the bell once.
        if (bell) beep();
        bell = false;
        if (grid.cursorVisible) {
            curs_set(grid.cursorOverwrite ? 2 : 1);
            move(top + grid.cursorRow, left + grid.cursorColumn);
        } else {
            curs_set(0);
        }
        refresh();
    }

    // The characters of a sequence, read within the escape delay.
    struct Following : InputDecoder::Source {
        bool Follow(char32_t& ch) override {
            timeout(25);
            wint_t c = 0;
            int r = get_wch(&c);
            timeout(-1);
            // A decoded key (a resize above all) is not part of the sequence: keep it for later.
            if (r == KEY_CODE_YES) ungetch(static_cast<int>(c));
            ch = static_cast<char32_t>(c);
            return r == OK;
        }
        void Unget(char32_t ch) override { unget_wch(static_cast<wchar_t>(ch)); }
    } following;

    Event ToMouse(int row, int column) { return MouseEvent(row - top, column - left); }
    Event ToClick(int row, int column) {
        Event e = ToMouse(row, column);
        e.clicks = clicks.Clicks(e.row, e.column, DoubleClick::Clock::now());
        return e;
    }
    // A wheel report's button: bit 0 set for a turn down (button 5), clear for up.
    Event ToWheel(int row, int column, wint_t button) {
        Event e = ToMouse(row, column);
        e.wheel = (button & 1) ? WheelRows : -WheelRows;
        return e;
    }
    DoubleClick clicks;

    // Keys ncurses decoded.
    Event FunctionKey(int code) {
        switch (code) {
            case KEY_UP:
                return KeyEvent(key::Up);
            case KEY_DOWN:
                return KeyEvent(key::Down);
            case KEY_LEFT:
                return KeyEvent(key::Left);
            case KEY_RIGHT:
                return KeyEvent(key::Right);
            case KEY_SLEFT:
                return KeyEvent(key::Left, ShiftBit);
            case KEY_SRIGHT:
                return KeyEvent(key::Right, ShiftBit);
            case KEY_SR:
                return KeyEvent(key::Up, ShiftBit);
            case KEY_SF:
                return KeyEvent(key::Down, ShiftBit);
            case KEY_PPAGE:
                return KeyEvent(key::PageUp);
            case KEY_NPAGE:
                return KeyEvent(key::PageDown);
            case KEY_SPREVIOUS:
                return KeyEvent(key::PageUp, ShiftBit);
            case KEY_SNEXT:
                return KeyEvent(key::PageDown, ShiftBit);
            case KEY_HOME:
                return KeyEvent(key::Home);
            case KEY_END:
                return KeyEvent(key::End);
            case KEY_SHOME:
                return KeyEvent(key::Home, ShiftBit);
            case KEY_SEND:
                return KeyEvent(key::End, ShiftBit);
            case KEY_IC:
                return KeyEvent(key::Insert);
            case KEY_DC:
                return KeyEvent(key::Delete);
            case KEY_SDC:
                return KeyEvent(key::Delete, ShiftBit);
            case KEY_BACKSPACE:
                return KeyEvent(key::Backspace);
            case KEY_ENTER:
                return KeyEvent(key::Enter);
            case KEY_BTAB:
                return KeyEvent(key::Tab, ShiftBit);
            case KEY_RESIZE:
                repaint = true;  // what ncurses kept of the old picture is not relied on
                return Event{Event::Type::Resize};
            default:
                break;
        }
        if (code >= KEY_F(1) && code <= KEY_F(48)) {
            // xterm numbers Shift+F1 as F13, Ctrl+F1 as F25, Ctrl+Shift+F1 as F37.
            int n = code - KEY_F(1);
            static constexpr int shifts[4] = {0, ShiftBit, CtrlBit, CtrlBit | ShiftBit};
            return KeyEvent(key::F1 + n % 12, shifts[n / 12]);
        }
        // Keys with modifiers that terminfo names as extended capabilities, "kUP5" etc.
        if (const char* name = keyname(code); name && name[0] == 'k') {
            static const std::pair<const char*, int> bases[] = {
                {"UP", key::Up},      {"DN", key::Down},      {"LFT", key::Left},
                {"RIT", key::Right},  {"HOM", key::Home},     {"END", key::End},
                {"PRV", key::PageUp}, {"NXT", key::PageDown}, {"DC", key::Delete},
                {"IC", key::Insert}};
            for (auto [base, k] : bases) {
                std::size_t n = std::strlen(base);
                if (std::strncmp(name + 1, base, n) == 0 && name[1 + n] >= '2' &&
                    name[1 + n] <= '8' && name[2 + n] == 0)
                    return KeyEvent(k, ModifierShift(name[1 + n] - '0'));
            }
        }
        Event none;
        none.type = Event::Type::None;
        return none;
    }

    // The event of what get_wch returned (`r` OK or KEY_CODE_YES); false when it makes none
    // (Event::Type::None), or for a key or click while the picture cannot be shown (it would
    // act unseen).
    bool Decode(int r, wint_t ch, Event& e) {
        if (r == KEY_CODE_YES && ch == KEY_MOUSE) {
            MEVENT m;
            if (getmouse(&m) != OK) return false;
            if (m.bstate & WheelButtons)
                e = ToWheel(m.y, m.x, (m.bstate & BUTTON5_PRESSED) ? 1 : 0);
            else if (m.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED))
                e = ToClick(m.y, m.x);
            else
                return false;
        } else if (r == KEY_CODE_YES) {
            e = FunctionKey(static_cast<int>(ch));
        } else {
            e = decoder.Decode(static_cast<char32_t>(ch), following);
            if (e.type == Event::Type::Mouse) {
                const int wheel = e.wheel;
                e = wheel != 0 ? ToMouse(e.row, e.column) : ToClick(e.row, e.column);
                e.wheel = wheel;
            }
        }
        if (e.type == Event::Type::None) return false;
        return e.type == Event::Type::Resize || !TooSmall();
    }

    Event Next() {
        if (!queued.empty()) {
            Event e = queued.front();
            queued.pop_front();
            return e;
        }
        readYet = true;
        while (true) {
            wint_t ch = 0;
            // get_wch reports the end of input (a read of nothing) as ERR without setting
            // errno: a stale EINTR from earlier must not make it look like an interruption,
            // or the loop would spin at the end of input for ever.
            errno = 0;
            // Inside a paste the wait is limited: a paste whose end mark never comes is over
            // once its input stops.
            const int limit = decoder.WaitLimit();
            timeout(limit);
            int r = get_wch(&ch);
            timeout(-1);
            Event e;
            if (r == ERR) {
                if (errno == EINTR) continue;
                if (limit >= 0) {
                    decoder.Silence();
                    continue;
                }
                e.type = Event::Type::End;  // input is gone
                return e;
            }
            if (Decode(r, ch, e)) return e;
        }
    }

    // Reads what input is there without waiting, into `queued`; true when it holds an event.
    // The end of input is left for Next to find.
    bool Pending() {
        // Before the first read ncurses holds no input of its own, so the terminal alone
        // tells whether any is there; get_wch would also draw the screen first (the first
        // drawing takes the terminal back and clears it), only to draw it again at once.
        if (!readYet && queued.empty()) {
            pollfd in{STDIN_FILENO, POLLIN, 0};
            if (poll(&in, 1, 0) == 0) return false;
        }
        readYet = true;
        while (queued.empty()) {
            wint_t ch = 0;
            timeout(0);
            int r = get_wch(&ch);
            timeout(-1);
            if (r == ERR) return false;
            Event e;
            if (Decode(r, ch, e)) queued.push_back(e);
        }
        return true;
    }

    std::deque<Event> queued;  // read by Pending, not yet handed out
    bool readYet = false;      // get_wch has run: ncurses may hold input read ahead
    bool keypadOn = false;     // the keypad mode is on again after the constructor's endwin
};

namespace {

constexpr const char* SetTerm = "; set TERM to your terminal, for example xterm";

// Why the terminal named by TERM cannot be set up, for the message: ncurses sets up any
// terminal type its descriptions know, so `known` only when it cannot place the cursor.
std::string TerminalProblem(bool known) {
    const char* name = std::getenv("TERM");
    if (name == nullptr || *name == '\0') return std::string("qrx: TERM is not set") + SetTerm;
    const std::string shown = "\"" + base::SafeText(name) + "\"";
    if (known) return "qrx: the terminal type " + shown + " cannot show a full screen" + SetTerm;
    return "qrx: unknown terminal type " + shown + SetTerm;
}

}  // namespace

TerminalView::TerminalView() : impl_(std::make_unique<Impl>()) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw std::runtime_error("This program needs a terminal.");
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    shellModesKnown = tcgetattr(STDOUT_FILENO, &shellModes) == 0;  // what endwin gives back
    impl_->screen = newterm(nullptr, stdout, stdin);
    if (impl_->screen == nullptr) throw std::runtime_error(TerminalProblem(false));
    // A terminal that cannot place the cursor (TERM=dumb) cannot show the window.
    if (tigetstr(const_cast<char*>("cup")) == nullptr ||
        tigetstr(const_cast<char*>("cup")) == reinterpret_cast<char*>(-1)) {
        endwin();
        delscreen(impl_->screen);
        impl_->screen = nullptr;
        throw std::runtime_error(TerminalProblem(true));
    }
    set_term(impl_->screen);
    // The signals wait until the handlers have what they restore the terminal with.
    sigset_t restoring, unblocked;
    sigemptyset(&restoring);
    for (int signal : restoringSignals) sigaddset(&restoring, signal);
    sigprocmask(SIG_BLOCK, &restoring, &unblocked);
    terminalTaken = 1;
    struct sigaction action {};
    action.sa_handler = RestoreAndReraise;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(restoringSignals); ++i)
        sigaction(restoringSignals[i], &action, &previousActions[i]);

    raw();  // no signals from Ctrl+C, no flow control on Ctrl+S and Ctrl+Q
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    // No look for typed-ahead keys while a picture goes out: ncurses would write it in many
    // pieces to look between them. Keys typed ahead are handled before the next drawing
    // anyway (InputPending).
    typeahead(-1);
    set_escdelay(25);
    ProgramModes(true);
    mouseinterval(0);
    // NO_COLOR (any value but an empty one): the monochrome picture.
    const char* noColour = std::getenv("NO_COLOR");
    if (has_colors() && (noColour == nullptr || *noColour == '\0')) {
        start_color();
        impl_->colours = true;
        impl_->sixteen = COLORS >= 16;
    }
    // Every paint goes out whole, also while keys are waiting: the program paints only when
    // it has read all there is, or once as a long command begins to wait, and a paint that
    // ncurses cut short for the keys would stay unfinished on the screen.
    typeahead(-1);
    // ncurses writes out its buffer after every cursor move until the screen has come back
    // from endwin once (the first picture would go out in some seventy writes): leaving it
    // now, before anything is drawn, makes the first refresh take the terminal back and
    // write the whole picture in one or two pieces.
    endwin();
    PrepareRestore(LINES, impl_->colours);
    sigprocmask(SIG_SETMASK, &unblocked, nullptr);
}

TerminalView::~TerminalView() {
    Restore();
    if (impl_->screen) delscreen(impl_->screen);
}

void TerminalView::Restore() noexcept {
    if (!terminalTaken) return;
    terminalTaken = 0;
    ProgramModes(false);
    endwin();
    for (std::size_t i = 0; i < std::size(restoringSignals); ++i)
        sigaction(restoringSignals[i], &previousActions[i], nullptr);
}

void TerminalView::Suspend() {
    if (!terminalTaken) return;
    // With SIGTSTP ignored there is no shell that could resume the program.
    struct sigaction previous {};
    sigaction(SIGTSTP, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) return;
    ProgramModes(false);
    endwin();  // the shell's own settings, the normal screen
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
    sigset_t tstp, old;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, &old);
    // The whole process group, as the terminal's own Ctrl+Z would; the program stops here
    // and goes on when it is continued.
    kill(0, SIGTSTP);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGTSTP, &previous, nullptr);
    // The next Render takes the terminal again (ncurses puts its modes back on refresh).
    ProgramModes(true);
    impl_->repaint = true;
}

void TerminalView::Render(const Application& app) {
    if (!terminalTaken) return;
    impl_->renderer.Render(app);
    impl_->Draw();
}

bool TerminalView::InputPending() { return terminalTaken && impl_->Pending(); }

void TerminalView::Bell() { impl_->bell = true; }

Event TerminalView::NextEvent() {
    if (!terminalTaken) {
        Event end;
        end.type = Event::Type::End;
        return end;
    }
    return impl_->Next();
}

}  // namespace screen
