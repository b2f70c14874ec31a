// menu on a Unix terminal: the shell in the virtual PC, and what MENU.BAT
// and COMMAND.COM do on DOS: after a hand-off the item's command runs with
// /bin/sh in its directory, and the menu comes back.
#include "apps/linuxWords.h"
#include "pc/terminal/terminalMachine.h"
#include "pc/terminal/terminalWriter.h"
#include "pc/virtual/hostFile.h"
#include "shell/shell.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char Usage[] =
    "usage: menu [--print | --hand-off] [options] [menu file]\n"
    "The menu shell on a terminal: the arrows, Tab, Space, an item's first letter\n"
    "or the mouse choose; Enter runs the item; Esc (or EXIT) leaves.\n"
    "  (default)   the item's command runs with /bin/sh in the item's directory,\n"
    "              then the menu comes back; exit 0 when left\n"
    "  --print     print the chosen item's command on standard output and end:\n"
    "              0 chosen, 1 Esc or EXIT, 2 an error; the menu is drawn on the\n"
    "              terminal, so  choice=$(menu --print)  works\n"
    "  --hand-off  write runit.bat in the current directory, as on DOS, and end\n"
    "Options (also from CMENU): -B -C colours, -S no seconds, -In blank after n\n"
    "idle minutes, -E Esc does nothing, -R no notice, -N no mouse, -V version,\n"
    "-Mtn -Frn -Lan -Ren -Den -Tin -Lon -Bkn colours (0-15).\n"
    "The menu file: MENU.DAT in the current directory, else the installed sample\n"
    "(../share/menushell/linux beside the program); any path may be named.\n"
    "Manual: man menu, man menufile.\n";

// The hand-off the shell writes, read as exactly that form: an optional
// change of directory (and of drive), the command, an optional pause, the
// way back and MENU.BAT. Nothing else is a hand-off.
struct HandOff {
    std::string directory;   // empty: the start directory
    std::string drive;       // a drive line before the command, if any
    std::string command;
    bool pause = false;
    std::string place;   // where the menu was: the shell's -G word without -G
};

std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

bool isDriveLine(const std::string& line) {
    return line.size() == 2 && line[1] == ':';
}

const char PlaceLine[] = "REM PLACE ";

bool readHandOff(const std::string& bytes, HandOff* h) {
    std::vector<std::string> lines = linesOf(bytes);
    if (!lines.empty() && lines.front().compare(0, sizeof PlaceLine - 1, PlaceLine) == 0) {
        h->place = lines.front().substr(sizeof PlaceLine - 1);
        lines.erase(lines.begin());
    }
    if (lines.empty() || lines.back() != "MENU.BAT") return false;
    lines.pop_back();
    if (!lines.empty() && isDriveLine(lines.back())) lines.pop_back();
    if (lines.empty() || lines.back().compare(0, 3, "CD ") != 0) return false;
    lines.pop_back();
    if (!lines.empty() && lines.back() == "pause") {
        h->pause = true;
        lines.pop_back();
    }
    if (lines.empty()) return false;
    h->command = lines.back();
    lines.pop_back();
    while (!h->command.empty() && h->command.back() == ' ') h->command.pop_back();
    if (!lines.empty() && isDriveLine(lines.back())) {
        h->drive = lines.back();
        lines.pop_back();
    }
    if (!lines.empty() && lines.back().compare(0, 3, "CD ") == 0) {
        h->directory = lines.back().substr(3);
        lines.pop_back();
    }
    return lines.empty() && !h->command.empty();
}

// The terminal as the menu found it: every item gets these modes, every
// pause reads with them, and the user's shell gets them back at the end,
// whatever an item left. The character set and the cursor are put back too.
struct FoundTerminal {
    int fd = -1;
    termios modes{};
    bool valid = false;
};
FoundTerminal found;

// An item's output starts on a clean screen, also where the terminal has
// no alternate screen (GNU screen's default, the Linux console), which
// would leave the menu under it.
std::string clearSequence;

void clearScreen() {
    if (!found.valid || clearSequence.empty()) return;
    ssize_t ignored = write(found.fd, clearSequence.data(), clearSequence.size());
    (void)ignored;
}

void noteFoundTerminal() {
    found.fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
    found.valid = found.fd >= 0 && tcgetattr(found.fd, &found.modes) == 0;
    terminalpc::TerminalCapabilities caps;
    if (terminalpc::loadTerminalCapabilities(nullptr, caps)) clearSequence = caps.clear;
}

void restoreFoundTerminal() {
    if (!found.valid) return;
    tcsetattr(found.fd, TCSADRAIN, &found.modes);
    const char reset[] = "\033(B\017\033[?25h";   // G0 as ASCII, shifted in, the cursor shown
    ssize_t ignored = write(found.fd, reset, sizeof reset - 1);
    (void)ignored;
}

