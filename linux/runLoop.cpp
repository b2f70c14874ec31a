#include "linux/runLoop.h"
#include "linux/audit.h"
#include "linux/descendants.h"
#include "pc/virtual/hostFile.h"
#include "screen/handOffWords.h"
#include "shell/menuMain.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace linuxhost {
namespace {

const int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};

// The run the signal handlers act for: the one that installed them.
RunLoop* signalled = nullptr;

// A signal that ends menu: while an item runs, it goes to the item's group
// first (the wait then ends both); otherwise the scratch directory goes and
// the signal does what it would have done. The session on the screen puts
// the terminal back before it comes here.
void onEndingSignal(int sig) {
    RunLoop& run = *signalled;
    if (run.itemGroup > 0) {
        run.endingSignal = sig;
        kill(-(pid_t)run.itemGroup, sig);
        return;
    }
    if (run.restricted && sig == SIGHUP) {
        run.hungUp = 1;
        return;
    }
    run.scratch.remove();
    if (run.restricted) restricted::endDescendants();
    (void)signal(sig, SIG_DFL);
    (void)raise(sig);
}

void installEndingHandlers(RunLoop& run) {
    signalled = &run;
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : EndingSignals) {
        struct sigaction before {};
        sigaction(sig, nullptr, &before);
        if (before.sa_handler != SIG_IGN) sigaction(sig, &action, nullptr);
    }
    (void)signal(SIGTTOU, SIG_IGN);   // the terminal is taken back from the item's group
}

// After an ending signal: the item's group gets a short grace, then
// SIGKILL; the terminal back; the scratch directory gone; the signal then
// ends menu as it would have.
[[noreturn]] void endWithItem(RunLoop& run, pid_t child) {
    int sig = run.endingSignal;
    int status;
    // Restricted: SIGTERM after half the grace, and all the items left ended.
    if (run.restricted) restricted::signalDescendants(sig == SIGHUP ? SIGHUP : SIGTERM);
    for (int i = 0; i < (run.restricted ? 50 : 100) && waitpid(child, &status, WNOHANG) == 0; i++) {
        if (run.restricted && i == 25) {
            kill(-child, SIGTERM);
            restricted::signalDescendants(SIGTERM);
        }
        usleep(20000);
    }
    kill(-child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    run.itemGroup = 0;
    if (run.restricted) {
        restricted::endDescendants(false);
        restricted::audit(sig == SIGHUP ? "hangup while an item ran" : "ended by signal " + std::to_string(sig));
    }
    run.terminal.giveTo(getpgrp());
    run.terminal.restoreAtOnce();
    run.scratch.remove();
    (void)signal(sig, SIG_DFL);
    (void)raise(sig);
    _exit(128 + sig);
}

// Restricted: until the item ends or stops, or the terminal hangs up. The
// item may ignore the hangup the kernel sends its group, and the menu,
// outside that group, is sent none: the hangup is then the menu's own,
// an ending signal. A stop wakes no descriptor, so it is looked for every
// quarter of a second.
void waitForItemOrHangup(RunLoop& run, pid_t child) {
    int itemEnded = (int)syscall(SYS_pidfd_open, child, 0);
    for (;;) {
        pollfd watched[2] = {{itemEnded, POLLIN, 0}, {run.terminal.valid() ? run.terminal.fd() : -1, 0, 0}};
        int ready = poll(watched, 2, 250);
        if (run.endingSignal) break;
        if (ready > 0 && (watched[1].revents & (POLLHUP | POLLERR))) {
            run.endingSignal = SIGHUP;
            break;
        }
        if (ready > 0 && (watched[0].revents & POLLIN)) break;
        siginfo_t info{};
        if (waitid(P_PID, (id_t)child, &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
            break;
        if (itemEnded < 0 && ready < 0 && errno != EINTR) break;
    }
    if (itemEnded >= 0) close(itemEnded);
}

// Runs COMMAND with /bin/sh -c (or LAUNCH's program, confined as it says)
// in DIRECTORY (already checked), in a process group of its own that has
// the terminal, with the terminal as the menu found it and the signals at
// their defaults; the wait status.
int runCommand(RunLoop& run, const std::string& directory, const std::string& command, const ItemLaunch& launch) {
    run.terminal.restore();
    run.terminal.clear();
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        run.terminal.giveTo(getpid());
        for (int sig : EndingSignals) (void)signal(sig, SIG_DFL);
        for (int sig : {SIGTTOU, SIGTSTP, SIGTTIN, SIGCHLD, SIGXFSZ, SIGWINCH}) (void)signal(sig, SIG_DFL);
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
        std::string why;
        if (launch.confine && !launch.confine(&why)) {
            (void)std::fprintf(stderr, "menu: restricted: the item is not run: %s\n", why.c_str());
            _exit(126);
        }
        if (launch.program.empty()) {
            execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
            _exit(127);
        }
        std::vector<char*> argv;
        for (const std::string& w : launch.words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        execv(launch.program.c_str(), argv.data());
        (void)std::fprintf(stderr, "menu: %s: %s\n", launch.program.c_str(), std::strerror(errno));
        _exit(errno == ENOENT ? 127 : 126);
    }
    if (child < 0) return -1;
    setpgid(child, child);
    run.itemGroup = child;
    run.terminal.giveTo(child);
    int status = 0;
    for (;;) {
        if (run.restricted) waitForItemOrHangup(run, child);
        if (run.endingSignal) endWithItem(run, child);
        pid_t got = waitpid(child, &status, WUNTRACED);
        if (run.endingSignal) endWithItem(run, child);
        if (got < 0 && errno == EINTR) continue;
        if (got == child && WIFSTOPPED(status)) {
            run.terminal.giveTo(child);
            kill(-child, SIGCONT);
            continue;
        }
        break;
    }
    run.itemGroup = 0;
    run.terminal.giveTo(getpgrp());
    run.terminal.restore();
    return status;
}

// The pause: Enter returns to the menu. Ctrl+C, Ctrl+\ and Ctrl+Z there
// are keys of the pause, not ways out of the menu; a stray end of input
// (Ctrl+D) returns to the menu too. False where IDLE_SECONDS (0: never)
// pass without a key: the idle logout.
bool waitForEnter(const FoundTerminal& terminal, double idleSeconds) {
    int in = terminal.valid() ? terminal.fd() : STDIN_FILENO, out = terminal.valid() ? terminal.fd() : STDERR_FILENO;
    const int keySignals[] = {SIGINT, SIGQUIT, SIGTSTP};
    struct sigaction ignore {
    }, before[3];
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int i = 0; i < 3; i++) sigaction(keySignals[i], &ignore, &before[i]);
    const char prompt[] = "Press Enter to return to the menu";
    ssize_t ignored = write(out, prompt, sizeof prompt - 1);
    char c = 0;
    bool typed = true;
    struct timespec lastKey;
    clock_gettime(CLOCK_MONOTONIC, &lastKey);
    for (;;) {
        if (idleSeconds > 0) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            double left = idleSeconds - (double)(now.tv_sec - lastKey.tv_sec) - (now.tv_nsec - lastKey.tv_nsec) / 1e9;
            pollfd keyWaiting = {in, POLLIN, 0};
            int ready = left > 0 ? poll(&keyWaiting, 1, (int)(left * 1000) + 1) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                typed = false;
                break;
            }
        }
        ssize_t n = read(in, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || c == '\n' || c == '\r') break;
        clock_gettime(CLOCK_MONOTONIC, &lastKey);
    }
    ignored = write(out, "\n", 1);
    (void)ignored;
    for (int i = 0; i < 3; i++) sigaction(keySignals[i], &before[i], nullptr);
    return typed;
}

