// menu on a Unix terminal: the shell in the virtual PC, and what MENU.BAT
// and COMMAND.COM do on DOS: after a hand-off the item's command runs with
// /bin/sh in its directory, and the menu comes back.
#include "apps/linuxWords.h"
#include "pc/terminal/terminalMachine.h"
#include "pc/virtual/hostFile.h"
#include "shell/shell.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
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
    "(" MENU_DATA_DIR
    "); any path may be named.\n"
    "Manual: man menu, man menufile.\n";

// The hand-off the shell writes, read as exactly that form: an optional
// change of directory (and of drive), the command, an optional pause, the
// way back and MENU.BAT. Nothing else is a hand-off.
struct HandOff {
    std::string directory;   // empty: the start directory
    std::string drive;       // a drive line before the command, if any
    std::string command;
    bool pause = false;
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

bool readHandOff(const std::string& bytes, HandOff* h) {
    std::vector<std::string> lines = linesOf(bytes);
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

// Runs COMMAND with /bin/sh -c in DIRECTORY (from the start directory),
// with the terminal as the menu found it and the signals at their defaults.
void runCommand(const std::string& directory, const std::string& command) {
    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    pid_t child = fork();
    if (child == 0) {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        if (!directory.empty() && chdir(directory.c_str()) != 0) {
            std::fprintf(stderr, "menu: cannot change to %s: %s\n", directory.c_str(), std::strerror(errno));
            _exit(127);
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
        _exit(127);
    }
    if (child > 0) {
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
}

void waitForEnter() {
    int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    int in = tty >= 0 ? tty : STDIN_FILENO, out = tty >= 0 ? tty : STDERR_FILENO;
    const char prompt[] = "Press Enter to return to the menu";
    ssize_t ignored = write(out, prompt, sizeof prompt - 1);
    char c = 0;
    while (read(in, &c, 1) == 1 && c != '\n') {}
    ignored = write(out, "\n", 1);
    (void)ignored;
    if (tty >= 0) close(tty);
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

// Runs the item of a hand-off as COMMAND.COM would, with its pause.
void carryOut(const HandOff& h) {
    if (!h.drive.empty() || (h.directory.size() >= 2 && h.directory[1] == ':')) {
        std::fprintf(stderr,
                     "menu: \"%s\" is to run on drive %c:, which Linux does not have; give its directory as a path\n",
                     h.command.c_str(), (h.drive.empty() ? h.directory : h.drive)[0]);
        waitForEnter();
        return;
    }
    runCommand(h.directory, h.command);
    if (h.pause) waitForEnter();
}

// The menu again and again until it is left: what MENU.BAT does. In print
// mode once, the choice on standard output.
int runMenuCycle(const MenuWords& words, terminalpc::TerminalSession& session, const std::string& handOffPath) {
    for (;;) {
        unlink(handOffPath.c_str());
        terminalpc::TerminalOutcome outcome;
        int code = terminalpc::runOnTerminal(menuMain, words.args, session, &outcome);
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

int main(int argc, char** argv) {
    MenuWords words = readMenuWords(argc, argv);
    if (words.exitNow >= 0) return words.exitNow;
    terminalpc::TerminalSession session;
    session.withMouse = words.withMouse;
    session.name = "menu";
    if (words.mode == Mode::HandOffOnly) return handOffOnly(words, session);
    // The hand-off goes to a directory of this run's own, so that a menu
    // runs from any directory, a read-only one too.
    char scratch[] = "/tmp/menu.XXXXXX";
    if (!mkdtemp(scratch)) {
        std::fprintf(stderr, "menu: no scratch directory in /tmp: %s\n", std::strerror(errno));
        return 2;
    }
    std::string handOffPath = std::string(scratch) + "/runit.bat";
    session.mappedFiles.push_back({"runit.bat", handOffPath});
    int code = runMenuCycle(words, session, handOffPath);
    unlink(handOffPath.c_str());
    rmdir(scratch);
    return code;
}
