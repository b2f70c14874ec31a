#include "pc/terminal/terminalMachine.h"
#include "pc/terminal/keyDecoder.h"
#include "pc/virtual/codePage437.h"
#include "pc/virtual/hostFile.h"

#include "pc/terminal/terminalWriter.h"
#include "pc/terminal/screenPainter.h"

#include <cerrno>
#include <deque>
#include <langinfo.h>
#include <string>
#include <sys/stat.h>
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
struct termios programModes;   // as the program runs: raw, no echo
bool savedModesValid = false;
bool programModesValid = false;
volatile sig_atomic_t resized = 0;
// The terminal: standard input and output, or /dev/tty when either is not
// one (as when standard output is read by a script).
int terminalIn = STDIN_FILENO, terminalOut = STDOUT_FILENO;
volatile sig_atomic_t continued = 0;

// Mouse reports (button events and motion while a button is held, with SGR
// coordinates), on while the menu runs and off on every way out.
const char MouseReportsOn[] = "\033[?1002h\033[?1006h";
const char MouseReportsOff[] = "\033[?1006l\033[?1002l";

void sendRaw(const char* bytes, size_t n) {
    ssize_t ignored = write(terminalOut, bytes, n);
    (void)ignored;
}

// What the session did to the terminal, as a stack of paired steps (the
// alternate screen, then the mouse reports): each step's bytes on and off,
// kept before the step is taken, so that leaving, normally or from a signal
// handler, undoes exactly the steps taken, the last first, and a stop and
// continue take them again. Only plain arrays: a handler reads them.
struct TerminalStep {
    char on[96], off[96];
    size_t onLength, offLength;
};
TerminalStep steps[2];
volatile sig_atomic_t stepsTaken = 0;

// Terminfo's padding ($<5> and the like) left out.
size_t copyWithoutPadding(char* to, size_t room, const std::string& from) {
    size_t n = 0;
    for (const char* p = from.c_str(); *p && n < room; p++) {
        if (p[0] == '$' && p[1] == '<') {
            while (*p && *p != '>') p++;
            if (!*p) break;
            continue;
        }
        to[n++] = *p;
    }
    return n;
}

void takeStep(const std::string& on, const std::string& off) {
    if (stepsTaken >= (sig_atomic_t)(sizeof steps / sizeof steps[0])) return;
    TerminalStep& step = steps[stepsTaken];
    step.onLength = copyWithoutPadding(step.on, sizeof step.on, on);
    step.offLength = copyWithoutPadding(step.off, sizeof step.off, off);
    stepsTaken = stepsTaken + 1;
    sendRaw(step.on, step.onLength);
}

// Undoes the steps taken, the last first; they are kept for taking again.
void undoSteps() {
    for (int i = (int)stepsTaken - 1; i >= 0; i--) sendRaw(steps[i].off, steps[i].offLength);
}

void redoSteps() {
    for (int i = 0; i < (int)stepsTaken; i++) sendRaw(steps[i].on, steps[i].onLength);
}

void restoreFromSignal() {
    if (savedModesValid) tcsetattr(terminalIn, TCSAFLUSH, &savedModes);
    undoSteps();
    sendRaw("\r\n", 2);
}