// Runs the item of a hand-off as COMMAND.COM would, with its pause; how it
// ended is said before the pause, which then comes also without (P). A
// directory that cannot be entered is said, with the reason, and nothing runs.
// False where the pause ended with the idle logout.
bool carryOut(RunLoop& run, const handoff::HandOff& h, double idleSeconds) {
    if (!h.drive.empty() || (h.directory.size() >= 2 && h.directory[1] == ':')) {
        (void)std::fprintf(
            stderr, "menu: \"%s\" is to run on drive %c:, which Linux does not have; give its directory as a path\n",
            h.command.c_str(), (h.drive.empty() ? h.directory : h.drive)[0]);
        return waitForEnter(run.terminal, idleSeconds);
    }
    std::string directory = expandedDirectory(h.directory, std::getenv("HOME"));
    if (!directory.empty() && access(directory.c_str(), X_OK) != 0) {
        (void)std::fprintf(stderr, "menu: cannot change to %s: %s\n", directory.c_str(), std::strerror(errno));
        return waitForEnter(run.terminal, idleSeconds);
    }
    ItemLaunch launch;
    std::string why;
    if (run.prepareItem && !run.prepareItem(h.command, &launch, &why)) {
        (void)std::fprintf(stderr, "menu: restricted: \"%s\" is not run: %s\n", h.command.c_str(), why.c_str());
        restricted::audit("refused \"" + h.command + "\": " + why);
        return waitForEnter(run.terminal, idleSeconds);
    }
    if (run.restricted) restricted::audit("run \"" + h.command + "\" in " + (directory.empty() ? "~" : directory));
    time_t started = time(nullptr);
    int status = runCommand(run, directory, h.command, launch);
    std::string ending = endingOf(status);
    if (run.restricted)
        restricted::audit("end \"" + h.command + "\": " + (ending.empty() ? "[exit 0]" : ending) + " after " +
                          std::to_string((long)(time(nullptr) - started)) + " s");
    if (!ending.empty()) (void)std::fprintf(stderr, "%s\n", ending.c_str());
    if (h.pause || !ending.empty()) {
        run.terminal.dropTypedAhead();
        return waitForEnter(run.terminal, idleSeconds);
    }
    return true;
}

