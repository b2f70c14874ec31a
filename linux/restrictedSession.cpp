#include "linux/restrictedSession.h"
#include "linux/audit.h"
#include "linux/commandLine.h"
#include "linux/commandWords.h"
#include "linux/descendants.h"
#include "linux/itemEnvironment.h"
#include "linux/itemSandbox.h"
#include "linux/passwordHashes.h"
#include "linux/restrictedSettings.h"
#include "linux/runLoop.h"
#include "linux/trustedFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace restricted {
namespace {

// What the session's limits need while the menu runs.
struct RestrictedRun {
    Settings settings;
    std::string menuDirectory;
    virtualpc::HostRestrictions limits;
    linuxhost::RunLoop* loop = nullptr;
    int wrongWords = 0;
    int landlockAbi = 0;   // 0: the kernel has none, and noLandlock says why
    std::string noLandlock, terminal;
};

// Started by sshd with a client's command: menu -c WORDS.
bool startedWithClientCommand(int argc, char** argv) {
    return argc >= 2 && std::strcmp(argv[1], "-c") == 0;
}

// Started as a login shell: by login or su - (argv[0] from "-"), or by sshd.
bool startedAsLoginShell(int argc, char** argv) {
    return argv[0][0] == '-' || startedWithClientCommand(argc, argv);
}

// A refusal: said on the terminal, recorded, and the end.
int refuseSession(const std::string& why) {
    (void)std::fprintf(stderr, "menu: restricted: %s\n", linuxhost::printable(why).c_str());
    audit("refused: " + why);
    return 1;
}

// A menu file the program opens: only beside the main menu, only one the
// mode trusts, and only one whose passwords it allows; -1 with *why.
int openMenuTrusted(const RestrictedRun& run, const std::string& path, std::string* whyNot) {
    std::string& why = *whyNot;
    int fd = -1;
    if (linuxhost::directoryOf(path) != run.menuDirectory)
        why = path + " is not beside " + run.settings.menu;
    else
        fd = openTrusted(path, &why);
    if (fd >= 0) {
        std::string bytes;
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, (size_t)n);
        int line = firstRefusedPassword(bytes, run.settings, &why);
        if (line == 0) line = firstRefusedCommand(bytes, run.settings, &why);
        if (line == 0 && lseek(fd, 0, SEEK_SET) == 0) return fd;
        if (line > 0) why = path + " line " + std::to_string(line) + ": " + why;
        close(fd);
    }
    return -1;
}

// The same for the program's opens, where a refusal is recorded.
int openMenuForProgram(const RestrictedRun& run, const std::string& path) {
    std::string why;
    int fd = openMenuTrusted(run, path, &why);
    if (fd < 0) audit("refused: " + why);
    return fd;
}

// The passwords of a restricted menu: @NAME from the system file's hashes,
// a plain one (where allowed) as the shell compares it; a wrong word is
// recorded and costs a second.
i16 checkRestrictedPassword(RestrictedRun& run, const char* field, const char* typed) {
    enum { KeptLength = PasswordRoom, PlainLength = 8, WrongWordsAllowed = 3 };
    bool named = field[0] == '@';
    if (!typed) return named ? KeptLength : PlainLength;
    bool right = false;
    if (named) {
        for (auto& p : run.settings.passwords)
            if (p.first == field + 1) right = wordMatchesHash(typed, p.second);
    } else {
        right = strcasecmp(field, typed) == 0;
    }
    if (!right) {
        audit(std::string("wrong password for ") + (named ? field : "a plain password"));
        // A deadline, not a sleep: a signal (a resize) does not shorten it.
        struct timespec until;
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += 1;
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
        if (++run.wrongWords >= WrongWordsAllowed) {
            audit("three wrong passwords: the session ends");
            endDescendants();
            run.loop->finish();
            run.loop->terminal.clear();
            (void)std::fprintf(stderr, "menu: restricted: three wrong passwords; the session ends\n");
            std::exit(1);
        }
    }
    return right ? 1 : 0;
}

// The environment of the session itself: the items' one, built from
// nothing; the menu's own run (terminfo, the locale) uses it as well.
void replaceEnvironment(const Settings& settings) {
    std::vector<std::string> found;
    for (char** e = environ; *e; e++) found.push_back(*e);
    std::vector<std::string> built = itemEnvironment(settings, found);
    clearenv();
    for (const std::string& e : built) {
        size_t equals = e.find('=');
        setenv(e.substr(0, equals).c_str(), e.substr(equals + 1).c_str(), 1);
    }
}

// An item's launch: its words by sh's rules, run directly, or with /bin/sh
// where the system file allows a shell; confined by the sandbox's rules
// unless sandbox = off; none where the kernel offers no Landlock.
bool prepareRestrictedItem(const RestrictedRun& run, const std::string& command, linuxhost::ItemLaunch* launch,
                           std::string* why) {
    const Settings& settings = run.settings;
    std::vector<std::string> words;
    bool direct = commandWords(command, &words, why);
    if (!direct && !settings.shell) return *why += " (shell = allow in the system file runs it with /bin/sh)", false;
    SandboxPlan plan;
    if (!planSandbox(settings, direct ? words[0] : "/bin/sh", run.terminal, machineFacts(), &plan, why)) return false;
    if (direct) {
        launch->program = plan.program;
        launch->words = words;
    }
    if (!settings.sandbox) return true;
    if (run.landlockAbi == 0)
        return *why = "no sandbox: " + run.noLandlock + " (sandbox = off runs items unconfined)", false;
    audit("sandbox for \"" + command + "\": " + describedPlan(plan, run.landlockAbi));
    int abi = run.landlockAbi;
    launch->confine = [plan, abi](std::string* whyNot) { return confineItem(plan, abi, whyNot); };
    return true;
}

}   // namespace