// Keys typed while an item ran are not the menu's: dropped.
void dropTypedAhead() {
    if (found.valid) tcflush(found.fd, TCIFLUSH);
}

// The run's scratch directory, and the item's process group while it runs,
// in plain storage for the signal handlers.
char scratchDirectory[PATH_MAX];
char handOffFile[PATH_MAX];
volatile sig_atomic_t itemGroup = 0;
volatile sig_atomic_t endingSignal = 0;
const int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};

void removeScratch() {
    if (handOffFile[0]) unlink(handOffFile);
    if (scratchDirectory[0]) rmdir(scratchDirectory);
}

// A signal that ends menu: while an item runs, it goes to the item's group
// first (the wait then ends both); otherwise the scratch directory goes and
// the signal does what it would have done. The session on the screen puts
// the terminal back before it comes here.
void onEndingSignal(int sig) {
    if (itemGroup > 0) {
        endingSignal = sig;
        kill(-(pid_t)itemGroup, sig);
        return;
    }
    removeScratch();
    signal(sig, SIG_DFL);
    raise(sig);
}

void installEndingHandlers() {
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : EndingSignals) {
        struct sigaction before {};
        sigaction(sig, nullptr, &before);
        if (before.sa_handler != SIG_IGN) sigaction(sig, &action, nullptr);
    }
    signal(SIGTTOU, SIG_IGN);   // the terminal is taken back from the item's group
}

// The item's group has the terminal while it runs; a stop (Ctrl+Z) is
// answered by going on, since the menu offers no job control.
void giveTerminalTo(pid_t group) {
    if (found.valid) tcsetpgrp(found.fd, group);
}

// After an ending signal: the item's group gets a short grace, then
// SIGKILL; the terminal back; the scratch directory gone; the signal then
// ends menu as it would have.
[[noreturn]] void endWithItem(pid_t child) {
    int sig = endingSignal;
    int status;
    for (int i = 0; i < 100 && waitpid(child, &status, WNOHANG) == 0; i++) usleep(20000);
    kill(-child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    itemGroup = 0;
    giveTerminalTo(getpgrp());
    restoreFoundTerminal();
    removeScratch();
    signal(sig, SIG_DFL);
    raise(sig);
    _exit(128 + sig);
}

// Runs COMMAND with /bin/sh -c in DIRECTORY (already checked), in a process
// group of its own that has the terminal, with the terminal as the menu
// found it and the signals at their defaults; the wait status.
int runCommand(const std::string& directory, const std::string& command) {
    restoreFoundTerminal();
    clearScreen();
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        giveTerminalTo(getpid());
        for (int sig : EndingSignals) signal(sig, SIG_DFL);
        for (int sig : {SIGTTOU, SIGTSTP, SIGTTIN, SIGCHLD, SIGXFSZ, SIGWINCH}) signal(sig, SIG_DFL);
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
        execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
        _exit(127);
    }
    if (child < 0) return -1;
    setpgid(child, child);
    itemGroup = child;
    giveTerminalTo(child);
    int status = 0;
    for (;;) {
        pid_t got = waitpid(child, &status, WUNTRACED);
        if (endingSignal) endWithItem(child);
        if (got < 0 && errno == EINTR) continue;
        if (got == child && WIFSTOPPED(status)) {
            giveTerminalTo(child);
            kill(-child, SIGCONT);
            continue;
        }
        break;
    }
    itemGroup = 0;
    giveTerminalTo(getpgrp());
    restoreFoundTerminal();
    return status;
}

// The pause: Enter returns to the menu. Ctrl+C, Ctrl+\ and Ctrl+Z there
// are keys of the pause, not ways out of the menu; a stray end of input
// (Ctrl+D) returns to the menu too.
void waitForEnter() {
    int in = found.valid ? found.fd : STDIN_FILENO, out = found.valid ? found.fd : STDERR_FILENO;
    const int keySignals[] = {SIGINT, SIGQUIT, SIGTSTP};
    struct sigaction ignore {
    }, before[3];
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int i = 0; i < 3; i++) sigaction(keySignals[i], &ignore, &before[i]);
    const char prompt[] = "Press Enter to return to the menu";
    ssize_t ignored = write(out, prompt, sizeof prompt - 1);
    char c = 0;
    for (;;) {
        ssize_t n = read(in, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || c == '\n' || c == '\r') break;
    }
    ignored = write(out, "\n", 1);
    (void)ignored;
    for (int i = 0; i < 3; i++) sigaction(keySignals[i], &before[i], nullptr);
}