// The handlers that were there before ours, put back on every way out.
// Every signal whose default ends the process, so that none leaves the
// terminal raw; and those the machine acts on.
const int TerminatingSignals[] = {
    SIGTERM,   SIGHUP,  SIGQUIT, SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL, SIGABRT, SIGPIPE,
    SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGTRAP, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
const int HandledSignals[] = {SIGTERM,   SIGHUP,   SIGQUIT, SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL, SIGABRT, SIGPIPE,
                              SIGUSR1,   SIGUSR2,  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGTRAP, SIGIO,
#ifdef SIGPWR
                              SIGPWR,
#endif
#ifdef SIGSTKFLT
                              SIGSTKFLT,
#endif
                              SIGXFSZ,   SIGWINCH, SIGCONT, SIGTSTP,   SIGINT};
enum { HandledCount = sizeof HandledSignals / sizeof HandledSignals[0] };
struct sigaction previousActions[HandledCount];
bool handlersInstalled = false;

const struct sigaction* previousAction(int sig) {
    for (int i = 0; i < HandledCount; i++)
        if (HandledSignals[i] == sig) return &previousActions[i];
    return nullptr;
}

void setHandler(int sig, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = sig == SIGWINCH || sig == SIGCONT ? SA_RESTART : 0;
    sigaction(sig, &action, nullptr);
}

void fatalSignal(int sig) {
    // The terminal back as it was, then the signal as it would have been
    // without us.
    restoreFromSignal();
    if (const struct sigaction* before = previousAction(sig)) sigaction(sig, before, nullptr);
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
    restoreFromSignal();
    setHandler(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Going on: the program's modes again; the main loop redraws it all.
    setHandler(SIGTSTP, onStop);
    if (programModesValid) tcsetattr(terminalIn, TCSADRAIN, &programModes);
    continued = 1;
}

// Before curses starts (it sets handlers of its own): what was there.
void savePreviousHandlers() {
    for (int i = 0; i < HandledCount; i++) sigaction(HandledSignals[i], nullptr, &previousActions[i]);
    handlersInstalled = true;
}

void installSignals() {
    // A signal ignored when the program started (nohup, a shell's choice)
    // stays ignored.
    for (int sig : TerminatingSignals)
        if (previousAction(sig)->sa_handler != SIG_IGN) setHandler(sig, fatalSignal);
    // Over the file size limit a write fails, as on a full disk, and the
    // program says so, instead of the process ending in the middle.
    setHandler(SIGXFSZ, SIG_IGN);
    setHandler(SIGWINCH, onResize);
    setHandler(SIGCONT, onContinue);
    setHandler(SIGTSTP, onStop);
    setHandler(SIGINT, SIG_IGN);   // raw mode sends Ctrl+C as a key; a stray SIGINT does nothing
}

void restoreSignals() {
    if (!handlersInstalled) return;
    for (int i = 0; i < HandledCount; i++) sigaction(HandledSignals[i], &previousActions[i], nullptr);
    handlersInstalled = false;
}

void setClockFromHost(VirtualPc& pc) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local;
    localtime_r(&ts.tv_sec, &local);
    pc.setDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    pc.setTime(local.tm_hour, local.tm_min, local.tm_sec, (int)(ts.tv_nsec / 10000000));
}

// How long to wait for a key: until the clock's next second, or the next
// minute, as often as the program looks at it (so that the time on the
// screen moves then), for ever when it does not; where the lock keys can be
// read, at most a quarter of a second, so that NUM and CAPS follow them.
int millisecondsToWait(bool locksReadable, u16 clockInterest) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    int wait = -1;
    if (clockInterest == 1) {
        wait = 1000 - (int)(ts.tv_nsec / 1000000) + 2;
    } else if (clockInterest > 1) {
        std::tm local;
        localtime_r(&ts.tv_sec, &local);
        wait = (59 - local.tm_sec) * 1000 + 1000 - (int)(ts.tv_nsec / 1000000) + 2;
    }
    return locksReadable && (wait < 0 || wait > 250) ? 250 : wait;
}

bool localeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

class TerminalDriver : public virtualpc::MachineDriver {
public:
    TerminalDriver(const TerminalCapabilities& caps, bool colour, bool utf8)
        : useColour(colour), brightColours(colour && caps.colors >= 16), writer(caps, utf8) {
        resizeWriter();
    }

    void idle(VirtualPc& pc) override {
        setClockFromHost(pc);
        syncLocks(pc);
        if (resized || continued) {
            bool wasStopped = continued;
            resized = continued = 0;
            // Back from a stop the terminal is ours again; after either
            // nothing of it is known, and all of it is drawn.
            if (wasStopped) redoSteps();
            resizeWriter();
            painting.forceRedraw = true;
        }
        if (painting.forceRedraw || pc.displayGeneration() != drawnGeneration) draw(pc);
        readKeys(pc);
        readMouse(pc);
    }

private:
    // Num Lock and Caps Lock where the terminal can tell: the Linux console.
    void syncLocks(VirtualPc& pc) {
        if (!locksReadable) return;
#ifdef KDGKBLED
        char leds = 0;
        if (ioctl(terminalIn, KDGKBLED, &leds) == 0) {
            pc.setLock(ShiftNumLock, (leds & K_NUMLOCK) != 0);
            pc.setLock(ShiftCapsLock, (leds & K_CAPSLOCK) != 0);
            return;
        }
#else
        (void)pc;
#endif
        locksReadable = false;   // not the Linux console: nothing to poll for
    }

public:
    bool leftWhileTooSmall = false;

private:
    void readKeys(VirtualPc& pc) {
        // Wait a little for a key instead of spinning; an Esc waits for what
        // may follow it only briefly.
        pollfd p{terminalIn, POLLIN, 0};
        // Mouse events waiting for the program wake it as keys do.
        bool pending = (decoder.hasKeys() && !painting.tooSmall) || pc.mouseEventsLeft() > 0;
        int wait = pending                    ? 0
                   : decoder.waitingForMore() ? 25
                                              : millisecondsToWait(locksReadable, pc.clockInterestSeconds());
        int got = poll(&p, 1, wait);
        if (got > 0) {
            unsigned char bytes[64];
            ssize_t n = read(terminalIn, bytes, sizeof bytes);
            if (n == 0) throw virtualpc::ProgramStopped{};   // the terminal went away
            for (ssize_t i = 0; i < n; i++) decoder.feed(bytes[i]);
        } else if (got == 0 && decoder.waitingForMore()) {
            decoder.timeout();
        }
        // Keys typed (or pasted) faster than the program reads them wait
        // here, not in the BIOS buffer, which holds only fifteen. While the
        // screen cannot be shown no key reaches the program, so that nothing
        // acts unseen: they are dropped, and q (or Ctrl+C) leaves.
        virtualpc::KeyStroke k;
        if (painting.tooSmall) {
            while (decoder.next(k))
                if (k.character == 'q' || k.character == 'Q' || k.character == 3) {
                    leftWhileTooSmall = true;
                    throw virtualpc::ProgramStopped{};
                }
            return;
        }
        while (pc.keysBuffered() < virtualpc::KeyBufferSlots - 1 && decoder.next(k))
            pc.pressKey(k.scan, k.character, k.shifts);
    }