bool calledRestricted(const char* argv0) {
    const char* name = std::strrchr(argv0, '/');
    name = name ? name + 1 : argv0;
    if (name[0] == '-') name++;
    return std::strcmp(name, RestrictedName) == 0;
}

bool restrictedSessionWanted(int argc, char** argv) {
    if (calledRestricted(argv[0]) || std::getenv(RestrictedSessionMark)) return true;
    struct stat st;
    if (startedAsLoginShell(argc, argv)) return lstat(SystemFile, &st) == 0;
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--restricted") == 0) return true;
    return false;
}

int runRestrictedSession(int argc, char** argv) {
    linuxhost::RunLoop loop;
    loop.restricted = true;
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The words of a login are the client's and only recorded; those of
    // --restricted or of an item are the administrator's.
    bool login = startedAsLoginShell(argc, argv);
    std::string words;
    for (int i = startedWithClientCommand(argc, argv) ? 2 : 1; i < argc; i++)
        if (login || std::strcmp(argv[i], "--restricted") != 0)
            words += (words.empty() ? "" : " ") + std::string(argv[i]);
    if (!words.empty()) audit((login ? "refused the client command: " : "ignored the words: ") + words);
    // A ForceCommand's client command: sshd keeps it here, and the menu
    // ignores it.
    if (const char* client = std::getenv("SSH_ORIGINAL_COMMAND"))
        audit(std::string("refused the client command (SSH_ORIGINAL_COMMAND): ") + client);
    // Where the session comes from, for its start line.
    std::string from;
    for (int on : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (isatty(on) && ttyname(on)) {
            from = std::string(" on ") + ttyname(on);
            break;
        }
    if (const char* connection = std::getenv("SSH_CONNECTION")) from += std::string(" from ") + connection;
    for (int i = 1; i < argc && !login; i++)
        if (std::strcmp(argv[i], "--hand-off") == 0 || std::strcmp(argv[i], "--print") == 0)
            return refuseSession(std::string(argv[i]) + " is not offered in a restricted session");
    RestrictedRun run;
    run.loop = &loop;
    std::string text, why;
    if (!readTrusted(SystemFile, &text, &why)) return refuseSession(why);
    if (!readSettings(text, &run.settings, &why)) return refuseSession(why);
    run.menuDirectory = linuxhost::directoryOf(run.settings.menu);
    int fd = openMenuTrusted(run, run.settings.menu, &why);
    if (fd < 0) return refuseSession(why);
    close(fd);
    replaceEnvironment(run.settings);
    const char* home = std::getenv("HOME");
    if ((!home || chdir(home) != 0) && chdir("/") != 0) return refuseSession("/ cannot be entered");
    audit("start with " + run.settings.menu + from);
    if (!run.settings.sandbox) {
        audit("sandbox off: items run unconfined");
    } else if ((run.landlockAbi = landlockAbi(&run.noLandlock)) > 0) {
        audit("sandbox: Landlock ABI " + std::to_string(run.landlockAbi));
    } else {
        audit("sandbox refused: " + run.noLandlock + "; no item runs");
    }

    linuxhost::MenuWords sessionWords;
    sessionWords.args = {"C:" + run.menuDirectory + "/menu", "C:" + run.settings.menu};
    terminalpc::TerminalSession session;
    session.name = "menu";
    session.spareTopRows = 1;   // the shell draws nothing on row 0; no CMENU
    session.hostDirectory = run.menuDirectory;
    session.idleLimitSeconds = run.settings.idleLogoutMinutes * 60;
    loop.start();
    // The terminal's own name, which an item may open again to write it.
    for (int on : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, loop.terminal.valid() ? loop.terminal.fd() : -1}) {
        const char* name = on >= 0 && isatty(on) ? ttyname(on) : nullptr;
        if (name && std::strcmp(name, "/dev/tty") != 0) {
            run.terminal = name;
            break;
        }
    }
    loop.prepareItem = [&run](const std::string& command, linuxhost::ItemLaunch* launch, std::string* whyNot) {
        return prepareRestrictedItem(run, command, launch, whyNot);
    };
    run.limits.openForReading = [&run](const std::string& path) { return openMenuForProgram(run, path); };
    run.limits.checkPassword = [&run](const char* field, const char* typed) {
        return checkRestrictedPassword(run, field, typed);
    };
    run.limits.leavingAllowed = run.settings.leave;
    loop.limits = &run.limits;
    session.restrictions = &run.limits;
    int code = loop.runMenuCycle(sessionWords, session);
    endDescendants();
    loop.finish();
    return code;
}

}   // namespace restricted
