#include "pc/terminal/terminalMachine.h"
#include "pc/terminal/keyDecoder.h"
#include "pc/virtual/codePage437.h"
#include "pc/virtual/hostFile.h"

#include "pc/terminal/terminalWriter.h"
#include "pc/terminal/screenPainter.h"
#include "pc/terminal/terminalSession.h"

#include <cerrno>
#include <chrono>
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

// Whether the locale the environment names is UTF-8. The C locale and
// C.UTF-8, which every glibc since 2.35 has built in, are known from their
// names; any other is loaded, as setlocale does (a tenth of the start-up's
// time, measured, where nothing needs it).
bool localeIsUtf8() {
    const char* named = "";
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) {
            named = value;
            break;
        }
    if (!*named || std::strcmp(named, "C") == 0 || std::strcmp(named, "POSIX") == 0) return false;
    if (std::strcmp(named, "C.UTF-8") == 0 || std::strcmp(named, "C.utf8") == 0) return true;
    (void)std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

namespace {

using virtualpc::ScreenColumns;
using virtualpc::ScreenRows;
using virtualpc::VirtualPc;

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

class TerminalDriver : public virtualpc::MachineDriver {
public:
    TerminalDriver(const TerminalCapabilities& caps, bool colour, bool utf8, int spareTopRows)
        : useColour(colour), brightColours(colour && caps.colors >= 16), writer(caps, utf8) {
        painting.spareTopRows = spareTopRows;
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
        // The wait may have ended at the clock's next second: the program
        // gets that time now, not on its next look.
        setClockFromHost(pc);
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
    bool idleTooLong = false;
    bool terminalLost = false;
    double idleLimitSeconds = 0;
    void takeTypedText(bool whole) {
        decoder.takeTypedText(whole);
    }

private:
    // Milliseconds until the idle limit (0 when reached), -1 without one.
    int idleMillisecondsLeft() const {
        if (idleLimitSeconds <= 0) return -1;
        double left =
            idleLimitSeconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - lastKey).count();
        return left <= 0 ? 0 : (int)(left * 1000) + 1;
    }
    std::chrono::steady_clock::time_point lastKey = std::chrono::steady_clock::now();

