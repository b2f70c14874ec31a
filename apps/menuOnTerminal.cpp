// menu on a Unix terminal: the shell in the virtual PC, and what MENU.BAT
// and COMMAND.COM do on DOS: after a hand-off the item's command runs with
// /bin/sh in its directory, and the menu comes back.
#include "linux/handOff.h"
#include "apps/linuxWords.h"
#include "apps/restrictedMode.h"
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
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/prctl.h>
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
    "  --restricted  the restricted session of /etc/menushell/restricted.conf\n"
    "              (also a login shell's where that file exists): see\n"
    "              man menu-restricted\n"
    "  --hash-password  print the hash of a password typed twice\n"
    "Options (also from CMENU): -B -C colours, -S no seconds, -In blank after n\n"
    "idle minutes, -E Esc does nothing, -R no notice, -N no mouse, -V version,\n"
    "-Mtn -Frn -Lan -Ren -Den -Tin -Lon -Bkn colours (0-15).\n"
    "The menu file: MENU.DAT in the current directory, else the installed sample\n"
    "(../share/menushell/linux beside the program); any path may be named.\n"
    "Manual: man menu, man menufile.\n";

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
// A restricted session: a hangup while the menu shows is met by the
// terminal's end of input, and what the items left is ended with the menu.
bool restrictedSession = false;
volatile sig_atomic_t hungUp = 0;
// What the session's limits need while the menu runs.
struct RestrictedRun {
    restricted::Settings settings;
    std::string menuDirectory;
    virtualpc::HostRestrictions limits;
};
RestrictedRun run;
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
    if (restrictedSession && sig == SIGHUP) {
        hungUp = 1;
        return;
    }
    removeScratch();
    if (restrictedSession) restricted::endDescendants();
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
    // Restricted: SIGTERM after half the grace, and all the items left ended.
    if (restrictedSession) restricted::signalDescendants(sig == SIGHUP ? SIGHUP : SIGTERM);
    for (int i = 0; i < (restrictedSession ? 50 : 100) && waitpid(child, &status, WNOHANG) == 0; i++) {
        if (restrictedSession && i == 25) {
            kill(-child, SIGTERM);
            restricted::signalDescendants(SIGTERM);
        }
        usleep(20000);
    }
    kill(-child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    itemGroup = 0;
    if (restrictedSession) {
        restricted::endDescendants(false);
        restricted::audit(sig == SIGHUP ? "hangup while an item ran" : "ended by signal " + std::to_string(sig));
    }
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
    // The shell holds a name of FileNameRoom characters (a path as long
    // as Linux's): a longer one would be cut, and the cut name opened.
    for (size_t i = 1; i < args.size(); i++)
        if (const std::string& word = args[i]; word.size() > FileNameRoom) {
            std::fprintf(stderr, "menu: cannot open %s: the path is longer than the %d characters menu holds\n",
                         printable(linuxapp::hostPathOf(word)).c_str(), (int)FileNameRoom - 2);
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
void carryOut(const handoff::HandOff& h) {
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
    if (restrictedSession) restricted::audit("run \"" + h.command + "\" in " + (directory.empty() ? "~" : directory));
    time_t started = time(nullptr);
    int status = runCommand(directory, h.command);
    std::string ending = endingOf(status);
    if (restrictedSession)
        restricted::audit("end \"" + h.command + "\": " + (ending.empty() ? "[exit 0]" : ending) + " after " +
                          std::to_string((long)(time(nullptr) - started)) + " s");
    if (!ending.empty()) std::fprintf(stderr, "%s\n", ending.c_str());
    if (h.pause || !ending.empty()) {
        dropTypedAhead();
        waitForEnter();
    }
}

// Why a restricted session's menu ended, for the record.
std::string whyEnded(int code, const terminalpc::TerminalOutcome& outcome) {
    if (outcome.idleTooLong) return "idle logout";
    if (outcome.terminalLost || hungUp) return "hangup";
    if (code == 0 && outcome.ended) return "left the menu";
    return "the menu ended with status " + std::to_string(code);
}

// The run's scratch directory, in $TMPDIR (else /tmp), for the hand-off:
// a menu then runs from any directory, a read-only one too. It is made when
// the shell first names the hand-off, not before the first screen; the
// path of the hand-off in it, or empty (scratchProblem then says why).
std::string scratchProblem;

std::string handOffPlace() {
    if (handOffFile[0]) return handOffFile;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/menu.XXXXXX";
    if (pattern.size() + sizeof "/runit.bat" > sizeof scratchDirectory) {
        scratchProblem = "no scratch directory in " + pattern + ": the path is too long";
        return "";
    }
    std::strcpy(scratchDirectory, pattern.c_str());
    if (!mkdtemp(scratchDirectory)) {
        scratchProblem = "no scratch directory in " + pattern + ": " + std::strerror(errno);
        scratchDirectory[0] = 0;
        return "";
    }
    std::snprintf(handOffFile, sizeof handOffFile, "%s/runit.bat", scratchDirectory);
    if (restrictedSession) run.limits.writableFile = handOffFile;
    return handOffFile;
}

// The menu again and again until it is left: what MENU.BAT does. In print
// mode once, the choice on standard output.
int runMenuCycle(const MenuWords& words, terminalpc::TerminalSession& session) {
    std::vector<std::string> args = words.args;
    session.filesMadeWhenNamed.push_back({"runit.bat", handOffPlace});
    for (;;) {
        if (handOffFile[0]) unlink(handOffFile);
        restoreFoundTerminal();
        dropTypedAhead();
        terminalpc::TerminalOutcome outcome;
        int code = terminalpc::runOnTerminal(menuMain, args, session, &outcome);
        if (!scratchProblem.empty()) std::fprintf(stderr, "menu: %s\n", scratchProblem.c_str());
        std::string bytes = handOffFile[0] ? virtualpc::hostFileBytes(handOffFile) : "";
        // An item that leaves (DOS, EXIT) writes no command, at most its
        // directory: the menu ends as with Esc.
        handoff::HandOff h;
        bool readable = handoff::readHandOff(bytes, &h);
        bool handedOver = code == 0 && outcome.ended && !(readable && h.leaves);
        if (code != 0 || !handedOver) {
            if (restrictedSession) restricted::audit(whyEnded(code, outcome));
            return words.mode == Mode::Print ? (code == 0 ? 1 : 2) : code;
        }
        if (!readable) {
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
        handoff::HandOff h;
        bool readable = handoff::readHandOff(bytes, &h) && !h.leaves;
        std::printf("menu: wrote %s for \"%s\" (on DOS, MENU.BAT runs it)\n", handOffPath.c_str(),
                    readable ? h.command.c_str() : "?");
    }
    return code;
}

// ---- The restricted session ------------------------------------------------

// Whether this run is a restricted session: asked for with --restricted
// (an ssh ForceCommand), started from an item of one, or a login shell
// (argv[0] from "-", or sshd's "-c WORDS") where the system file exists.
// Started by sshd with a client's command: menu -c WORDS.
bool startedWithClientCommand(int argc, char** argv) {
    return argc >= 2 && std::strcmp(argv[1], "-c") == 0;
}

// Started as a login shell: by login or su - (argv[0] from "-"), or by sshd.
bool startedAsLoginShell(int argc, char** argv) {
    return argv[0][0] == '-' || startedWithClientCommand(argc, argv);
}

bool restrictedSessionWanted(int argc, char** argv) {
    if (std::getenv(linuxapp::RestrictedSessionMark)) return true;
    struct stat st;
    if (startedAsLoginShell(argc, argv)) return lstat(restricted::SystemFile, &st) == 0;
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--restricted") == 0) return true;
    return false;
}

// A refusal: said on the terminal, recorded, and the end.
int refuseSession(const std::string& why) {
    std::fprintf(stderr, "menu: restricted: %s\n", printable(why).c_str());
    restricted::audit("refused: " + why);
    return 1;
}

// A menu file the program opens: only beside the main menu, only one the
// mode trusts, and only one whose passwords it allows; -1 with *why.
int openMenuTrusted(const std::string& path, std::string* whyNot) {
    std::string& why = *whyNot;
    int fd = -1;
    if (linuxapp::directoryOf(path) != run.menuDirectory)
        why = path + " is not beside " + run.settings.menu;
    else
        fd = restricted::openTrusted(path, &why);
    if (fd >= 0) {
        std::string bytes;
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, (size_t)n);
        int line = restricted::firstRefusedPassword(bytes, run.settings, &why);
        if (line == 0 && lseek(fd, 0, SEEK_SET) == 0) return fd;
        if (line > 0) why = path + " line " + std::to_string(line) + ": " + why;
        close(fd);
    }
    return -1;
}

// The same for the program's opens, where a refusal is recorded.
int openMenuForProgram(const std::string& path) {
    std::string why;
    int fd = openMenuTrusted(path, &why);
    if (fd < 0) restricted::audit("refused: " + why);
    return fd;
}

// The passwords of a restricted menu: @NAME from the system file's hashes,
// a plain one (where allowed) as the shell compares it; a wrong word is
// recorded and costs a second.
i16 checkRestrictedPassword(const char* field, const char* typed) {
    enum { KeptLength = 32, PlainLength = 8 };
    bool named = field[0] == '@';
    if (!typed) return named ? KeptLength : PlainLength;
    bool right = false;
    if (named) {
        for (auto& p : run.settings.passwords)
            if (p.first == field + 1) right = restricted::wordMatchesHash(typed, p.second);
    } else {
        right = strcasecmp(field, typed) == 0;
    }
    if (!right) {
        restricted::audit(std::string("wrong password for ") + (named ? field : "a plain password"));
        sleep(1);
    }
    return right ? 1 : 0;
}

// The environment of the session itself: the items' one, built from
// nothing; the menu's own run (terminfo, the locale) uses it as well.
void replaceEnvironment() {
    std::vector<std::string> found;
    for (char** e = environ; *e; e++) found.push_back(*e);
    std::vector<std::string> built = restricted::itemEnvironment(run.settings, found);
    clearenv();
    for (const std::string& e : built) {
        size_t equals = e.find('=');
        setenv(e.substr(0, equals).c_str(), e.substr(equals + 1).c_str(), 1);
    }
}

int runRestricted(int argc, char** argv) {
    restrictedSession = true;
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The words of a login are the client's and only recorded; those of
    // --restricted or of an item are the administrator's.
    bool login = startedAsLoginShell(argc, argv);
    std::string words;
    for (int i = startedWithClientCommand(argc, argv) ? 2 : 1; i < argc; i++)
        if (login || std::strcmp(argv[i], "--restricted") != 0)
            words += (words.empty() ? "" : " ") + std::string(argv[i]);
    if (!words.empty()) restricted::audit((login ? "refused the client command: " : "ignored the words: ") + words);
    for (int i = 1; i < argc && !login; i++)
        if (std::strcmp(argv[i], "--hand-off") == 0 || std::strcmp(argv[i], "--print") == 0)
            return refuseSession(std::string(argv[i]) + " is not offered in a restricted session");
    std::string text, why;
    if (!restricted::readTrusted(restricted::SystemFile, &text, &why)) return refuseSession(why);
    if (!restricted::readSettings(text, &run.settings, &why)) return refuseSession(why);
    run.menuDirectory = linuxapp::directoryOf(run.settings.menu);
    int fd = openMenuTrusted(run.settings.menu, &why);
    if (fd < 0) return refuseSession(why);
    close(fd);
    replaceEnvironment();
    const char* home = std::getenv("HOME");
    if (!home || chdir(home) != 0) chdir("/");
    restricted::audit("start with " + run.settings.menu);

    MenuWords sessionWords;
    sessionWords.args = {"C:" + run.menuDirectory + "/menu", "C:" + run.settings.menu};
    terminalpc::TerminalSession session;
    session.name = "menu";
    session.spareTopRows = 1;   // the shell draws nothing on row 0; no CMENU
    session.hostDirectory = run.menuDirectory;
    session.idleLimitSeconds = run.settings.idleLogoutMinutes * 60;
    noteFoundTerminal();
    installEndingHandlers();
    run.limits.openForReading = openMenuForProgram;
    run.limits.checkPassword = checkRestrictedPassword;
    run.limits.leavingAllowed = run.settings.leave;
    session.restrictions = &run.limits;
    int code = runMenuCycle(sessionWords, session);
    restricted::endDescendants();
    removeScratch();
    restoreFoundTerminal();
    return code;
}

// menu --hash-password: a word typed twice without echo, its hash printed.
int printPasswordHash() {
    int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    termios modes;
    if (tty < 0 || tcgetattr(tty, &modes) != 0) {
        std::fprintf(stderr, "menu: --hash-password needs a terminal\n");
        return 2;
    }
    auto ask = [&](const char* prompt) {
        termios quiet = modes;
        quiet.c_lflag &= (tcflag_t)~ECHO;
        tcsetattr(tty, TCSAFLUSH, &quiet);
        ssize_t ignored = write(tty, prompt, std::strlen(prompt));
        std::string word;
        char c;
        while (read(tty, &c, 1) == 1 && c != '\n' && c != '\r') word += c;
        tcsetattr(tty, TCSAFLUSH, &modes);
        ignored = write(tty, "\n", 1);
        (void)ignored;
        return word;
    };
    std::string first = ask("Password: "), second = ask("Again: ");
    close(tty);
    if (first != second) {
        std::fprintf(stderr, "menu: the two words differ; nothing printed\n");
        return 1;
    }
    if (first.empty()) {
        std::fprintf(stderr, "menu: an empty password is none; nothing printed\n");
        return 1;
    }
    std::string hash = restricted::hashOf(first);
    if (hash.empty()) {
        std::fprintf(stderr, "menu: no hash could be made\n");
        return 2;
    }
    std::printf("%s\n", hash.c_str());
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--hash-password") == 0) return printPasswordHash();
    if (restrictedSessionWanted(argc, argv)) return runRestricted(argc, argv);
    MenuWords words = readMenuWords(argc, argv);
    if (words.exitNow >= 0) return words.exitNow;
    terminalpc::TerminalSession session;
    session.withMouse = words.withMouse;
    session.name = "menu";
    session.environmentPassed = {"CMENU"};
    session.spareTopRows = 1;   // the shell draws nothing on row 0
    if (words.mode == Mode::HandOffOnly) return handOffOnly(words, session);
    if (!menuFileOpens(words.args)) return words.mode == Mode::Print ? 2 : 1;
    noteFoundTerminal();
    installEndingHandlers();
    int code = runMenuCycle(words, session);
    removeScratch();
    restoreFoundTerminal();
    return code;
}
