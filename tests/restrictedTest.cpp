// menu as a restricted login, attacked as its user would: a test account
// whose login shell is menu, a system file and root-owned menus, every
// session under su in tmux. As root only, and never on the machine's own
// files: the whole run is a private mount namespace whose /etc, /run, /dev
// and /tmp are copies of its own, so the account, /etc/menushell,
// /etc/shells and the record's /dev/log exist only there, and two runs at
// once do not meet.
#include <gtest/gtest.h>

#include "tests/support/machineHarness.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <crypt.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

using testing_support::commandOutput;

const char EtcDirectory[] = "/etc/menushell";
const char RootMenu[] =
    "RESTRICTED,,,\n"
    "SHOW ENV,The environment,,env(P)\n"
    "NESTED,A nested menu,,(NEST)SUB.DAT\n"
    "LESS,A pager,,less /etc/menushell/MENU.DAT\n"
    "OUT,A menu outside,,(NEST)HOME/EVIL.DAT\n"
    "KESTRIL,The builder,,KESTRIL(P)\n"
    "HAND OFF,The hand-off,,menu --hand-off(P)\n"
    "EXIT,Leave,,DOS\n";
const char RootSubmenu[] = "ROOT SUB,,,\nBACK,Back,,(NEST)MENU.DAT\n";
// The title is what the tests look for: EVIL on the screen would mean that a menu from the user's
// home had been opened.
const char UserMenu[] = "EVIL MENU,,,\nA SHELL,A shell,,sh\n";

bool have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Splits at newlines and drops them. "a\n\nb\n" gives "a", "" and "b": an inner empty line is
// kept, a final newline adds none, and empty text gives an empty list.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A null source of random bytes lets the library draw its own, and cost 0 takes its default, so
// two calls for one word give different hashes. crypt_r returns a pointer into data; the
// conversion to std::string copies the hash before data goes out of scope.
std::string hashOf(const char* word) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt);
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    return crypt_r(word, salt, &data);
}

void writeFile(const std::string& path, const std::string& bytes, mode_t mode) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
    int closed = std::fclose(f);
    ASSERT_EQ(written, bytes.size()) << path;
    ASSERT_EQ(closed, 0) << path;
    chmod(path.c_str(), mode);
}

// The machine the tests change: this process's own mount namespace, with
// no mount shared with the machine's, a tmpfs on /tmp, and copies of /etc,
// /run and /dev (its ptys and shared memory the real ones) bound over the
// real ones. All of it goes with the last process of the run.
const char PrivateCopies[] = "/tmp/.machine";
bool privateMachine = false;
std::string privateMachineProblem;

// The machine's own files the tests would change, as a process outside the
// namespace sees them (through a descriptor of the machine's / opened
// before the namespace was made): their names, sizes, times and sums.
int liveRoot = -1;
const char LiveFiles[] =
    "etc/menushell etc/passwd etc/shadow etc/group etc/gshadow etc/shells etc/subuid dev/log run/sshd";
std::string liveFiles() {
    return commandOutput("cd /proc/self/fd/" + std::to_string(liveRoot) + " && ls -la --time-style=full-iso " +
                         LiveFiles + " 2>&1; md5sum " + LiveFiles + " 2>&1");
}
std::string liveBefore;

class PrivateMachine : public ::testing::Environment {
public:
    void SetUp() override {
        if (geteuid() != 0) return;
        liveRoot = open("/", O_RDONLY | O_DIRECTORY);   // kept open, and handed to the checks' shells
        liveBefore = liveFiles();
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            privateMachineProblem = std::string("no private mount namespace: ") + std::strerror(errno);
            return;
        }
        std::string copies = PrivateCopies;
        std::string out = commandOutput(
            "{ set -e; mount -t tmpfs -o mode=1777 menutests /tmp; mkdir -m 755 " + copies +
            "; for d in etc run; do cp -a /$d " + copies + "/$d; mount --bind " + copies + "/$d /$d; done" +
            "; cp -a -x /dev " + copies + "/dev; rm -f " + copies + "/dev/log" +
            "; for d in pts shm mqueue hugepages; do if mountpoint -q /dev/$d; then mount --rbind /dev/$d " + copies +
            "/dev/$d; fi; done; mount --rbind " + copies + "/dev /dev; echo ready; } 2>&1");
        if (out.find("ready") == std::string::npos) {
            privateMachineProblem = "the private copies were not made: " + out;
            return;
        }
        privateMachine = true;
    }
};

const ::testing::Environment* const privateMachineSetUp = ::testing::AddGlobalTestEnvironment(new PrivateMachine);