    // The terminal's mouse reports as the mouse driver's states, in the
    // cells of the PC's screen; nothing while the screen cannot be shown.
    void readMouse(VirtualPc& pc) {
        KeyDecoder::MouseEvent e;
        while (decoder.nextMouse(e)) {
            if (painting.tooSmall || pc.mouseEventsLeft() > 64) continue;
            int row = e.row - painting.lastTop, column = e.column - painting.lastLeft;
            if (row < 0 || row >= ScreenRows || column < 0 || column >= ScreenColumns) continue;
            int wheel = 0;
            if (e.button & 64) {
                wheel = (e.button & 1) ? 1 : -1;
            } else if (!(e.button & 32)) {
                u8 bit = (e.button & 3) == 0 ? MouseLeftButton : (e.button & 3) == 2 ? MouseRightButton : 0;
                // A press reaches the program with its release, so that a
                // click that ends the program leaves no release to be read
                // by the shell after it.
                if (e.down) {
                    heldButtons = (u8)(heldButtons | bit);
                    continue;
                }
                pc.mouseSample(row, column, heldButtons, 0);
                heldButtons = (u8)(heldButtons & ~bit);
            }
            pc.mouseSample(row, column, heldButtons, wheel);
        }
    }

    void resizeWriter() {
        struct winsize ws;
        int rows = 24, columns = 80;
        if (ioctl(terminalOut, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows = ws.ws_row;
            columns = ws.ws_col;
        }
        if (rows != writer.rows() || columns != writer.columns())
            writer.resize(rows, columns);
        else
            writer.forget();
    }

    static void sendBytes(const std::string& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            ssize_t n = write(terminalOut, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += (size_t)n;
            else if (!(n < 0 && errno == EINTR))
                break;
        }
    }

    void draw(VirtualPc& pc) {
        drawnGeneration = pc.displayGeneration();
        sendBytes(paintScreen(pc, writer, painting, useColour, brightColours));
    }

    bool useColour;
    bool brightColours;
    TerminalWriter writer;
    bool locksReadable = true;
    u8 heldButtons = 0;
    KeyDecoder decoder;
    uint64_t drawnGeneration = ~0ull;
    ScreenPainting painting;
};

// Raw: every key as it comes, nothing echoed, no signal from the keys,
// output as written.
void enterRawMode() {
    if (!savedModesValid) return;
    programModes = savedModes;
    programModes.c_iflag &= (tcflag_t) ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    programModes.c_oflag &= (tcflag_t)~OPOST;
    programModes.c_lflag &= (tcflag_t) ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    programModes.c_cflag |= CS8;
    programModes.c_cc[VMIN] = 1;
    programModes.c_cc[VTIME] = 0;
    programModesValid = tcsetattr(terminalIn, TCSADRAIN, &programModes) == 0;
}

// The PC of a terminal program: host paths from the current directory,
// the session's mapped files, CMENU, the host's clock.
void setUpMachine(VirtualPc& pc, const TerminalSession& session, bool colour) {
    char cwd[4096];
    pc.setHostDirectory(getcwd(cwd, sizeof cwd) ? cwd : ".");
    pc.openHostPaths();
    for (auto& m : session.mappedFiles) pc.mapFile(m.first, m.second);
    if (const char* cmenu = std::getenv("CMENU")) pc.setEnvironment("CMENU", cmenu);
    pc.powerOn(colour ? VideoModeColourText : VideoModeMonochrome);
    setClockFromHost(pc);
}

// What the program left on its screen (a message, the version line) stays
// readable on the terminal.
void printScreenLeft(const VirtualPc& pc, bool utf8) {
    for (int r = 0; r < ScreenRows; r++) {
        std::string line;
        for (int c = 0; c < ScreenColumns; c++) {
            if (utf8)
                line += virtualpc::glyphOf(pc.cellChar(r, c));
            else
                line += asciiGlyphOf(pc.cellChar(r, c));
        }
        size_t end = line.find_last_not_of(' ');
        if (end != std::string::npos) dprintf(terminalOut, "%s\n", line.substr(0, end + 1).c_str());
    }
}

}   // namespace