    void readKeys(VirtualPc& pc) {
        // Wait a little for a key instead of spinning; an Esc waits for what
        // may follow it only briefly.
        pollfd p{terminalIn, POLLIN, 0};
        // Mouse events waiting for the program wake it as keys do.
        bool pending = (decoder.hasKeys() && !painting.tooSmall) || pc.mouseEventsLeft() > 0;
        int wait = pending                    ? 0
                   : decoder.waitingForMore() ? decoder.millisecondsLeftForMore()
                                              : millisecondsToWait(locksReadable, pc.clockInterestSeconds());
        int idleLeft = idleMillisecondsLeft();
        if (idleLeft >= 0 && (wait < 0 || wait > idleLeft)) wait = idleLeft;
        int got = poll(&p, 1, wait);
        if (got > 0) {
            unsigned char bytes[64];
            ssize_t n = read(terminalIn, bytes, sizeof bytes);
            // The terminal went away (an end of input, or a hangup's error).
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                terminalLost = true;
                throw virtualpc::ProgramStopped{};
            }
            if (n > 0) lastKey = std::chrono::steady_clock::now();
            for (ssize_t i = 0; i < n; i++) decoder.feed(bytes[i], lastKey);
        }
        decoder.endWaitIfOver();
        if (idleMillisecondsLeft() == 0) {
            idleTooLong = true;
            throw virtualpc::ProgramStopped{};
        }
        // Keys typed (or pasted) faster than the program reads them wait
        // here, not in the BIOS buffer, which holds only fifteen. While the
        // screen cannot be shown no key reaches the program, so that nothing
        // acts unseen: they are dropped, and q (or Ctrl+C) leaves.
        virtualpc::KeyStroke k;
        if (painting.tooSmall) {
            // q leaves only where the program lets its user leave at will:
            // it must not pass by a menu password or -E.
            while (decoder.next(k))
                if ((k.character == 'q' || k.character == 'Q' || k.character == 3) && !pc.leaveGuarded()) {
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

    // The window as the writer draws it: at most four times the PC's screen
    // each way, from its top left corner, so that the memory and the work
    // of a redraw do not grow with a window of any size.
    void resizeWriter() {
        enum { MostRows = 4 * virtualpc::ScreenRows, MostColumns = 4 * virtualpc::ScreenColumns };
        struct winsize ws;
        int rows = 24, columns = 80;
        if (ioctl(terminalOut, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows = ws.ws_row < (int)MostRows ? ws.ws_row : (int)MostRows;
            columns = ws.ws_col < (int)MostColumns ? ws.ws_col : (int)MostColumns;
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

// The PC of a terminal program: host paths from the current directory,
// the session's mapped files and environment, the host's clock; the
// programs' text in characters of UTF-8, whatever the locale.
void setUpMachine(VirtualPc& pc, const TerminalSession& session, bool colour) {
    char cwd[4096];
    if (!session.hostDirectory.empty())
        pc.setHostDirectory(session.hostDirectory);
    else
        pc.setHostDirectory(getcwd(cwd, sizeof cwd) ? cwd : ".");
    pc.openHostPaths();
    // Fifty lines of a kilobyte each, as a Linux menu file may have them.
    pc.heapLimitBytes = 256L * 1024;
    for (auto& m : session.filesMadeWhenNamed) pc.mapFileWhenNamed(m.first, m.second);
    pc.restrictTo(session.restrictions);
    pc.takeCharactersInUtf8();
    for (const std::string& name : session.environmentPassed)
        if (const char* value = std::getenv(name.c_str())) pc.setEnvironment(name, value);
    pc.powerOn(colour ? VideoModeColourText : VideoModeMonochrome);
    setClockFromHost(pc);
}

// What the program left on its screen (a message, the version line) stays
// readable on the terminal.
void printScreenLeft(const VirtualPc& pc, bool utf8) {
    for (int r = 0; r < ScreenRows; r++) {
        std::string line;
        for (int c = 0; c < ScreenColumns; c++) {
            int columns = pc.cellColumns(r, c);
            const std::string& text = pc.cellText(r, c);
            if (columns == 0)
                continue;   // covered by the wide character before it
            else if (!text.empty())
                line += utf8 ? text : std::string((size_t)columns, '?');
            else if (utf8)
                line += virtualpc::glyphOf(pc.cellChar(r, c));
            else
                line += asciiGlyphOf(pc.cellChar(r, c));
        }
        size_t end = line.find_last_not_of(' ');
        if (end != std::string::npos) dprintf(terminalOut, "%s\n", line.substr(0, end + 1).c_str());
    }
}

// The terminal to run on: standard input and output where both are one,
// else /dev/tty, whose descriptor is then *OWN; false (and said) when
// there is none.
bool findTerminal(const char* program, int* own) {
    terminalIn = STDIN_FILENO;
    terminalOut = STDOUT_FILENO;
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return true;
    *own = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (*own < 0) {
        (void)std::fprintf(stderr, "%s: needs a terminal (for scripted runs use vpc)\n", program);
        return false;
    }
    terminalIn = terminalOut = *own;
    return true;
}

void giveBackTerminal(int own) {
    if (own >= 0) close(own);
    terminalIn = STDIN_FILENO;
    terminalOut = STDOUT_FILENO;
}

TerminalOutcome outcomeOf(const VirtualPc::RunResult& result, const VirtualPc& pc, const TerminalDriver& driver) {
    TerminalOutcome outcome;
    outcome.ended = result.ended;
    outcome.exitCode = result.exitCode;
    outcome.endedByBreak = pc.endedByBreak;
    outcome.leftWhileTooSmall = driver.leftWhileTooSmall;
    outcome.idleTooLong = driver.idleTooLong;
    outcome.terminalLost = driver.terminalLost;
    return outcome;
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
    if (!findTerminal(program, &ownTerminal)) return 2;
    auto closeTerminal = [&] { giveBackTerminal(ownTerminal); };
    // A terminal that cannot place the cursor cannot show the screen: say so
    // before anything is sent to it.
    const char* term = std::getenv("TERM");
    TerminalCapabilities caps;
    if (!loadTerminalCapabilities(nullptr, caps)) {
        (void)std::fprintf(stderr,
                           "%s: the terminal (TERM=%s) cannot place the cursor; a full-screen terminal is needed\n",
                           program, term ? term : "");
        closeTerminal();
        return 2;
    }
    const char* noColor = std::getenv("NO_COLOR");   // set and not empty: no colour
    bool colour = caps.colors >= 8 && !(noColor && noColor[0]);
    if (!colour) caps.colors = 0;
    bool utf8 = localeIsUtf8();
    TerminalWriter probe(caps, utf8);
    beginSession();
    // Without an alternate screen the menu would stay behind: cleared, as
    // the last thing before the terminal is given back. Also where terminfo
    // offers one, which may not be there (GNU screen's altscreen is off by
    // default); on a real one the clear costs a few bytes and shows nothing.
    std::string leave = probe.leave();
    if (!caps.clear.empty()) leave = caps.clear + leave;
    takeStep(probe.enter(), leave);

    VirtualPc pc;
    setUpMachine(pc, session, colour);
    TerminalDriver driver(caps, colour, utf8, session.spareTopRows);
    driver.idleLimitSeconds = session.idleLimitSeconds;
    driver.takeTypedText(session.takesTypedText);
    pc.setDriver(&driver);
    if (session.withMouse) takeStep(MouseReportsOn, MouseReportsOff);
    VirtualPc::RunResult result = pc.run(entry, args);
    endSession();
    *outcome = outcomeOf(result, pc, driver);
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