// Why a restricted session's menu ended, for the record.
std::string whyEnded(const RunLoop& run, int code, const terminalpc::TerminalOutcome& outcome) {
    if (outcome.idleTooLong) return "idle logout";
    if (outcome.terminalLost || run.hungUp) return "hangup";
    if (code == 0 && outcome.ended) return "left the menu";
    return "the menu ended with status " + std::to_string(code);
}

}   // namespace

std::string endingOf(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return "[exit " + std::to_string(WEXITSTATUS(status)) + "]";
    if (WIFSIGNALED(status)) return "[killed by signal " + std::to_string(WTERMSIG(status)) + "]";
    return "";
}

std::string expandedDirectory(const std::string& directory, const char* home) {
    if (directory != "~" && directory.compare(0, 2, "~/") != 0) return directory;
    if (!home || !*home) return directory;
    return std::string(home) + directory.substr(1);
}

void RunLoop::start() {
    terminal.note();
    installEndingHandlers(*this);
}

int RunLoop::runMenuCycle(const MenuWords& words, terminalpc::TerminalSession& session) {
    std::vector<std::string> args = words.args;
    session.filesMadeWhenNamed.push_back({HandOffName, [this] {
                                              std::string place = scratch.handOffPlace();
                                              if (limits && !place.empty()) limits->writableFile = place;
                                              return place;
                                          }});
    for (bool first = true;; first = false) {
        scratch.removeHandOff();
        // Whatever the item left of the terminal is put back; before the
        // first menu the terminal is as found.
        if (!first) terminal.restore();
        terminal.dropTypedAhead();
        terminalpc::TerminalOutcome outcome;
        int code = terminalpc::runOnTerminal(menuMain, args, session, &outcome);
        if (!scratch.problem.empty()) (void)std::fprintf(stderr, "menu: %s\n", scratch.problem.c_str());
        std::string bytes = scratch.handOff[0] ? virtualpc::hostFileBytes(scratch.handOff) : "";
        // An item that leaves (DOS, EXIT) writes no command, at most its
        // directory: the menu ends as with Esc.
        handoff::HandOff h;
        bool readable = handoff::readHandOff(bytes, &h);
        bool handedOver = code == 0 && outcome.ended && !(readable && h.leaves);
        if (code != 0 || !handedOver) {
            if (restricted) restricted::audit(whyEnded(*this, code, outcome));
            return words.mode == Mode::Print ? (code == 0 ? 1 : 2) : code;
        }
        if (!readable) {
            (void)std::fprintf(stderr, "menu: the hand-off is not one the shell writes; nothing ran\n");
            return 2;
        }
        if (words.mode == Mode::Print) {
            std::printf("%s\n", h.command.c_str());
            return 0;
        }
        if (!carryOut(*this, h, session.idleLimitSeconds)) {
            if (restricted) restricted::audit("idle logout at the pause");
            return 0;
        }
        // The menu comes back where it was: the item, its view, its file.
        args = words.args;
        if (!h.place.empty()) args.push_back("-G" + h.place);
    }
}

int RunLoop::handOffOnly(const MenuWords& words, terminalpc::TerminalSession& session) {
    char cwd[4096];
    std::string handOffPath = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + HandOffName;
    terminalpc::TerminalOutcome outcome;
    int code = terminalpc::runOnTerminal(menuMain, words.args, session, &outcome);
    std::string bytes = virtualpc::hostFileBytes(handOffPath);
    if (code == 0 && outcome.ended && !bytes.empty()) {
        handoff::HandOff h;
        bool readable = handoff::readHandOff(bytes, &h) && !h.leaves;
        std::printf("menu: wrote %s for \"%s\" (on DOS, MENU.BAT runs it)\n", handOffPath.c_str(),
                    readable ? h.command.c_str() : "?");
    }
    return code;
}

void RunLoop::finish() {
    scratch.remove();
    terminal.restore();
}

}   // namespace linuxhost