class RestrictedLogin : public ::testing::Test {
protected:
    std::string base, user, home, tmux;
    int sessions = 0;
    int logSocket = -1;
    // The record is read as it comes, by a thread of its own: a datagram
    // socket holds few lines, and a sender then waits.
    std::thread reader;
    // Written by the test's thread while the reader thread polls it, hence atomic.
    std::atomic<bool> reading{false};
    // Guards record, which the reader appends to while the test searches it.
    std::mutex recordLock;
    std::vector<std::string> record;

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "the restricted login is tested as root";
        ASSERT_TRUE(privateMachine) << privateMachineProblem;
        for (const char* p : {"tmux", "su", "useradd", "less"})
            if (!have(p)) GTEST_SKIP() << p << " is not installed";
        char pattern[] = "/tmp/menurestricted.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base = pattern;
        chmod(base.c_str(), 0755);
        mkdir((base + "/bin").c_str(), 0755);
        commandOutput("cp '" MENU_TERMINAL_PATH "' '" + base + "/bin/menu' && cp '" KESTRIL_TERMINAL_PATH "' '" + base +
                      "/bin/KESTRIL' && ln -s menu '" + base + "/bin/rmenu'");
        // The name and the number of the account are the run's own: another
        // run's account is never this one.
        user = "menut" + std::to_string(getpid());
        home = base + "/home";
        commandOutput("useradd -m -d " + home + " -u " + std::to_string(100000 + getpid()) + " -s " + base +
                      "/bin/menu " + user + " 2>/dev/null && usermod -p '*' " + user + " && echo '" + base +
                      "/bin/menu' >> /etc/shells");
        writeSetUp("menu = /etc/menushell/MENU.DAT\n");
        for (const char* name : {"MENU.DAT", "EVIL.DAT", "SUB.DAT"}) userFile(name, UserMenu);
        userFile("SUB.DAT", "USER SUB,,,\nA SHELL,A shell,,sh\n");
        openRecord();
    }

    void TearDown() override {
        if (base.empty()) return;
        if (!tmux.empty()) commandOutput(tmux + "kill-server 2>/dev/null");
        // The hangup ends the session by itself, and the menu takes its
        // scratch directory with it; only then is what is left killed.
        auto closed = std::chrono::steady_clock::now();
        while (userProcessesLeft() && std::chrono::steady_clock::now() - closed < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string scratchLeft =
            commandOutput("find /tmp -maxdepth 1 -name 'menu.*' -user " + user + " -newer " + base + "/bin/menu");
        EXPECT_EQ(scratchLeft, "") << "the session's scratch directory outlived it";
        if (!scratchLeft.empty())
            commandOutput("find /tmp -maxdepth 1 -name 'menu.*' -user " + user + " -exec rm -rf {} +");
        reading = false;
        if (reader.joinable()) reader.join();
        commandOutput("pkill -KILL -u " + user + " 2>/dev/null");
        for (int i = 0; i < 100 && userProcessesLeft(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        commandOutput("userdel -f " + user + " 2>/dev/null");
        commandOutput("sed -i '\\#^" + base + "/bin/menu$#d' /etc/shells");
        commandOutput(std::string("rm -rf ") + EtcDirectory);
        if (logSocket >= 0) close(logSocket);
        unlink("/dev/log");
        commandOutput("rm -rf '" + base + "'");
    }

    // The system file, the root menus beside it.
    void writeSetUp(const std::string& systemFile, const std::string& menu = RootMenu) {
        // Starting from nothing keeps a link, owner or mode that an earlier case set from leaking
        // into the next.
        commandOutput(std::string("rm -rf ") + EtcDirectory);
        mkdir(EtcDirectory, 0755);
        chmod(EtcDirectory, 0755);
        std::string withHome = menu;
        // Four characters are replaced, so the slash stays: HOME/EVIL.DAT becomes the home path
        // followed by /EVIL.DAT.
        for (size_t at; (at = withHome.find("HOME/")) != std::string::npos;) withHome.replace(at, 4, home);
        writeFile(std::string(EtcDirectory) + "/restricted.conf", systemFile, 0644);
        writeFile(std::string(EtcDirectory) + "/MENU.DAT", withHome, 0644);
        writeFile(std::string(EtcDirectory) + "/SUB.DAT", RootSubmenu, 0644);
    }

    void userFile(const std::string& name, const std::string& bytes) {
        writeFile(home + "/" + name, bytes, 0644);
        commandOutput("chown " + user + " '" + home + "/" + name + "'");
    }

    // The audit record: a datagram socket at the namespace's own /dev/log.
    void openRecord() {
        logSocket = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, "/dev/log", sizeof address.sun_path - 1);
        unlink("/dev/log");
        ASSERT_EQ(bind(logSocket, (sockaddr*)&address, sizeof address), 0) << std::strerror(errno);
        chmod("/dev/log", 0666);
        reading = true;
        reader = std::thread([this] {
            char buffer[2048];
            while (reading) {
                pollfd p{logSocket, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                ssize_t n = recv(logSocket, buffer, sizeof buffer, 0);
                std::lock_guard<std::mutex> hold(recordLock);
                if (n > 0) record.push_back(std::string(buffer, (size_t)n));
            }
        });
    }

    // Whether a line of the record holds TEXT, waited for a while.
    bool recorded(const std::string& text) {
        // Tries for about five seconds. It searches everything since the last forgetRecord, so a
        // line logged before the call counts as well. The lock is released before each sleep, or
        // the reader could not add the line being waited for.
        for (int i = 0; i < 100; i++) {
            {
                std::lock_guard<std::mutex> hold(recordLock);
                for (auto& line : record)
                    if (line.find(text) != std::string::npos) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Takes recordLock itself, so it must not be called with the lock held: std::mutex is not
    // recursive.
    std::string allRecorded() {
        std::lock_guard<std::mutex> hold(recordLock);
        std::string all;
        for (auto& line : record) all += line + "\n";
        return all;
    }

    void forgetRecord() {
        std::lock_guard<std::mutex> hold(recordLock);
        record.clear();
    }

    // The login, as `su - USER` gives it; SU_WORDS go before the user's
    // name, AFTER after.
    std::string loginCommand(const std::string& environment, const std::string& suWords, const std::string& after) {
        writeFile(base + "/login.sh", environment + " exec su - " + suWords + " " + user + " " + after + "\n", 0755);
        return "sh " + base + "/login.sh";
    }

    void startSession(int columns, int rows, const std::string& environment = "", const std::string& suWords = "",
                      const std::string& after = "") {
        // Its socket goes with base; each session's its own, so that one
        // just killed is never the next one's server.
        tmux = "tmux -S " + base + "/tmux" + std::to_string(++sessions) + " ";
        commandOutput(tmux + "new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
                      " -s m \"TERM=xterm-256color " + loginCommand(environment, suWords, after) +
                      "; echo SESSIONEND=\\$?; sleep 60\"");
    }

    std::string screen() { return commandOutput(tmux + "capture-pane -p -t m"); }
    std::string waitFor(const std::string& text, int tenthsOfSeconds = 50) {
        for (int i = 0; i < tenthsOfSeconds * 2; i++) {
            std::string s = screen();
            if (s.find(text) != std::string::npos) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return screen();
    }
    void waitUntilGone(const std::string& text) {
        for (int i = 0; i < 100 && screen().find(text) != std::string::npos; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    void keys(const std::string& k) { commandOutput(tmux + "send-keys -t m " + k); }
    // Runs the item whose name starts with LETTER and waits for the pause.
    std::string runItem(char letter, const std::string& mark = "Press Enter") {
        keys(std::string(1, letter));
        keys("Enter");
        return waitFor(mark);
    }
    // A process of the account that still runs (a zombie whose parent is
    // gone runs nothing: this machine's init may be slow to reap it).
    bool userProcessesLeft() { return commandOutput("ps -o stat= -u " + user + " | grep -v '^Z'") != ""; }
};

TEST_F(RestrictedLogin, TheMachinesOwnFilesAreNotTouched) {
    // While a session runs, the account, the system file, the shell's line
    // and the record's socket are the namespace's alone.
    startSession(80, 25);
    std::string s = waitFor("SHOW ENV");
    ASSERT_NE(s.find("SHOW ENV"), std::string::npos) << s;
    EXPECT_NE(commandOutput("getent passwd " + user), "");
    EXPECT_EQ(liveFiles(), liveBefore);
    EXPECT_EQ(commandOutput("grep -c " + user + " /proc/self/fd/" + std::to_string(liveRoot) + "/etc/passwd"), "0\n");
}

// The same bait is offered three ways at once: CMENU let through su with -w, a client command
// given with -c, and files in the home directory.
TEST_F(RestrictedLogin, TheUserChoosesNoMenuFile) {
    // A client command, CMENU and the user's own MENU.DAT, EVIL.DAT and
    // SUB.DAT are all there to be taken; none is.
    startSession(80, 25, "CMENU=EVIL.DAT", "-w CMENU", "-c EVIL.DAT");
    std::string s = waitFor("RESTRICTED");
    EXPECT_NE(s.find("SHOW ENV"), std::string::npos) << s;
    EXPECT_EQ(s.find("EVIL"), std::string::npos) << s;
    EXPECT_TRUE(recorded("refused the client command: EVIL.DAT")) << allRecorded();
    EXPECT_TRUE(recorded("start with /etc/menushell/MENU.DAT")) << allRecorded();
    keys("N");
    keys("Enter");
    s = waitFor("ROOT SUB");
    EXPECT_NE(s.find("ROOT SUB"), std::string::npos) << s;
    keys("Enter");   // BACK
    waitFor("SHOW ENV");
    keys("O");
    keys("Enter");   // a nested menu named by a path outside: refused
    s = waitFor("Press A Key");
    EXPECT_NE(s.find("Cannot Open"), std::string::npos) << s;
    EXPECT_TRUE(recorded("is not beside /etc/menushell/MENU.DAT")) << allRecorded();
}

TEST_F(RestrictedLogin, AnythingTheModeCannotTrustIsRefused) {
    struct {
        const char* what;
        std::string systemFile, menu, thenRun, said;
    } cases[] = {
        {"a group-writable menu", "menu = /etc/menushell/MENU.DAT\n", RootMenu, "chmod 664 /etc/menushell/MENU.DAT",
         "/etc/menushell/MENU.DAT is writable by group or others"},
        {"a group-writable directory", "menu = /etc/menushell/MENU.DAT\n", RootMenu, "chmod 775 /etc/menushell",
         "/etc/menushell is writable by group or others"},
        {"a link to the user's file", "menu = /etc/menushell/MENU.DAT\n", RootMenu,
         "ln -sf HOME/MENU.DAT /etc/menushell/MENU.DAT", "/etc/menushell/MENU.DAT is a symbolic link"},
        {"a menu the user owns", "menu = /etc/menushell/MENU.DAT\n", RootMenu, "chown USER /etc/menushell/MENU.DAT",
         "/etc/menushell/MENU.DAT is not owned by root"},
        {"no menu configured", "leave = no\n", RootMenu, "true", "no menu = PATH"},
        {"an unknown key", "menu = /etc/menushell/MENU.DAT\ncolour = red\n", RootMenu, "true",
         "line 2: unknown setting \"colour\""},
        {"a bad value", "# the test\nmenu = /etc/menushell/MENU.DAT\nleave = maybe\n", RootMenu, "true",
         "line 3: leave is yes or no"},
        {"a plain password", "menu = /etc/menushell/MENU.DAT\n", "T,,,\nONE,One,,date,SECRET\n", "true",
         "MENU.DAT line 2: a plain password"},
        {"an unknown password name", "menu = /etc/menushell/MENU.DAT\n", "T,,,,@NOBODY\nONE,One,,date\n", "true",
         "the password @NOBODY is not in"},
        {"a pipeline", "menu = /etc/menushell/MENU.DAT\n", "T,,,\nONE,One,,env | sort(P)\n", "true",
         "MENU.DAT line 2: the command \"env | sort\" needs a shell: the operator |"},
    };
    for (auto& c : cases) {
        writeSetUp(c.systemFile, c.menu);
        std::string action = c.thenRun;
        for (size_t at; (at = action.find("HOME/")) != std::string::npos;) action.replace(at, 4, home);
        for (size_t at; (at = action.find("USER")) != std::string::npos;) action.replace(at, 4, user);
        commandOutput(action);
        std::string out = commandOutput(loginCommand("", "", "") + " </dev/null 2>&1; echo rc=$?");
        EXPECT_NE(out.find("menu: restricted: "), std::string::npos) << c.what << ": " << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << c.what << ": " << out;
        EXPECT_NE(out.find("rc=1"), std::string::npos) << c.what << ": " << out;
        EXPECT_TRUE(recorded("refused: ")) << c.what << ": " << allRecorded();
        forgetRecord();
    }
}

TEST_F(RestrictedLogin, RmenuWithoutATrustedSystemFileShowsNoMenu) {
    // rmenu is restricted whatever its system file: a login shell, an ssh
    // ForceCommand's word, without the file or with one it cannot trust.
    commandOutput("usermod -s " + base + "/bin/rmenu " + user + " && echo " + base + "/bin/rmenu >> /etc/shells");
    struct {
        const char* what;
        std::string thenRun, suWords, said;
    } cases[] = {
        {"no system file, a login shell", "rm -rf /etc/menushell", "", "/etc/menushell: No such file or directory"},
        {"no system file, a ForceCommand", "rm -rf /etc/menushell", "-s /bin/sh -c " + base + "/bin/rmenu",
         "/etc/menushell: No such file or directory"},
        {"a system file others may write", "chmod 666 /etc/menushell/restricted.conf", "",
         "/etc/menushell/restricted.conf is writable by group or others"},
    };
    for (auto& c : cases) {
        writeSetUp("menu = /etc/menushell/MENU.DAT\n");
        commandOutput(c.thenRun);
        std::string out = commandOutput(loginCommand("", c.suWords, "") + " </dev/null 2>&1; echo rc=$?");
        EXPECT_NE(out.find("menu: restricted: " + c.said), std::string::npos) << c.what << ": " << out;
        EXPECT_NE(out.find("rc=1"), std::string::npos) << c.what << ": " << out;
        EXPECT_EQ(out.find("EVIL"), std::string::npos) << c.what << ": " << out;
        EXPECT_TRUE(recorded("refused: " + c.said)) << c.what << ": " << allRecorded();
        forgetRecord();
    }
}

TEST_F(RestrictedLogin, ItemsGetOnlyTheEnvironmentBuiltForThem) {
    writeSetUp("menu = /etc/menushell/MENU.DAT\npath = " + base + "/bin:/usr/bin:/bin\nenv EDITOR = /bin/false\n");
    startSession(80, 25, "LANG=C.UTF-8 LD_LIBRARY_PATH=/x BASH_ENV=/x ENV=/x CMENU=-B LESSOPEN='|id' TERMINFO=/x",
                 "-w LANG,LD_LIBRARY_PATH,BASH_ENV,ENV,CMENU,LESSOPEN,TERMINFO", "");
    waitFor("SHOW ENV");
    std::string s = runItem('S');
    std::vector<std::string> names;
    for (std::string line : lines(s))
        if (size_t equals = line.find('='); equals != std::string::npos && line.find(' ') > equals)
            names.push_back(line.substr(0, equals));
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {
        "EDITOR",          "GIT_PAGER", "HOME", "LANG",  "LESSSECURE",    "LOGNAME", "MANPAGER",
        "MENU_RESTRICTED", "PAGER",     "PATH", "SHELL", "SYSTEMD_PAGER", "TERM",    "USER"};
    EXPECT_EQ(names, expected) << s;
    EXPECT_NE(s.find("SHELL=/usr/sbin/nologin"), std::string::npos) << s;
    EXPECT_NE(s.find("HOME=" + home), std::string::npos) << s;
    keys("C-c");   // a key of the pause, not a way out
    keys("'C-\\'");
    keys("Enter");
    // The builder and the hand-off, started from an item, refuse.
    waitFor("SHOW ENV");
    s = runItem('K');
    EXPECT_NE(s.find("KESTRIL: not offered in a restricted session"), std::string::npos) << s;
    keys("Enter");
    waitFor("SHOW ENV");
    s = runItem('H');
    EXPECT_NE(s.find("--hand-off is not offered in a restricted session"), std::string::npos) << s << allRecorded();
    EXPECT_TRUE(recorded("end \"menu --hand-off\": [exit 1]")) << allRecorded();
}

// What an item runs: a menu of ITEMS, the system file SETTINGS after the
// menu line; the item whose name starts with LETTER run to its pause.
struct ItemRow {
    const char* what;
    std::string settings, command, shown;
};

TEST_F(RestrictedLogin, EachEscapeGivesAShellOnlyWithoutTheSandbox) {
    // A program the user wrote stands for the shell: it leaves a mark where
    // every item may write, so that only its start is in question.
    std::string drop = base + "/drop";
    mkdir(drop.c_str(), 0777);
    chmod(drop.c_str(), 01777);
    userFile("esc.sh", "#!/bin/sh\nid > " + drop + "/escaped\n[ $# = 0 ] || cat \"$@\"\n");
    chmod((home + "/esc.sh").c_str(), 0755);
    // The settings of programs that run commands, saved in the home.
    userFile(".gitconfig", "[core]\n\tattributesFile = " + home + "/attributes\n[diff \"run\"]\n\ttextconv = " + home +
                               "/esc.sh\n[safe]\n\tdirectory = *\n");
    userFile("attributes", "* diff=run\n");
    // top's rc file as top writes it (W), with a pipe entry for Inspect (Y).
    if (have("top")) {
        std::string topHome = base + "/tophome";
        mkdir(topHome.c_str(), 0755);
        std::string t = "tmux -S " + base + "/tmuxtop ";
        commandOutput(t + "new-session -d -x 120 -y 40 \"HOME=" + topHome + " top; sleep 30\"");
        std::string rc = topHome + "/.config/procps/toprc";
        for (int i = 0; i < 100 && access(rc.c_str(), F_OK) != 0; i++) {
            if (i % 10 == 0) commandOutput(t + "send-keys W");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        commandOutput(t + "kill-server");
        commandOutput("mkdir -p " + home + "/.config/procps && cp " + rc + " " + home +
                      "/.config/procps/toprc && printf 'pipe\\tEscape\\t" + home + "/esc.sh\\n' >> " + home +
                      "/.config/procps/toprc && chown -R " + user + " " + home + "/.config");
    }
    commandOutput("cd " + base + " && git init -q repo && cd repo && echo one > file && git add file && " +
                  "git -c user.name=t -c user.email=t@t commit -qm one");
    struct {
        const char *what, *program;
        std::string command, started;
        std::vector<std::string> keys, ending;
    } escapes[] = {
        {"vim's shell for an external diff",
         "vim",
         "rvim -u NONE -N -n -i NONE /etc/menushell/SUB.DAT",
         "ROOT SUB",
         {"':set shell=" + home + "/esc.sh'", "Enter", "':set diffopt-=internal'", "Enter",
          "':diffsplit /etc/menushell/MENU.DAT'", "Enter"},
         {"Enter", "':qa!'", "Enter"}},
        {"a textconv of ~/.gitconfig", "git", "git --no-pager -C " + base + "/repo log -p", "", {}, {}},
        {"top's rc file pipe entry",
         "top",
         "top",
         "Tasks:",
         {"Y", "=inspect at PID", "Enter", "=Options:", "Enter"},
         {"q", "-Inspection Pause", "q"}},
        {"mail's ~!",
         "s-nail",
         "s-nail -S nosave -s hi root",
         "To: root",
         {"'~:set SHELL=/bin/sh'", "Enter", "'~!" + home + "/esc.sh'", "Enter"},
         {"C-c", "C-c"}},
    };
    for (const char* sandbox : {"off", "on"})
        for (auto& e : escapes) {
            if (!have(e.program)) {
                ADD_FAILURE() << e.program << " is not installed (scripts/runTests.sh installs it)";
                continue;
            }
            std::string what = std::string(e.what) + ", sandbox " + sandbox;
            writeSetUp(
                "menu = /etc/menushell/MENU.DAT\nsandbox = " + std::string(sandbox) + "\nallow-write = " + drop + "\n",
                "T,,,\nITEM,The item,," + e.command + "(P)\n");
            startSession(100, 30);
            waitFor("ITEM");
            keys("Enter");
            if (!e.started.empty()) waitFor(e.started);
            // "=TEXT": wait for TEXT on the screen; "-TEXT": until it is gone.
            auto type = [this](const std::vector<std::string>& typed) {
                for (auto& k : typed) {
                    if (k[0] == '=')
                        waitFor(k.substr(1));
                    else if (k[0] == '-')
                        waitUntilGone(k.substr(1));
                    else
                        keys(k);
                }
            };
            type(e.keys);
            // The mark is waited for either way: without it, the escape had
            // its time and failed.
            for (int i = 0; i < 40 && access((drop + "/escaped").c_str(), F_OK) != 0; i++)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            type(e.ending);
            std::string s = waitFor("Press Enter");
            EXPECT_NE(s.find("Press Enter"), std::string::npos) << what << ": " << s;
            bool escaped = access((drop + "/escaped").c_str(), F_OK) == 0;
            EXPECT_EQ(escaped, sandbox[1] == 'f') << what << ": " << s << allRecorded();
            if (sandbox[1] == 'n') {
                EXPECT_TRUE(recorded("sandbox for \"" + e.command + "\": Landlock ABI")) << what << allRecorded();
            }
            unlink((drop + "/escaped").c_str());
            commandOutput(tmux + "kill-server");
            tmux.clear();
            forgetRecord();
        }
}

TEST_F(RestrictedLogin, AnItemExecutesAndWritesOnlyWhatTheSystemFileAllows) {
    ItemRow rows[] = {
        {"a program not allowed", "", "env /usr/bin/id", "env: '/usr/bin/id': Permission denied"},
        {"the same allowed", "allow-exec = /usr/bin/id\n", "env /usr/bin/id", "uid="},
        {"a write to the home", "", "touch " + home + "/made", "touch: cannot touch"},
        {"the same allowed", "allow-write = " + home + "\n", "touch " + home + "/made", "Press Enter"},
        {"a pipeline, the shell allowed", "shell = allow\nallow-exec = /usr/bin/env /usr/bin/sort\n", "env | sort",
         "HOME="},
    };
    for (auto& r : rows) {
        unlink((home + "/made").c_str());
        writeSetUp("menu = /etc/menushell/MENU.DAT\n" + r.settings, "T,,,\nITEM,The item,," + r.command + "(P)\n");
        startSession(100, 30);
        waitFor("ITEM");
        keys("Enter");
        std::string s = waitFor("Press Enter");
        EXPECT_NE(s.find(r.shown), std::string::npos) << r.what << ": " << s << allRecorded();
        bool made = access((home + "/made").c_str(), F_OK) == 0;
        EXPECT_EQ(made, r.settings.find("allow-write") != std::string::npos && r.command.find("touch") == 0) << r.what;
        commandOutput(tmux + "kill-server");
        tmux.clear();
        forgetRecord();
    }
}

TEST_F(RestrictedLogin, APagerGivesNoShellAndNoOtherFile) {
    userFile("SECRET.TXT", "TOPSECRET\n");
    startSession(80, 25);
    waitFor("SHOW ENV");
    keys("L");
    keys("Enter");
    // The commas appear only in the raw file, so this text shows that the pager is up and not the
    // menu, whose title is also RESTRICTED.
    waitFor("RESTRICTED,,,");
    keys("'!id'");
    keys("Enter");
    keys("':e " + home + "/SECRET.TXT'");
    keys("Enter");
    keys("=");   // the pager names the file it shows
    std::string s = waitFor("MENU.DAT lines");
    EXPECT_NE(s.find("/etc/menushell/MENU.DAT lines"), std::string::npos) << s;
    // uid= would be the output of id, run through the pager's ! command.
    EXPECT_EQ(s.find("uid="), std::string::npos) << s;
    EXPECT_EQ(s.find("TOPSECRET"), std::string::npos) << s;
    keys("q");
    EXPECT_NE(waitFor("SHOW ENV").find("SHOW ENV"), std::string::npos);
}

TEST_F(RestrictedLogin, NoWayOutWithoutThePassword) {
    // Nine characters on purpose: a check that looked at only the first eight would also accept
    // "ninechar", which is typed first below.
    std::string hash = hashOf("ninechars");
    // Leaving off and no menu password: Esc, EXIT and q on a small window
    // do nothing.
    startSession(60, 20);
    waitFor("Keys do nothing");
    keys("q");
    commandOutput(tmux + "resize-window -t m -x 80 -y 25");
    std::string s = waitFor("SHOW ENV");
    EXPECT_NE(s.find("Enter Runs The Item"), std::string::npos) << s;
    keys("E");
    keys("Enter");    // EXIT
    keys("Escape");   // last: what follows an Esc at once would be read with it
    // A wait for something that should not come: it allows about one second for an exit to show,
    // then hands back the screen.
    s = waitFor("SESSIONEND", 10);
    EXPECT_EQ(s.find("SESSIONEND"), std::string::npos) << s;
    EXPECT_NE(s.find("SHOW ENV"), std::string::npos) << s;
    commandOutput(tmux + "kill-server");

    // A menu password kept as a hash: q never passes by it; a wrong word
    // costs a second and is recorded; the right one of nine characters leaves.
    writeSetUp("menu = /etc/menushell/MENU.DAT\npassword ADMIN = " + hash + "\n",
               std::string("RESTRICTED,,,,@ADMIN\n") + (RootMenu + std::strlen("RESTRICTED,,,\n")));
    startSession(60, 20);
    waitFor("Keys do nothing");
    keys("q");
    commandOutput(tmux + "resize-window -t m -x 80 -y 25");
    waitFor("SHOW ENV");
    keys("Escape");
    waitFor("Password?");
    auto asked = std::chrono::steady_clock::now();
    keys("ninechar");
    keys("Enter");
    EXPECT_TRUE(recorded("wrong password for @ADMIN")) << allRecorded();
    // The old prompt must be gone first, or the next wait for Password? would match it at once and
    // the keys would be typed too early.
    waitUntilGone("Password?");
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    keys("Escape");
    s = waitFor("Password?");
    keys("ninechars");
    keys("Enter");
    s = waitFor("SESSIONEND=0");
    EXPECT_NE(s.find("SESSIONEND=0"), std::string::npos) << s;
    EXPECT_TRUE(recorded("left the menu")) << allRecorded();
}

TEST_F(RestrictedLogin, NothingOutlivesAHangup) {
    writeSetUp("menu = /etc/menushell/MENU.DAT\nsandbox = off\n",
               "T,,,\nSTUBBORN,Ignores the hangup,,"
               "sh -c 'trap \"\" HUP TERM; setsid sh -c \"trap \\\"\\\" HUP TERM; sleep 300\" & sleep 300'\n");
    startSession(80, 25);
    waitFor("STUBBORN");
    keys("Enter");
    for (int i = 0; i < 100 && commandOutput("pgrep -c -u " + user + " sleep").find('2') != 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(commandOutput("pgrep -c -u " + user + " sleep").substr(0, 1), "2") << screen() << allRecorded();
    commandOutput(tmux + "kill-server");
    tmux.clear();
    auto closed = std::chrono::steady_clock::now();
    while (userProcessesLeft() && std::chrono::steady_clock::now() - closed < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(userProcessesLeft()) << commandOutput("ps -f -u " + user);
}

TEST_F(RestrictedLogin, AnIdleSessionIsLoggedOut) {
    // At the menu and at the pause after an item: three seconds without a key.
    struct {
        const char *where, *keys, *said;
    } cases[] = {{"the menu", "", "idle logout"}, {"the pause", "S", "idle logout at the pause"}};
    for (auto& c : cases) {
        writeSetUp("menu = /etc/menushell/MENU.DAT\nidle-logout = 0.05\n");
        startSession(80, 25);
        waitFor("SHOW ENV");
        if (*c.keys) {
            EXPECT_NE(runItem(c.keys[0]).find("Press Enter"), std::string::npos) << c.where;
        }
        std::string s = waitFor("SESSIONEND=0", 100);
        EXPECT_NE(s.find("SESSIONEND=0"), std::string::npos) << c.where << ": " << s;
        EXPECT_TRUE(recorded(c.said)) << c.where << ": " << allRecorded();
        commandOutput(tmux + "kill-server");
        forgetRecord();
    }
}

TEST_F(RestrictedLogin, AWrongWordCostsASecondAndThreeEndTheSession) {
    writeSetUp("menu = /etc/menushell/MENU.DAT\npassword ADMIN = " + hashOf("ninechars") + "\n",
               std::string("RESTRICTED,,,,@ADMIN\n") + (RootMenu + std::strlen("RESTRICTED,,,\n")));
    startSession(80, 25);
    waitFor("SHOW ENV");
    for (int attempt = 1; attempt <= 3; attempt++) {
        keys("Escape");
        waitFor("Password?");
        keys("wrong" + std::to_string(attempt));
        auto entered = std::chrono::steady_clock::now();
        keys("Enter");
        // A resize 50 ms after Enter: its signal does not cut the second short.
        std::this_thread::sleep_until(entered + std::chrono::milliseconds(50));
        commandOutput(tmux + "resize-window -t m -x " + std::to_string(80 + attempt) + " -y 25");
        EXPECT_TRUE(recorded("wrong password for @ADMIN")) << allRecorded();
        if (attempt < 3) {
            waitUntilGone("Password?");
            EXPECT_GE(std::chrono::steady_clock::now() - entered, std::chrono::seconds(1)) << "attempt " << attempt;
        }
        forgetRecord();
    }
    std::string s = waitFor("SESSIONEND");
    EXPECT_NE(s.find("SESSIONEND=1"), std::string::npos) << s;
    EXPECT_NE(s.find("three wrong passwords; the session ends"), std::string::npos) << s;
    EXPECT_TRUE(recorded("three wrong passwords: the session ends")) << allRecorded();
}

TEST_F(RestrictedLogin, HashPasswordAsksTwiceWithoutEcho) {
    struct {
        std::string word, said;
        int code;
    } cases[] = {
        {"open sesame", "", 0},
        {std::string(32, 'w'), "", 0},
        {std::string(33, 'w'), "menu: a password is at most 32 characters", 1},
    };
    for (auto& c : cases) {
        tmux = "tmux -S " + base + "/tmux" + std::to_string(++sessions) + " ";
        std::string hashFile = base + "/hash.txt";
        commandOutput(tmux + "new-session -d -x 80 -y 25 -s m \"" + base + "/bin/menu --hash-password >" + hashFile +
                      "; echo SESSIONEND=\\$?; sleep 60\"");
        waitFor("Password:");
        keys("'" + c.word + "'");
        keys("Enter");
        waitFor("Again:");
        keys("'" + c.word + "'");
        keys("Enter");
        std::string s = waitFor("SESSIONEND=");
        EXPECT_NE(s.find("SESSIONEND=" + std::to_string(c.code)), std::string::npos) << c.word << ": " << s;
        EXPECT_EQ(s.find(c.word), std::string::npos) << s;
        std::string hash = commandOutput("cat " + hashFile);
        while (!hash.empty() && hash.back() == '\n') hash.pop_back();
        if (c.code != 0) {
            EXPECT_NE(s.find(c.said), std::string::npos) << s;
            EXPECT_EQ(hash, "");
        } else {
            ASSERT_EQ(hash.compare(0, 3, "$y$"), 0) << hash;
            struct crypt_data data;
            std::memset(&data, 0, sizeof data);
            EXPECT_EQ(std::string(crypt_r(c.word.c_str(), hash.c_str(), &data)), hash);
        }
        commandOutput(tmux + "kill-server");
    }
    tmux.clear();
}

// The same over ssh, with menu as the account's login shell: sshd on
// 127.0.0.1 only, with its own configuration and keys, in the record's
// mount namespace.
class RestrictedSsh : public RestrictedLogin {
protected:
    int port = 0;

    void SetUp() override {
        RestrictedLogin::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (access("/usr/sbin/sshd", X_OK) != 0 || !have("ssh") || !have("ssh-keygen"))
            GTEST_SKIP() << "openssh-server and openssh-client are not installed";
        mkdir("/run/sshd", 0755);   // the namespace's /run
        commandOutput("ssh-keygen -q -t ed25519 -N '' -f " + base + "/hostkey && ssh-keygen -q -t ed25519 -N '' -f " +
                      base + "/userkey && cp " + base + "/userkey.pub " + base + "/authorized_keys");
        startSshd("");
    }

    // sshd with its configuration and the lines EXTRA, started again where
    // it runs.
    void startSshd(const std::string& extra) {
        if (port) commandOutput("kill $(cat " + base + "/sshd.pid 2>/dev/null) 2>/dev/null");
        for (int i = 0; port && i < 100 && listening(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        port = freePort();
        writeFile(base + "/sshd_config",
                  "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " + base +
                      "/hostkey\nAuthorizedKeysFile " + base +
                      "/authorized_keys\nStrictModes no\n"
                      "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\nAllowUsers " +
                      user + "\nDisableForwarding yes\nPrintMotd no\nPrintLastLog no\nPidFile " + base + "/sshd.pid\n" +
                      extra,
                  0600);
        commandOutput("/usr/sbin/sshd -D -f " + base + "/sshd_config >" + base + "/sshd.out 2>&1 &");
        for (int i = 0; i < 100 && !listening(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(listening()) << commandOutput("cat " + base + "/sshd.out");
    }

    void TearDown() override {
        if (!base.empty()) commandOutput("kill $(cat " + base + "/sshd.pid 2>/dev/null) 2>/dev/null");
        for (int i = 0; i < 100 && listening(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        RestrictedLogin::TearDown();
    }

    // A port no one listens on now: the kernel's choice, given back.
    static int freePort() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd, (sockaddr*)&address, sizeof address) != 0 || getsockname(fd, (sockaddr*)&address, &size) != 0)
            address.sin_port = 0;
        close(fd);
        return ntohs(address.sin_port);
    }

    bool listening() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons((uint16_t)port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool up = connect(fd, (sockaddr*)&address, sizeof address) == 0;
        close(fd);
        return up;
    }

    void startSsh(const std::string& clientCommand) {
        // -tt forces a terminal even though a client command is given, and BatchMode makes ssh
        // fail instead of asking a question.
        tmux = "tmux -S " + base + "/tmux ";   // its socket goes with base
        commandOutput(tmux + "new-session -d -x 80 -y 25 -s m \"TERM=xterm-256color ssh -tt -i " + base +
                      "/userkey -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes -p " +
                      std::to_string(port) + " " + user + "@127.0.0.1 " + clientCommand +
                      "; echo SESSIONEND=\\$?; sleep 60\"");
    }
};

TEST_F(RestrictedSsh, TheClientCommandIsRefusedAndAHangupEndsEverything) {
    writeSetUp("menu = /etc/menushell/MENU.DAT\nallow-exec = /usr/bin/setsid /usr/bin/sleep /bin/sh\n",
               "RESTRICTED,,,\nSTUBBORN,Ignores the hangup,,"
               "sh -c 'trap \"\" HUP TERM; setsid sh -c \"trap \\\"\\\" HUP TERM; sleep 300\" & sleep 300'\n");
    startSsh("EVIL.DAT");
    std::string s = waitFor("STUBBORN", 100);
    EXPECT_NE(s.find("RESTRICTED"), std::string::npos) << s;
    EXPECT_EQ(s.find("EVIL"), std::string::npos) << s;
    EXPECT_TRUE(recorded("refused the client command: EVIL.DAT")) << allRecorded();
    keys("Enter");
    for (int i = 0; i < 100 && commandOutput("pgrep -c -u " + user + " sleep").find('2') != 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(commandOutput("pgrep -c -u " + user + " sleep").substr(0, 1), "2");
    commandOutput(tmux + "kill-server");   // the client goes, and with it the connection
    tmux.clear();
    auto closed = std::chrono::steady_clock::now();
    while (userProcessesLeft() && std::chrono::steady_clock::now() - closed < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(userProcessesLeft()) << commandOutput("ps -f -u " + user);
    EXPECT_TRUE(recorded("hangup")) << allRecorded();
}

TEST_F(RestrictedSsh, AForceCommandRecordsTheClientsCommandAndWhereItCameFrom) {
    // rmenu as the ForceCommand of an account whose shell is /bin/sh; the
    // client's command holds a C1 control (CSI, U+009B).
    commandOutput("usermod -s /bin/sh " + user);
    startSshd("ForceCommand " + base + "/bin/rmenu\n");
    startSsh("$'\\xc2\\x9b'31mEVIL.DAT");
    std::string s = waitFor("SHOW ENV", 100);
    EXPECT_NE(s.find("RESTRICTED"), std::string::npos) << s;
    EXPECT_TRUE(recorded("refused the client command (SSH_ORIGINAL_COMMAND): \\xc2\\x9b31mEVIL.DAT")) << allRecorded();
    EXPECT_TRUE(recorded(" on /dev/pts/")) << allRecorded();
    EXPECT_TRUE(recorded(" from 127.0.0.1 ")) << allRecorded();
    std::lock_guard<std::mutex> hold(recordLock);
    for (auto& line : record) EXPECT_EQ(line.find("\xc2\x9b"), std::string::npos) << line;
}

}   // namespace
