#include "pc/terminal/terminalMachine.h"
#include "pc/terminal/keyDecoder.h"
#include "pc/virtual/codePage437.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
// curses defines these as macros; the machine has members of the same names.
#undef border
#undef timeout

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/kd.h>
#endif

namespace terminalpc {

namespace {

using virtualpc::ScreenColumns;
using virtualpc::ScreenRows;
using virtualpc::VirtualPc;

// What is needed to put the terminal back from a signal handler.
struct termios savedModes;
bool savedModesValid = false;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;

const char ResetSequence[] = "\033[0m\033[?25h\033[?1049l\r\n";

void restoreFromSignal() {
    if (savedModesValid) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedModes);
    ssize_t ignored = write(STDOUT_FILENO, ResetSequence, sizeof ResetSequence - 1);
    (void)ignored;
}

void fatalSignal(int sig) {
    restoreFromSignal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void onResize(int) {
    resized = 1;
}

void onContinue(int) {
    continued = 1;
}

void onStop(int) {
    // Leave the terminal usable while stopped; redraw on SIGCONT. The stop is
    // raised with the default action and unblocked, so that it stops the
    // process here and now rather than coming back to this handler.
    endwin();
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    signal(SIGTSTP, onStop);
    continued = 1;
}

void installSignals() {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE}) signal(sig, fatalSignal);
    signal(SIGWINCH, onResize);
    signal(SIGCONT, onContinue);
    signal(SIGTSTP, onStop);
    signal(SIGINT, SIG_IGN);   // raw mode sends Ctrl+C as a key; a stray SIGINT does nothing
}

// BIOS colour number to curses colour.
const short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                               COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

void setClockFromHost(VirtualPc& pc) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local;
    localtime_r(&ts.tv_sec, &local);
    pc.setDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    pc.setTime(local.tm_hour, local.tm_min, local.tm_sec, (int)(ts.tv_nsec / 10000000));
}

// How long to wait for a key: until the clock's next second (so the time on
// the screen moves on it), at most a quarter of a second (the lock keys).
int millisecondsToWait() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    int toNextSecond = 1000 - (int)(ts.tv_nsec / 1000000) + 2;
    return toNextSecond < 250 ? toNextSecond : 250;
}

class TerminalDriver : public virtualpc::MachineDriver {
public:
    explicit TerminalDriver(bool colour) : useColour(colour) {
        brightColours = colour && COLORS >= 16;
        if (colour) {
            int pair = 1;
            for (int bg = 0; bg < 8; bg++)
                for (int fg = 0; fg < 16; fg++) {
                    if (pair >= COLOR_PAIRS) break;
                    short f = (short)(brightColours && fg >= 8 ? CursesColour[fg & 7] + 8 : CursesColour[fg & 7]);
                    init_pair((short)pair++, f, CursesColour[bg]);
                }
        }
        std::memset(shownChar, 0xFF, sizeof shownChar);
        std::memset(shownAttribute, 0xFF, sizeof shownAttribute);
    }

    void idle(VirtualPc& pc) override {
        setClockFromHost(pc);
        syncLocks(pc);
        if (resized || continued) {
            resized = continued = 0;
            struct winsize ws;
            if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) resizeterm(ws.ws_row, ws.ws_col);
            clearok(curscr, TRUE);
            forceRedraw = true;
        }
        if (forceRedraw || pc.displayGeneration() != drawnGeneration) draw(pc);
        readKeys(pc);
    }

