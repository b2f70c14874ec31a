// The terminal session: the terminal's own modes, the changes the session
// makes to it as a stack of paired steps, and the signal handlers that put
// it back. What a handler needs is in plain storage, worked out before.
#include "pc/terminal/terminalSession.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace terminalpc {

int terminalIn = STDIN_FILENO, terminalOut = STDOUT_FILENO;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;

namespace {

// What is needed to put the terminal back from a signal handler.
struct termios savedModes;
struct termios programModes;   // as the program runs: raw, no echo
bool savedModesValid = false;
bool programModesValid = false;

}   // namespace

const char MouseReportsOn[] = "\033[?1002h\033[?1006h";
const char MouseReportsOff[] = "\033[?1006l\033[?1002l";

void sendRaw(const char* bytes, size_t n) {
    ssize_t ignored = write(terminalOut, bytes, n);
    (void)ignored;
}

namespace {

long millisecondsNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// A description of the terminal of its own, opened without blocking, for the
// signal handlers: a terminal nobody reads (a stopped ssh client, a full
// pseudo-terminal) must not hold the program in a write for ever. Its own
// description, so that the flag is not the user's shell's too.
int terminalOutWithoutBlocking = -1;

void openWithoutBlocking() {
    if (terminalOutWithoutBlocking >= 0) close(terminalOutWithoutBlocking);
    char path[40];
    (void)std::snprintf(path, sizeof path, "/proc/self/fd/%d", terminalOut);
    terminalOutWithoutBlocking = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}   // namespace

bool sendUntil(int fd, const char* bytes, size_t n, long deadline) {
    while (n > 0) {
        ssize_t done = write(fd, bytes, n);
        if (done > 0) {
            bytes += done;
            n -= (size_t)done;
            continue;
        }
        if (done < 0 && errno == EINTR) continue;
        long left = deadline - millisecondsNow();
        if (done == 0 || errno != EAGAIN || left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, (int)left);
    }
    return true;
}

long deadlineIn(long milliseconds) {
    return millisecondsNow() + milliseconds;
}

namespace {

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

}   // namespace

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

namespace {

// The terminal back from a signal handler within half a second, whatever
// the terminal does: the modes at once (not after the output drained, which
// a terminal nobody reads never does), the steps undone with writes that
// give up their bytes at the deadline.
void restoreFromSignal() {
    if (savedModesValid) {
        tcflush(terminalIn, TCIFLUSH);
        tcsetattr(terminalIn, TCSANOW, &savedModes);
    }
    long deadline = deadlineIn(500);
    int fd = terminalOutWithoutBlocking >= 0 ? terminalOutWithoutBlocking : terminalOut;
    bool sent = true;
    for (int i = (int)stepsTaken - 1; i >= 0 && sent; i--)
        sent = sendUntil(fd, steps[i].off, steps[i].offLength, deadline);
    if (sent) sendUntil(fd, "\r\n", 2, deadline);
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
// And those the session acts on itself.
const int OwnSignals[] = {SIGXFSZ, SIGWINCH, SIGCONT, SIGTSTP, SIGINT};
enum {
    TerminatingCount = sizeof TerminatingSignals / sizeof TerminatingSignals[0],
    HandledCount = TerminatingCount + sizeof OwnSignals / sizeof OwnSignals[0]
};
int handledSignal(int i) {
    return i < TerminatingCount ? TerminatingSignals[i] : OwnSignals[i - TerminatingCount];
}
struct sigaction previousActions[HandledCount];
bool handlersInstalled = false;

const struct sigaction* previousAction(int sig) {
    for (int i = 0; i < HandledCount; i++)
        if (handledSignal(i) == sig) return &previousActions[i];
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
    (void)raise(sig);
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
    (void)raise(SIGTSTP);
    // Going on: the program's modes again; the main loop redraws it all.
    setHandler(SIGTSTP, onStop);
    if (programModesValid) tcsetattr(terminalIn, TCSADRAIN, &programModes);
    continued = 1;
}

// Before the session sets its own handlers: what was there, put back at its end.
void savePreviousHandlers() {
    for (int i = 0; i < HandledCount; i++) sigaction(handledSignal(i), nullptr, &previousActions[i]);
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
    for (int i = 0; i < HandledCount; i++) sigaction(handledSignal(i), &previousActions[i], nullptr);
    handlersInstalled = false;
}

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

}   // namespace

void beginSession() {
    savedModesValid = tcgetattr(terminalIn, &savedModes) == 0;
    openWithoutBlocking();
    stepsTaken = 0;
    savePreviousHandlers();
    installSignals();
    enterRawMode();
}

void endSession() {
    undoSteps();
    stepsTaken = 0;
    if (savedModesValid) tcsetattr(terminalIn, TCSAFLUSH, &savedModes);
    restoreSignals();
    if (terminalOutWithoutBlocking >= 0) close(terminalOutWithoutBlocking);
    terminalOutWithoutBlocking = -1;
}

}   // namespace terminalpc