// How an item ended, where it did not succeed: "[exit 3]", "[killed by
// signal 9]"; empty for a success.
std::string endingOf(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return "[exit " + std::to_string(WEXITSTATUS(status)) + "]";
    if (WIFSIGNALED(status)) return "[killed by signal " + std::to_string(WTERMSIG(status)) + "]";
    return "";
}

// The item's directory as a shell reads it: ~ and ~/... from $HOME (left
// as written without one, and then said not to be there).
std::string expandedDirectory(const std::string& directory) {
    if (directory != "~" && directory.compare(0, 2, "~/") != 0) return directory;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return directory;
    return std::string(home) + directory.substr(1);
}

enum class Mode { RunItems, Print, HandOffOnly };

}   // namespace

struct MenuWords {
    Mode mode = Mode::RunItems;
    bool withMouse = true;
    std::vector<std::string> args;
    int exitNow = -1;   // help or the version printed: the exit code
};

MenuWords readMenuWords(int argc, char** argv) {
    MenuWords words;
    // "beside the program" is, on Linux, the installed sample menus.
    words.args.push_back("C:" + linuxapp::dataDirectory() + "/menu");
    for (int i = 1; i < argc; i++) {
        std::string word = argv[i];
        if (linuxapp::isHelpWord(word)) {
            std::fputs(Usage, stdout);
            words.exitNow = 0;
            return words;
        }
        if (word == "-V" || word == "-v" || word == "/V" || word == "/v") {
            std::printf("menu %s\n", versionText);
            words.exitNow = 0;
            return words;
        }
        if (word == "--print") {
            words.mode = Mode::Print;
            continue;
        }
        if (word == "--hand-off") {
            words.mode = Mode::HandOffOnly;
            continue;
        }
        if (word == "-N" || word == "-n" || word == "/N" || word == "/n") words.withMouse = false;
        words.args.push_back(linuxapp::asProgramWord(word));
    }
    return words;
}

// A name as it may be printed: no control byte reaches the terminal.
std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if ((unsigned char)c < 32 || c == 127) c = '?';
    return out;
}