private:
    // Num Lock and Caps Lock where the terminal can tell: the Linux console.
    void syncLocks(VirtualPc& pc) {
#ifdef KDGKBLED
        char leds = 0;
        if (ioctl(STDIN_FILENO, KDGKBLED, &leds) == 0) {
            pc.setLock(0x20, (leds & K_NUMLOCK) != 0);
            pc.setLock(0x40, (leds & K_CAPSLOCK) != 0);
        }
#else
        (void)pc;
#endif
    }

    void readKeys(VirtualPc& pc) {
        // Wait a little for a key instead of spinning; an Esc waits for what
        // may follow it only briefly.
        pollfd p{STDIN_FILENO, POLLIN, 0};
        int wait = decoder.hasKeys() ? 0 : decoder.waitingForMore() ? 25 : millisecondsToWait();
        int got = poll(&p, 1, wait);
        if (got > 0) {
            unsigned char bytes[64];
            ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
            if (n == 0) throw virtualpc::ProgramStopped{};   // the terminal went away
            for (ssize_t i = 0; i < n; i++) decoder.feed(bytes[i]);
        } else if (got == 0 && decoder.waitingForMore()) {
            decoder.timeout();
        }
        // Keys typed (or pasted) faster than the program reads them wait
        // here, not in the BIOS buffer, which holds only fifteen.
        virtualpc::KeyStroke k;
        while (pc.keysBuffered() < virtualpc::KeyBufferSlots - 1 && decoder.next(k)) pc.pressKey(k.scan, k.character, k.shifts);
    }

    attr_t monochromeAttributes(unsigned char a) {
        unsigned char fg = a & 0x07, bg = (a >> 4) & 0x07;
        attr_t out = A_NORMAL;
        if (bg == 7 && fg == 0) out |= A_REVERSE;
        else if ((a & 0x07) == 1) out |= A_UNDERLINE;
        if (a & 0x08) out |= A_BOLD;
        if (a & 0x80) out |= A_BLINK;
        return out;
    }

    void cellStyle(unsigned char a, bool monochrome, attr_t& attributes, short& pair) {
        pair = 0;
        if (monochrome || !useColour) {
            attributes = monochromeAttributes(a);
            return;
        }
        int fg = a & 0x0F, bg = (a >> 4) & 0x07;
        attributes = A_NORMAL;
        if (!brightColours && fg >= 8) {
            attributes |= A_BOLD;
            fg &= 7;
        }
        if (a & 0x80) attributes |= A_BLINK;
        pair = (short)(1 + bg * 16 + fg);
        if (pair >= COLOR_PAIRS) pair = 0;
    }

    void putCell(int y, int x, unsigned char ch, unsigned char a, bool monochrome) {
        attr_t attributes;
        short pair;
        cellStyle(a, monochrome, attributes, pair);
        wchar_t text[2] = {(wchar_t)virtualpc::CodePage437[ch], 0};
        if (text[0] == 0) text[0] = L' ';
        cchar_t cell;
        setcchar(&cell, text, attributes, pair, nullptr);
        mvadd_wch(y, x, &cell);
    }

    void draw(VirtualPc& pc) {
        drawnGeneration = pc.displayGeneration();
        bool monochrome = pc.mode() == 7;
        if (LINES < ScreenRows || COLS < ScreenColumns) {
            if (!tooSmall || forceRedraw) {
                erase();
                mvaddstr(0, 0, "This screen needs a terminal of at least 80 x 25.");
                mvaddstr(1, 0, "Please make the window larger.");
                refresh();
            }
            tooSmall = true;
            forceRedraw = false;
            return;
        }
        if (tooSmall) forceRedraw = true;
        tooSmall = false;
        int top = (LINES - ScreenRows) / 2, left = (COLS - ScreenColumns) / 2;
        unsigned char borderAttribute = (unsigned char)((pc.border() & 7) << 4);
        if (forceRedraw || border != pc.border() || top != lastTop || left != lastLeft) {
            // The border colour fills everything around the 80 x 25 screen.
            for (int y = 0; y < LINES; y++)
                for (int x = 0; x < COLS; x++)
                    if (y < top || y >= top + ScreenRows || x < left || x >= left + ScreenColumns)
                        putCell(y, x, ' ', monochrome ? 0 : borderAttribute, monochrome);
            border = pc.border();
            lastTop = top;
            lastLeft = left;
            std::memset(shownChar, 0xFF, sizeof shownChar);
        }
        for (int r = 0; r < ScreenRows; r++)
            for (int c = 0; c < ScreenColumns; c++) {
                unsigned char ch = pc.cellChar(r, c), a = pc.cellAttribute(r, c);
                // A glyph in its own background colour looks like a blank:
                // send it as one, so that an over-painted text costs nothing.
                bool invisible = monochrome ? (a & 0x77) == 0 : (a & 0x8F) == ((a >> 4) & 0x07);
                if (invisible) {
                    ch = ' ';
                    a = (unsigned char)(monochrome ? 0 : a & 0x70);
                }
                int i = r * ScreenColumns + c;
                if (!forceRedraw && shownChar[i] == ch && shownAttribute[i] == a && shownMono == monochrome) continue;
                shownChar[i] = ch;
                shownAttribute[i] = a;
                putCell(top + r, left + c, ch, a, monochrome);
            }
        shownMono = monochrome;
        forceRedraw = false;
        bool cursorOn = pc.cursorShown() && pc.cursorRow() < ScreenRows && pc.cursorColumn() < ScreenColumns;
        curs_set(cursorOn ? 1 : 0);
        if (cursorOn) move(top + pc.cursorRow(), left + pc.cursorColumn());
        refresh();
    }

    bool useColour;
    bool brightColours = false;
    KeyDecoder decoder;
    uint64_t drawnGeneration = ~0ull;
    bool forceRedraw = true;
    bool tooSmall = false;
    bool shownMono = false;
    int border = -1, lastTop = -1, lastLeft = -1;
    unsigned char shownChar[ScreenRows * ScreenColumns];
    unsigned char shownAttribute[ScreenRows * ScreenColumns];
};

}  // namespace