int runOnTerminal(VirtualPc::ProgramEntry entry, const std::vector<std::string>& args, const TerminalSession& session,
                  TerminalOutcome* outcome) {
    TerminalOutcome ignored;
    if (!outcome) outcome = &ignored;
    *outcome = TerminalOutcome{};
    std::string programName = args.empty() ? "program" : args[0].substr(args[0].rfind('/') + 1);
    const char* program = session.name.empty() ? programName.c_str() : session.name.c_str();
    int ownTerminal = -1;
    terminalIn = STDIN_FILENO;
    terminalOut = STDOUT_FILENO;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        ownTerminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (ownTerminal < 0) {
            std::fprintf(stderr, "%s: needs a terminal (for scripted runs use vpc)\n", program);
            return 2;
        }
        terminalIn = terminalOut = ownTerminal;
    }
    auto closeTerminal = [&] {
        if (ownTerminal >= 0) close(ownTerminal);
        terminalIn = STDIN_FILENO;
        terminalOut = STDOUT_FILENO;
    };
    std::setlocale(LC_ALL, "");
    // A terminal that cannot place the cursor cannot show the screen: say so
    // before anything is sent to it.
    const char* term = std::getenv("TERM");
    TerminalCapabilities caps;
    if (!loadTerminalCapabilities(nullptr, caps)) {
        std::fprintf(stderr, "%s: the terminal (TERM=%s) cannot place the cursor; a full-screen terminal is needed\n",
                     program, term ? term : "");
        closeTerminal();
        return 2;
    }
    const char* noColor = std::getenv("NO_COLOR");   // set and not empty: no colour
    bool colour = caps.colors >= 8 && !(noColor && noColor[0]);
    if (!colour) caps.colors = 0;
    bool utf8 = localeIsUtf8();
    TerminalWriter probe(caps, utf8);
    savedModesValid = tcgetattr(terminalIn, &savedModes) == 0;
    stepsTaken = 0;
    savePreviousHandlers();
    installSignals();
    enterRawMode();
    // Without an alternate screen the menu would stay behind: cleared, as
    // the last thing before the terminal is given back.
    std::string leave = probe.leave();
    if (caps.smcup.empty() && !caps.clear.empty()) leave = caps.clear + leave;
    takeStep(probe.enter(), leave);

    VirtualPc pc;
    setUpMachine(pc, session, colour);
    TerminalDriver driver(caps, colour, utf8);
    pc.setDriver(&driver);
    if (session.withMouse) takeStep(MouseReportsOn, MouseReportsOff);
    VirtualPc::RunResult result = pc.run(entry, args);
    undoSteps();
    stepsTaken = 0;
    if (savedModesValid) tcsetattr(terminalIn, TCSAFLUSH, &savedModes);
    restoreSignals();
    outcome->ended = result.ended;
    outcome->exitCode = result.exitCode;
    outcome->endedByBreak = pc.endedByBreak;
    outcome->leftWhileTooSmall = driver.leftWhileTooSmall;
    if (driver.leftWhileTooSmall) {
        // Nothing of the 80-column screen, which would not fit.
        dprintf(terminalOut, "%s: left while the terminal was too small; nothing ran\n", program);
        closeTerminal();
        return 1;
    }
    printScreenLeft(pc, utf8);
    closeTerminal();
    // Ended by DOS on Ctrl+C: as a shell reports a job ended by SIGINT.
    if (result.ended && pc.endedByBreak) return 130;
    return result.ended ? result.exitCode : 0;
}

}   // namespace terminalpc