// Whether PATH is there as the terminal machine finds names: as written, or
// its last step in another case.
bool foundAsTheMachineFindsIt(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return true;
    size_t slash = path.rfind('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = opendir(linuxapp::directoryOf(path).c_str());
    if (!dir) return false;
    bool found = false;
    while (dirent* e = readdir(dir))
        if (strcasecmp(e->d_name, last.c_str()) == 0) found = true;
    closedir(dir);
    return found;
}

// The menu file the words name, by the shell's rule (the last word that is
// not an option; CMENU's words before the command line's), as a host path;
// empty for the default.
std::string menuFileNamed(const std::vector<std::string>& args) {
    std::vector<std::string> all;
    if (const char* cmenu = std::getenv("CMENU")) {
        std::string word;
        for (const char* p = cmenu;; p++) {
            if (*p == ' ' || *p == 0) {
                if (!word.empty()) all.push_back(word);
                word.clear();
                if (*p == 0) break;
            } else {
                word += *p;
            }
        }
    }
    all.insert(all.end(), args.begin() + 1, args.end());
    std::string name;
    for (auto& w : all)
        if (!w.empty() && w[0] != '-' && w[0] != '/') name = w;
    return linuxapp::hostPathOf(name);
}

// A menu file that will not open is said as a Linux program says it, with
// where it was looked for, before the menu starts; false then.
bool menuFileOpens(const std::vector<std::string>& args) {
    // The shell holds a name of MaxFileName characters: a longer one would
    // be cut, and the cut name opened.
    for (size_t i = 1; i < args.size(); i++)
        if (const std::string& word = args[i]; word.size() > MaxFileName) {
            std::fprintf(stderr, "menu: cannot open %s: the path is longer than the %d characters menu holds\n",
                         printable(linuxapp::hostPathOf(word)).c_str(), (int)MaxFileName);
            return false;
        }
    std::string name = menuFileNamed(args);
    bool bare = name.find('/') == std::string::npos;
    std::string shown = printable(name.empty() ? "MENU.DAT" : name);
    if (!name.empty() && !bare) {
        int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        int error = errno;
        if (error == ENOENT && foundAsTheMachineFindsIt(name)) return true;
        std::fprintf(stderr, "menu: cannot open %s: %s\n", shown.c_str(), std::strerror(error));
        return false;
    }
    // A bare name: here, else beside the program (the installed sample).
    std::string file = name.empty() ? "MENU.DAT" : name;
    if (foundAsTheMachineFindsIt(file) || foundAsTheMachineFindsIt(linuxapp::dataDirectory() + "/" + file)) return true;
    char cwd[PATH_MAX];
    std::fprintf(stderr, "menu: cannot open %s: it is neither in %s nor in %s\n", shown.c_str(),
                 printable(getcwd(cwd, sizeof cwd) ? cwd : ".").c_str(), printable(linuxapp::dataDirectory()).c_str());
    return false;
}

// Runs the item of a hand-off as COMMAND.COM would, with its pause; how it
// ended is said before the pause, which then comes also without (P). A
// directory that cannot be entered is said, with the reason, and nothing runs.
void carryOut(const HandOff& h) {
    if (!h.drive.empty() || (h.directory.size() >= 2 && h.directory[1] == ':')) {
        std::fprintf(stderr,
                     "menu: \"%s\" is to run on drive %c:, which Linux does not have; give its directory as a path\n",
                     h.command.c_str(), (h.drive.empty() ? h.directory : h.drive)[0]);
        waitForEnter();
        return;
    }
    std::string directory = expandedDirectory(h.directory);
    if (!directory.empty() && access(directory.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "menu: cannot change to %s: %s\n", directory.c_str(), std::strerror(errno));
        waitForEnter();
        return;
    }
    std::string ending = endingOf(runCommand(directory, h.command));
    if (!ending.empty()) std::fprintf(stderr, "%s\n", ending.c_str());
    if (h.pause || !ending.empty()) {
        dropTypedAhead();
        waitForEnter();
    }
}

// The menu again and again until it is left: what MENU.BAT does. In print
// mode once, the choice on standard output.
int runMenuCycle(const MenuWords& words, terminalpc::TerminalSession& session, const std::string& handOffPath) {
    std::vector<std::string> args = words.args;
    for (;;) {
        unlink(handOffPath.c_str());
        restoreFoundTerminal();
        dropTypedAhead();
        terminalpc::TerminalOutcome outcome;
        int code = terminalpc::runOnTerminal(menuMain, args, session, &outcome);
        std::string bytes = virtualpc::hostFileBytes(handOffPath);
        bool handedOver = code == 0 && outcome.ended && !bytes.empty();
        if (code != 0 || !handedOver) return words.mode == Mode::Print ? (code == 0 ? 1 : 2) : code;
        HandOff h;
        if (!readHandOff(bytes, &h)) {
            std::fprintf(stderr, "menu: the hand-off is not one the shell writes; nothing ran\n");
            return 2;
        }
        if (words.mode == Mode::Print) {
            std::printf("%s\n", h.command.c_str());
            return 0;
        }
        carryOut(h);
        // The menu comes back where it was: the item, its view, its file.
        args = words.args;
        if (!h.place.empty()) args.push_back("-G" + h.place);
    }
}

// The DOS way: runit.bat in the current directory, and the end.
int handOffOnly(const MenuWords& words, terminalpc::TerminalSession& session) {
    char cwd[4096];
    std::string handOffPath = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/runit.bat";
    terminalpc::TerminalOutcome outcome;
    int code = terminalpc::runOnTerminal(menuMain, words.args, session, &outcome);
    std::string bytes = virtualpc::hostFileBytes(handOffPath);
    if (code == 0 && outcome.ended && !bytes.empty()) {
        HandOff h;
        bool readable = readHandOff(bytes, &h);
        std::printf("menu: wrote %s for \"%s\" (on DOS, MENU.BAT runs it)\n", handOffPath.c_str(),
                    readable ? h.command.c_str() : "?");
    }
    return code;
}

// The run's scratch directory, in $TMPDIR (else /tmp), for the hand-off:
// a menu then runs from any directory, a read-only one too.
bool makeScratchDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/menu.XXXXXX";
    if (pattern.size() + sizeof "/runit.bat" > sizeof scratchDirectory) return false;
    std::strcpy(scratchDirectory, pattern.c_str());
    if (!mkdtemp(scratchDirectory)) {
        std::fprintf(stderr, "menu: no scratch directory in %s: %s\n", pattern.c_str(), std::strerror(errno));
        scratchDirectory[0] = 0;
        return false;
    }
    std::snprintf(handOffFile, sizeof handOffFile, "%s/runit.bat", scratchDirectory);
    return true;
}

int main(int argc, char** argv) {
    MenuWords words = readMenuWords(argc, argv);
    if (words.exitNow >= 0) return words.exitNow;
    terminalpc::TerminalSession session;
    session.withMouse = words.withMouse;
    session.name = "menu";
    if (words.mode == Mode::HandOffOnly) return handOffOnly(words, session);
    if (!menuFileOpens(words.args)) return words.mode == Mode::Print ? 2 : 1;
    noteFoundTerminal();
    installEndingHandlers();
    if (!makeScratchDirectory()) return 2;
    session.mappedFiles.push_back({"runit.bat", handOffFile});
    int code = runMenuCycle(words, session, handOffFile);
    removeScratch();
    restoreFoundTerminal();
    return code;
}