int runOnTerminal(VirtualPc::ProgramEntry entry, const std::vector<std::string>& args) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "%s: needs a terminal (for scripted runs use vpc)\n", args.empty() ? "program" : args[0].c_str());
        return 2;
    }
    std::setlocale(LC_ALL, "");
    // A terminal that cannot place the cursor cannot show the screen: say so
    // before anything is sent to it.
    const char* term = std::getenv("TERM");
    if (!terminalPlacesCursor()) {
        std::fprintf(stderr, "%s: the terminal (TERM=%s) cannot place the cursor; a full-screen terminal is needed\n",
                     args.empty() ? "program" : args[0].c_str(), term ? term : "");
        return 2;
    }
    if (tcgetattr(STDIN_FILENO, &savedModes) == 0) savedModesValid = true;
    installSignals();
    initscr();
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    intrflush(stdscr, FALSE);
    const char* noColor = std::getenv("NO_COLOR");   // set and not empty: no colour
    bool colour = has_colors() && !(noColor && noColor[0]);
    if (colour) {
        start_color();
        use_default_colors();   // pair 0 is the terminal's own: nothing to restore after each update
    }

    VirtualPc pc;
    char cwd[4096];
    pc.setHostDirectory(getcwd(cwd, sizeof cwd) ? cwd : ".");
    if (const char* cmenu = std::getenv("CMENU")) pc.setEnvironment("CMENU", cmenu);
    pc.powerOn(colour ? 3 : 7);
    setClockFromHost(pc);
    TerminalDriver driver(colour);
    pc.setDriver(&driver);
    VirtualPc::RunResult result = pc.run(entry, args);
    endwin();
    if (savedModesValid) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedModes);
    // What the program left on its screen (a message, the version line) stays
    // readable on the terminal.
    for (int r = 0; r < ScreenRows; r++) {
        std::string line;
        for (int c = 0; c < ScreenColumns; c++) line += virtualpc::glyphOf(pc.cellChar(r, c));
        size_t end = line.find_last_not_of(' ');
        if (end != std::string::npos) std::printf("%s\n", line.substr(0, end + 1).c_str());
    }
    return result.ended ? result.exitCode : 0;
}

}  // namespace terminalpc
