// The terminal machine: its key decoder, the sample menu in a real terminal
// (tmux), and the terminal put back on every way out (a pseudo-terminal).
#include <gtest/gtest.h>

#include "pc/virtual/hostFile.h"

#include "pc/terminal/keyDecoder.h"
#include "tests/support/machineHarness.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <iterator>
#include <termios.h>
#include <thread>
#include <unistd.h>

using terminalpc::KeyDecoder;
using virtualpc::KeyStroke;

namespace {

std::vector<KeyStroke> decode(const std::string& bytes, bool thenTimeout = true) {
    KeyDecoder d;
    for (unsigned char c : bytes) d.feed(c);
    if (thenTimeout) d.timeout();
    std::vector<KeyStroke> out;
    KeyStroke k;
    while (d.next(k)) out.push_back(k);
    return out;
}

TEST(KeyDecoder, TerminalSequencesBecomePcKeys) {
    struct {
        const char* what;
        std::string bytes;
        std::vector<const char*> keys;
    } cases[] = {
        {"letters", "aZ7/", {"a", "Z", "7", "/"}},
        {"Enter, Tab, Backspace", "\r\t\x7f\x08", {"Enter", "Tab", "Backspace", "Backspace"}},
        {"a lone Esc", "\x1b", {"Esc"}},
        {"two Esc", "\x1b\x1b", {"Esc", "Esc"}},
        {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {"Up", "Down", "Right", "Left"}},
        {"application arrows", "\x1bOA\x1bOD", {"Up", "Left"}},
        {"Home End", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH", {"Home", "End", "Home", "End", "Home"}},
        {"PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {"PgUp", "PgDn", "Ins", "Del"}},
        {"F1 to F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {"F1", "F2", "F3", "F4"}},
        {"F5 to F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {"F5", "F6", "F7", "F8", "F9", "F10"}},
        {"Linux console F1", "\x1b[[A\x1b[[E", {"F1", "F5"}},
        {"Shift+F1 Ctrl+F5 Alt+F10", "\x1b[1;2P\x1b[15;5~\x1b[21;3~", {"Shift+F1", "Ctrl+F5", "Alt+F10"}},
        {"Ctrl+arrows",
         "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
         {"Ctrl+Left", "Ctrl+Right", "Ctrl+Home", "Ctrl+End", "Ctrl+PgUp", "Ctrl+PgDn"}},
        {"Shift+Tab", "\x1b[Z", {"Shift+Tab"}},
        {"Alt+letters and digits",
         "\x1bx\x1bQ\x1b"
         "1\x1b-\x1b=",
         {"Alt+X", "Alt+Q", "Alt+1", "Alt+-", "Alt+="}},
        {"Ctrl+letters", "\x01\x03\x1a", {"Ctrl+A", "Ctrl+C", "Ctrl+Z"}},
        {"Ctrl+2 is NUL", std::string(1, '\0'), {"Ctrl+2"}},
        {"UTF-8 with a code page 437 glyph", "\xc3\xa9\xe2\x95\x90", {"0x0082", "0x00CD"}},
        {"UTF-8 without one is dropped",
         "\xe2\x82\xac"
         "a",
         {"a"}},
        {"an unknown sequence is dropped", "\x1b[99~b", {"b"}},
        {"mouse reports are never keys", "\x1b[<0;10;5M\x1b[<0;10;5mx\x1b[<64;1;1M\x1b[<35;80;25M", {"x"}},
    };
    for (auto& c : cases) {
        std::vector<KeyStroke> got = decode(c.bytes);
        ASSERT_EQ(got.size(), c.keys.size()) << c.what;
        for (size_t i = 0; i < got.size(); i++) {
            KeyStroke want;
            ASSERT_TRUE(virtualpc::keyStrokeOf(c.keys[i], want)) << c.keys[i];
            EXPECT_EQ(got[i].scan, want.scan) << c.what << ": " << c.keys[i];
            EXPECT_EQ(got[i].character, want.character) << c.what << ": " << c.keys[i];
        }
    }
}

TEST(KeyDecoder, AnEscWaitsForWhatMayFollow) {
    KeyDecoder d;
    d.feed(0x1b);
    KeyStroke k;
    EXPECT_FALSE(d.next(k));
    EXPECT_TRUE(d.waitingForMore());
    d.feed('[');
    d.feed('A');
    ASSERT_TRUE(d.next(k));
    EXPECT_EQ(k.scan, 0x48);
    EXPECT_FALSE(d.waitingForMore());
}

// The wait is 25 ms of quiet after the last byte: a lone Esc then is Esc,
// and an unfinished sequence is taken as it stands.
TEST(KeyDecoder, TheWaitForMoreEndsAfter25MsOfQuiet) {
    using std::chrono::milliseconds;
    KeyDecoder d;
    KeyStroke k;
    auto t = KeyDecoder::Clock::now();
    EXPECT_EQ(d.millisecondsLeftForMore(t), -1);
    d.feed(0x1b, t);
    EXPECT_EQ(d.millisecondsLeftForMore(t + milliseconds(10)), 15);
    d.endWaitIfOver(t + milliseconds(24));
    EXPECT_FALSE(d.next(k));
    d.feed('[', t + milliseconds(20));   // the wait starts again
    d.endWaitIfOver(t + milliseconds(44));
    EXPECT_TRUE(d.waitingForMore());
    d.feed('B', t + milliseconds(40));
    ASSERT_TRUE(d.next(k));
    EXPECT_EQ(k.scan, 0x50);   // Down
    d.feed(0x1b, t);
    d.endWaitIfOver(t + milliseconds(25));
    ASSERT_TRUE(d.next(k));
    EXPECT_EQ(k.scan, 0x01);   // Esc
    EXPECT_EQ(d.millisecondsLeftForMore(t + milliseconds(25)), -1);
}

// ---- the real terminal ----

bool haveTmux() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

TEST(RealTerminal, TheSampleMenuLooksRightAndAnswersTheKeys) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    testing_support::ScratchDirectory dir;
    for (const char* name : {"MENU.DAT", "MORE.DAT"}) {
        dir.write(name, virtualpc::hostFileBytes(std::string(MENU_SOURCE_DIR) + "/examples/" + name));
    }
    testing_support::ScratchDirectory sockets;   // tmux leaves its socket behind
    std::string tmux = "tmux -S " + sockets.path() + "/tmux ";
    testing_support::commandOutput(tmux + "new-session -d -x 80 -y 25 -s m \"cd '" + dir.path() +
                                   "' && TERM=xterm-256color " + MENU_TERMINAL_PATH +
                                   " --hand-off; echo EXITCODE=\\$?; sleep 5\"");
    auto screen = [&] { return testing_support::commandOutput(tmux + "capture-pane -p -t m"); };
    auto waitFor = [&](const std::string& text) {
        for (int i = 0; i < 100; i++) {
            std::string s = screen();
            if (s.find(text) != std::string::npos) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return screen();
    };
    std::string first = waitFor("The files of the start directory");
    EXPECT_NE(first.find("DIRECTORY           VERSION"), std::string::npos) << first;
    EXPECT_NE(first.find("EXIT                UTILITIES"), std::string::npos) << first;
    testing_support::commandOutput(tmux + "send-keys -t m Down");
    EXPECT_NE(waitFor("How much memory is free").find("How much memory is free"), std::string::npos);
    testing_support::commandOutput(tmux + "send-keys -t m C-c");   // swallowed: the menu stays
    testing_support::commandOutput(tmux + "send-keys -t m m");
    std::string more = waitFor("A second menu file");
    EXPECT_NE(more.find("A second menu file"), std::string::npos) << more;
    testing_support::commandOutput(tmux + "send-keys -t m Enter");
    EXPECT_NE(waitFor("FILES HERE").find("MORE: DATE AND TIME"), std::string::npos);
    testing_support::commandOutput(tmux + "send-keys -t m Enter");
    std::string done = waitFor("EXITCODE=");
    EXPECT_NE(done.find("EXITCODE=0"), std::string::npos) << done;
    testing_support::commandOutput(tmux + "kill-server");
    // The DOS lines, after the place the Linux reader brings the menu back to.
    EXPECT_EQ(dir.read("runit.bat"), "REM PLACE m1,MORE.DAT\r\nDIR  \r\npause\r\nCD C:\\\r\nC:\r\nMENU.BAT\r\n");
}

// Starts the terminal menu on a pseudo-terminal, as a foreground job under a
// small session leader (as a login shell would run it: a stopped job must not
// be in an orphaned process group, or the system discards its stop).
struct PtyChild {
    int master = -1;
    pid_t leader = -1;
    pid_t pid = -1;   // the menu itself
    testing_support::ScratchDirectory dir;

    // MODE is the menu's first word: by default the DOS hand-off only.
    explicit PtyChild(const std::string& menuBytes, unsigned short rows = 25, unsigned short columns = 80,
                      const char* extraEnvironment = nullptr, const char* mode = "--hand-off") {
        dir.write("MENU.DAT", menuBytes);
        int pidPipe[2];
        if (pipe(pidPipe) != 0) return;
        winsize ws{rows, columns, 0, 0};
        leader = forkpty(&master, nullptr, nullptr, &ws);
        if (leader == 0) {
            close(pidPipe[0]);
            signal(SIGTTOU, SIG_IGN);
            pid_t job = fork();
            if (job == 0) {
                setpgid(0, 0);
                tcsetpgrp(STDIN_FILENO, getpid());
                signal(SIGTTOU, SIG_DFL);
                if (chdir(dir.path().c_str()) != 0) _exit(111);
                setenv("TERM", "xterm-256color", 1);
                if (extraEnvironment) putenv((char*)extraEnvironment);
                execl(MENU_TERMINAL_PATH, MENU_TERMINAL_PATH, mode, (char*)nullptr);
                _exit(112);
            }
            setpgid(job, job);
            ssize_t ignored = write(pidPipe[1], &job, sizeof job);
            (void)ignored;
            int status = 0;
            while (waitpid(job, &status, 0) != job) {}
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        close(pidPipe[1]);
        if (read(pidPipe[0], &pid, sizeof pid) != (ssize_t)sizeof pid) pid = -1;
        close(pidPipe[0]);
    }
    ~PtyChild() {
        if (pid > 0) kill(pid, SIGKILL);
        if (leader > 0) {
            kill(leader, SIGKILL);
            waitpid(leader, nullptr, 0);
        }
        if (master >= 0) close(master);
    }
    // Reads what the menu writes until TEXT shows or the time is up.
    bool readUntil(const std::string& text, int milliseconds = 5000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char b[4096];
                ssize_t n = read(master, b, sizeof b);
                if (n <= 0) {
                    closed = true;   // every byte read: the menu's side is gone
                    return output.find(text) != std::string::npos;
                }
                output.append(b, (size_t)n);
            }
            if (output.find(text) != std::string::npos) return true;
        }
        return false;
    }
    void send(const std::string& bytes) {
        ssize_t ignored = write(master, bytes.data(), bytes.size());
        (void)ignored;
    }
    char state() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t close = all.rfind(')');
        return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
    }
    // The menu's exit code, or -1 with the signal that ended it.
    // Waits for the menu to end, reading what it writes to the last byte:
    // its exit code, or -1 with the signal that ended it, or -2 after 3 s.
    int waitExit(int* signalNumber = nullptr) {
        int status = 0;
        bool reaped = false;
        for (int i = 0; i < 300 && !closed && !reaped; i++) {
            readUntil("\x01never", 10);
            reaped = waitpid(leader, &status, WNOHANG) == leader;
        }
        if (!reaped && !closed) return -2;
        if (!reaped) waitpid(leader, &status, 0);   // the terminal closed: it is ending
        for (int i = 0; i < 300 && !closed; i++) readUntil("\x01never", 10);
        leader = -1;
        pid = -1;
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (signalNumber) *signalNumber = code >= 128 ? code - 128 : 0;
        return code >= 128 ? -1 : code;
    }
    bool cooked() const {
        termios t;
        if (tcgetattr(master, &t) != 0) return false;
        return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG);
    }
    std::string output;
    bool closed = false;
};

const char SmallMenu[] = "T,,,\r\nONE,First,,A\r\nBAD,Missing,,(NEST)NOFILE.DAT\r\n";

// What a terminal sends for the keys the pseudo-terminal tests press.
namespace typed {
const std::string Enter = "\r", Tab = "\t", Esc = "\x1b", Space = " ", CtrlC = "\x03";
}

TEST(TerminalRestored, OnEveryWayOut) {
    struct {
        const char* what;
        int signalToSend;
        std::string keys;
        int exitCode;
        int killedBy;
    } cases[] = {
        {"normal exit", 0, typed::Enter, 0, 0},
        {"after a nested file that is missing", 0, typed::Tab + typed::Enter + typed::Space + typed::Esc, 0, 0},
        {"SIGTERM", SIGTERM, "", -1, SIGTERM},
        {"SIGHUP", SIGHUP, "", -1, SIGHUP},
        {"SIGQUIT", SIGQUIT, "", -1, SIGQUIT},
        {"a crash", SIGSEGV, "", -1, SIGSEGV},
    };
    for (auto& c : cases) {
        PtyChild child(SmallMenu);
        ASSERT_TRUE(child.readUntil("ONE")) << c.what << ": " << child.output;
        EXPECT_FALSE(child.cooked()) << c.what << ": raw while the menu runs";
        if (c.signalToSend)
            kill(child.pid, c.signalToSend);
        else
            child.send(c.keys);
        int killedBy = 0;
        int code = child.waitExit(&killedBy);
#ifdef MENU_SANITIZED
        // Under the sanitizers their SEGV handler was there first: ours puts
        // it back and it reports and ends with 1, as it would without us.
        if (c.signalToSend == SIGSEGV) {
            EXPECT_EQ(code, 1) << c.what;
        } else
#endif
        {
            EXPECT_EQ(code, c.exitCode) << c.what;
            EXPECT_EQ(killedBy, c.killedBy) << c.what;
        }
        EXPECT_TRUE(child.cooked()) << c.what << ": the terminal modes came back";
        EXPECT_NE(child.output.rfind("\x1b[?1049l"), std::string::npos) << c.what << ": left the alternate screen";
        EXPECT_GT(child.output.rfind("\x1b[?1002l"), child.output.rfind("\x1b[?1002h"))
            << c.what << ": mouse reports off";
    }
}

// Smaller than 80 x 24: a notice, and no key reaches the hidden menu; the
// menu comes when the window grows, and 80 x 24 is enough.
TEST(TerminalScreen, ASmallTerminalShowsANoticeAndKeysDoNothingUntilItGrows) {
    PtyChild child(SmallMenu, 20, 80);
    EXPECT_TRUE(child.readUntil("at least 80 x 24; this one is 80 x 20")) << child.output;
    EXPECT_EQ(child.output.find("ONE"), std::string::npos);
    child.send(typed::Enter + typed::Esc + typed::Tab + typed::Enter);
    EXPECT_FALSE(child.readUntil("\x01never", 300));   // time for the keys to be read, and dropped
    EXPECT_FALSE(child.dir.exists("runit.bat"));
    winsize ws{24, 80, 0, 0};
    ioctl(child.master, TIOCSWINSZ, &ws);
    kill(child.pid, SIGWINCH);
    EXPECT_TRUE(child.readUntil("ONE")) << child.output;
    EXPECT_FALSE(child.dir.exists("runit.bat"));
    child.send(typed::Enter);
    EXPECT_EQ(child.waitExit(), 0);
    EXPECT_TRUE(child.dir.exists("runit.bat"));
    // q leaves from the notice, with nothing run.
    PtyChild leaving(SmallMenu, 20, 60);
    EXPECT_TRUE(leaving.readUntil("press q to leave")) << leaving.output;
    leaving.send("q");
    EXPECT_EQ(leaving.waitExit(), 1);
    EXPECT_FALSE(leaving.dir.exists("runit.bat"));
}

// q on a small window never passes by the menu's guard: with a menu
// password, or with -E, it does nothing (and the notice offers no q); the
// menu is there when the window grows.
TEST(TerminalScreen, QOnASmallWindowNeverPassesByAMenuPassword) {
    struct {
        const char* what;
        std::string menu;
        const char* environment;
    } cases[] = {{"a menu password", "T,,,,SECRET\r\nONE,First,,A\r\n", nullptr}, {"-E", SmallMenu, "CMENU=-E"}};
    for (auto& c : cases) {
        PtyChild child(c.menu, 20, 60, c.environment);
        EXPECT_TRUE(child.readUntil("Make the window larger. Keys do")) << c.what << child.output;
        EXPECT_EQ(child.output.find("press q to leave"), std::string::npos) << c.what;
        child.send("q" + typed::CtrlC);
        winsize ws{25, 80, 0, 0};
        ioctl(child.master, TIOCSWINSZ, &ws);
        kill(child.pid, SIGWINCH);
        EXPECT_TRUE(child.readUntil("ONE")) << c.what << ": still there\n" << child.output;
        EXPECT_FALSE(child.dir.exists("runit.bat")) << c.what;
    }
}

TEST(TerminalScreen, KeysTypedFasterThanReadAreAllDelivered) {
    PtyChild child(SmallMenu);
    ASSERT_TRUE(child.readUntil("First"));
    // 29 Tabs from item 1 of 2 end on item 2, whose missing file is said;
    // more keys than the BIOS buffer holds, in one write.
    std::string tabs;
    for (int i = 0; i < 29; i++) tabs += typed::Tab;
    child.send(tabs + typed::Enter);
    EXPECT_TRUE(child.readUntil("Cannot Open")) << child.output;
    child.send(typed::Space + typed::Esc);
    EXPECT_EQ(child.waitExit(), 0) << child.output;
}

TEST(TerminalScreen, NoColorGivesTheMonochromeMachine) {
    PtyChild colour(SmallMenu);
    ASSERT_TRUE(colour.readUntil("First"));
    EXPECT_NE(colour.output.find("\x1b[44m"), std::string::npos) << "blue background in colour";
    PtyChild mono(SmallMenu, 25, 80, "NO_COLOR=1");
    ASSERT_TRUE(mono.readUntil("First")) << mono.output;
    EXPECT_EQ(mono.output.find("\x1b[44m"), std::string::npos) << "no colours with NO_COLOR";
    EXPECT_NE(mono.output.find("7mONE"), std::string::npos) << "the highlight in reverse video";
    PtyChild empty(SmallMenu, 25, 80, "NO_COLOR=");
    ASSERT_TRUE(empty.readUntil("First")) << empty.output;
    EXPECT_NE(empty.output.find("\x1b[44m"), std::string::npos) << "an empty NO_COLOR leaves the colours on";
}

TEST(TerminalScreen, ATerminalThatCannotPlaceTheCursorGetsOneLineAndExitTwo) {
    PtyChild dumb(SmallMenu, 25, 80, "TERM=dumb");
    EXPECT_EQ(dumb.waitExit(), 2);
    EXPECT_NE(dumb.output.find("cannot place the cursor"), std::string::npos) << dumb.output;
    EXPECT_EQ(dumb.output.find("\x1b"), std::string::npos) << "nothing sent to the terminal: " << dumb.output;
}

TEST(TerminalScreen, ALargerTerminalCentresTheScreenInTheBorderColour) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    testing_support::ScratchDirectory dir;
    dir.write("MENU.DAT", SmallMenu);
    testing_support::ScratchDirectory sockets;
    std::string tmux = "tmux -S " + sockets.path() + "/tmux ";
    testing_support::commandOutput(tmux + "new-session -d -x 100 -y 30 -s m \"cd '" + dir.path() +
                                   "' && TERM=xterm-256color " + MENU_TERMINAL_PATH + " --hand-off; sleep 5\"");
    std::string screen;
    for (int i = 0; i < 100 && screen.find("First") == std::string::npos; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        screen = testing_support::commandOutput(tmux + "capture-pane -e -N -p -t m");
    }
    testing_support::commandOutput(tmux + "kill-server");
    std::vector<std::string> rows;
    std::istringstream in(screen);
    std::string line;
    while (std::getline(in, line)) rows.push_back(line);
    ASSERT_GE(rows.size(), 15u);
    // The 80 x 25 screen starts at row 2, column 10. (The border's colour
    // goes out as erased cells, which a capture shows empty; the replay
    // tests check every cell's colours.)
    EXPECT_NE(rows[14].find("ONE"), std::string::npos) << rows[14];
}

TEST(TerminalRestored, StopAndContinueLeaveItUsableAndRedrawn) {
    PtyChild child(SmallMenu);
    ASSERT_TRUE(child.readUntil("ONE"));
    kill(child.pid, SIGTSTP);
    bool stopped = false;
    for (int i = 0; i < 200 && !stopped; i++) {
        child.readUntil("\x01never", 20);
        stopped = child.state() == 'T';
    }
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(child.cooked()) << "usable while stopped";
    child.output.clear();
    kill(child.pid, SIGCONT);
    EXPECT_TRUE(child.readUntil("ONE")) << "redrawn: " << child.output;
    EXPECT_FALSE(child.cooked());
    child.send(typed::Enter);
    EXPECT_EQ(child.waitExit(), 0);
    EXPECT_TRUE(child.cooked());
}

}   // namespace

namespace {

// A tmux window of the given size running a program in a scratch directory;
// screen() is what a person sees there.
struct TmuxWindow {
    testing_support::ScratchDirectory dir;
    testing_support::ScratchDirectory sockets;   // tmux leaves its socket behind: here, and removed
    std::string tmux;
    // FILES (name, bytes) are written after the samples, before the program starts.
    TmuxWindow(int columns, int rows, const std::string& environment, const std::string& program,
               const std::vector<std::pair<std::string, std::string>>& files = {}) {
        tmux = "tmux -S " + sockets.path() + "/tmux ";
        for (const char* name : {"MENU.DAT", "MORE.DAT"}) {
            dir.write(name, virtualpc::hostFileBytes(std::string(MENU_SOURCE_DIR) + "/examples/" + name));
        }
        for (auto& f : files) dir.write(f.first, f.second);
        testing_support::commandOutput(tmux + "new-session -d -x " + std::to_string(columns) + " -y " +
                                       std::to_string(rows) + " -s m \"cd '" + dir.path() + "' && " + environment +
                                       " TERM=xterm-256color " + program + "; echo EXITCODE=\\$?; sleep 5\"");
    }
    ~TmuxWindow() { testing_support::commandOutput(tmux + "kill-server"); }
    std::string screen() { return testing_support::commandOutput(tmux + "capture-pane -p -t m"); }
    // The screen with its colours, as capture-pane -e gives them.
    std::string screenWithColours() { return testing_support::commandOutput(tmux + "capture-pane -p -e -t m"); }
    std::string waitFor(const std::string& text) {
        for (int i = 0; i < 100; i++) {
            std::string s = screen();
            if (s.find(text) != std::string::npos) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return screen();
    }
    void keys(const std::string& k) { testing_support::commandOutput(tmux + "send-keys -t m " + k); }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// 80 x 24, the usual window: everything both programs draw is there.
TEST(RealTerminal, EightyByTwentyFourShowsAllOfBothPrograms) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxWindow menu(80, 24, "", std::string(MENU_TERMINAL_PATH) + " --hand-off");
    std::string shown = menu.waitFor("Enter Runs");
    EXPECT_NE(shown.find("MAIN MENU"), std::string::npos) << shown;
    EXPECT_NE(shown.find("DIRECTORY"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Enter Runs  Esc Leaves"), std::string::npos) << shown;
    EXPECT_NE(lines(shown)[0].find(":"), std::string::npos) << "the clock on the first row:\n" << shown;
    menu.keys("Enter");
    std::string after = menu.waitFor("EXITCODE=");
    EXPECT_NE(after.find("wrote " + menu.dir.path() + "/runit.bat for \"DIR /W\""), std::string::npos) << after;

    TmuxWindow builder(80, 24, "", KESTRIL_TERMINAL_PATH);
    EXPECT_NE(builder.waitFor("MENU TITLE?").find("KESTRIL PROGRAM"), std::string::npos);
    builder.keys("office Enter n wp Enter");
    std::string page = builder.waitFor("Select Description?");
    EXPECT_NE(page.find("columns="), std::string::npos) << "the bottom line\n" << page;
    builder.keys("'word processor' Enter Enter wp.exe Enter Enter Enter y n");
    EXPECT_NE(builder.waitFor("done!!!").find("done!!!"), std::string::npos) << builder.screen();
    EXPECT_NE(builder.waitFor("EXITCODE=0").find("EXITCODE=0"), std::string::npos) << builder.screen();
    // On Linux the command keeps the case it was typed in, and a new file
    // has LF line ends.
    EXPECT_EQ(builder.dir.read("MENU.DAT").rfind("OFFICE,,,\nWP,Word Processor,,wp.exe\n", 0), 0u)
        << builder.dir.read("MENU.DAT");
}

// The builder's ways out on Linux: Esc and y leave without saving (0),
// Ctrl+C ends it as DOS does, with the exit status of an interrupted job.
TEST(RealTerminal, TheBuilderLeavesWithEscOrCtrlCAndSavesNothing) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string sample = virtualpc::hostFileBytes(std::string(MENU_SOURCE_DIR) + "/examples/MENU.DAT");
    struct {
        const char* keys;
        const char* status;
        const char* shown;
    } cases[] = {
        // Esc and a letter at once would be Alt with the letter: y follows
        // once the question shows.
        {"Escape", "EXITCODE=0", "Not Saved: MENU.DAT Is As It Was"},
        {"C-c", "EXITCODE=130", "^C"},
    };
    for (auto& c : cases) {
        TmuxWindow builder(80, 25, "", KESTRIL_TERMINAL_PATH);
        builder.waitFor("MENU TITLE?");
        builder.keys(std::string("office Enter n ") + c.keys);
        if (std::string(c.keys) == "Escape") {
            builder.waitFor("Leave Without Saving?");
            builder.keys("y");
        }
        std::string after = builder.waitFor(c.status);
        EXPECT_NE(after.find(c.status), std::string::npos) << c.keys << "\n" << after;
        EXPECT_NE(after.find(c.shown), std::string::npos) << c.keys << "\n" << after;
        EXPECT_EQ(builder.dir.read("MENU.DAT"), sample) << c.keys;
        EXPECT_FALSE(builder.dir.exists("MENU.OLD")) << c.keys;
    }
}

// Without a UTF-8 locale the frame comes from the line-drawing set, never
// blanks.
// Two KESTRILs on one menu file would trip over each other's scratch files:
// while one asks its questions, a second one in that directory is refused
// with a line that says why, and the first one saves.
TEST(RealTerminal, ASecondBuilderOnTheSameDirectoryIsRefused) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is missing";
    TmuxWindow first(80, 25, "", KESTRIL_TERMINAL_PATH);
    ASSERT_NE(first.waitFor("MENU TITLE?").find("MENU TITLE?"), std::string::npos) << first.screen();
    std::string second = testing_support::commandOutput("cd '" + first.dir.path() + "' && " + KESTRIL_TERMINAL_PATH +
                                                        " </dev/null 2>&1; echo exit=$?");
    EXPECT_NE(second.find("another KESTRIL is changing a menu in " + first.dir.path()), std::string::npos) << second;
    EXPECT_NE(second.find("exit=1"), std::string::npos) << second;
    first.keys("T Enter n Enter Enter y n");
    EXPECT_NE(first.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << first.screen();
    EXPECT_EQ(first.dir.read("MENU.DAT").rfind("T,", 0), 0u) << first.dir.read("MENU.DAT");
    EXPECT_NE(first.dir.read("MENU.OLD"), "") << "the sample is the backup";
}

// In a UTF-8 locale what is typed in KESTRIL is written as UTF-8, and a
// menu file in UTF-8 shows each character in one cell (■ for one the cells
// cannot hold, a wide one too), with the frame in its place; the item runs
// with its own bytes.
TEST(RealTerminal, Utf8IsTypedShownAndRunAsWritten) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxWindow builder(80, 25, "LANG=C.UTF-8", KESTRIL_TERMINAL_PATH);
    builder.waitFor("MENU TITLE?");
    builder.keys("T Enter n files Enter Lists Enter Enter 'echo grüße(P)' Enter Enter Enter y n");
    EXPECT_NE(builder.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << builder.screen();
    EXPECT_NE(builder.dir.read("MENU.DAT").find("FILES,Lists,,echo grüße(P)\n"), std::string::npos)
        << builder.dir.read("MENU.DAT");

    const std::string menuFile =
        "ÜBERSICHT – Café ╬,,,\nGRÖSSE,Die Größe,,echo Größe 日本語(P)\n日本語の名前,Zurück,,true\n";
    TmuxWindow menu(80, 25, "LANG=C.UTF-8", MENU_TERMINAL_PATH, {{"MENU.DAT", menuFile}});
    std::string s = menu.waitFor("GRÖSSE");
    EXPECT_NE(s.find("ÜBERSICHT ■ Café ╬"), std::string::npos) << s;
    for (const std::string& line : lines(s)) {
        if (line.find("GRÖSSE") == std::string::npos) continue;
        EXPECT_NE(line.find("■■■■■■ "), std::string::npos) << line;
        std::string trimmed = line.substr(0, line.find_last_not_of(' ') + 1);
        EXPECT_EQ(trimmed.substr(trimmed.size() - 3), "║") << line;
        size_t frameCells = 0;
        for (unsigned char c : trimmed) frameCells += (c & 0xC0) != 0x80;
        EXPECT_EQ(frameCells, 76u) << "the right frame in column 76\n" << s;
    }
    menu.keys("Enter");
    s = menu.waitFor("Press Enter");
    EXPECT_NE(s.find("Größe 日本語"), std::string::npos) << s;
}

// On Linux a command in KESTRIL holds 255 characters; one longer than its
// row scrolls there (the row shows its end), is written whole and runs
// whole; the 256th key is refused and said.
TEST(RealTerminal, ALongCommandIsTypedWrittenAndRunWhole) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string command = "echo " + std::string(230, 'a') + " THE-END";
    TmuxWindow builder(80, 25, "", KESTRIL_TERMINAL_PATH);
    builder.waitFor("MENU TITLE?");
    builder.keys("T Enter n sync Enter Copies Enter Enter '" + command + "'");
    std::string s = builder.waitFor("a THE-END");
    std::string row;
    for (const std::string& line : lines(s))
        if (line.find("Command?") != std::string::npos) row = line;
    EXPECT_NE(row.find("aaaa THE-END"), std::string::npos) << s;
    EXPECT_EQ(row.find("echo"), std::string::npos) << "the row shows the end of the command\n" << s;
    const std::string full = command + std::string(255 - command.size(), 'z');
    builder.keys("'" + std::string(255 - command.size() + 1, 'z') + "'");
    EXPECT_NE(builder.waitFor("This Answer Is Full").find("This Answer Is Full: 255 Characters"), std::string::npos)
        << builder.screen();
    builder.keys("Enter Enter Enter y n");
    EXPECT_NE(builder.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << builder.screen();
    std::string written = builder.dir.read("MENU.DAT");
    EXPECT_NE(written.find("SYNC,Copies,," + full + "\n"), std::string::npos) << written;

    TmuxWindow menu(80, 25, "", std::string(MENU_TERMINAL_PATH) + " --print >choice.txt; echo CODE=\\$?",
                    {{"MENU.DAT", written}});
    menu.waitFor("Copies");
    menu.keys("Enter");
    EXPECT_NE(menu.waitFor("CODE=").find("CODE=0"), std::string::npos) << menu.screen();
    EXPECT_EQ(menu.dir.read("choice.txt"), full + "\n");
}

// A save on a file system that is full (a tmpfs of 16 KiB, filled) says
// "Disk Full", not "Access Denied", and leaves the menu file as it was. As
// root only (it mounts one).
TEST(RealTerminal, AFullFileSystemIsDiskFull) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    for (const char* locale : {"LANG=C", "LANG=C.UTF-8"}) {
        testing_support::ScratchDirectory place;
        std::string full = place.path() + "/full";
        testing_support::commandOutput("mkdir '" + full + "' && mount -t tmpfs -o size=16k tmpfs '" + full +
                                       "' && printf 'OLD,,,\\n' >'" + full + "/MENU.DAT' && dd if=/dev/zero of='" +
                                       full + "/filler' bs=1k 2>/dev/null");
        {
            TmuxWindow builder(80, 25, locale, "cd '" + full + "' && " + KESTRIL_TERMINAL_PATH);
            builder.waitFor("MENU TITLE?");
            builder.keys("T Enter n Enter Enter y n");
            std::string s = builder.waitFor("EXITCODE=");
            EXPECT_NE(s.find("Disk Full"), std::string::npos) << locale << "\n" << s;
            EXPECT_EQ(s.find("Access Denied"), std::string::npos) << locale << "\n" << s;
            EXPECT_EQ(virtualpc::hostFileBytes(full + "/MENU.DAT"), "OLD,,,\n") << locale;
        }   // the window and its shell out of the mount first
        testing_support::commandOutput("umount '" + full + "' || umount -l '" + full + "'");
    }
}

TEST(RealTerminal, AnyLocaleDrawsAVisibleFrame) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    for (const char* environment : {"LANG=C LC_ALL=", "LC_ALL=C"}) {
        TmuxWindow menu(80, 25, std::string("env -u LANG -u LC_ALL -u LC_CTYPE ") + environment, MENU_TERMINAL_PATH);
        std::string shown = menu.waitFor("Enter Runs");
        std::vector<std::string> rows = lines(shown);
        ASSERT_GT(rows.size(), 10u) << shown;
        std::string frameRow = rows[4];
        size_t marks = 0;
        for (char c : frameRow) marks += c != ' ';
        EXPECT_GT(marks, 60u) << environment << ": the frame's top row is there\n" << shown;
        EXPECT_NE(rows[9].find("DIRECTORY"), std::string::npos) << shown;
    }
}

}   // namespace

namespace {

TEST(KeyDecoder, MouseReportsInSgrCoordinates) {
    terminalpc::KeyDecoder d;
    for (char c : std::string("\x1b[<0;10;5M\x1b[<2;80;25m\x1b[<65;3;4M")) d.feed((unsigned char)c);
    terminalpc::KeyDecoder::MouseEvent e;
    ASSERT_TRUE(d.nextMouse(e));
    EXPECT_EQ(e.button, 0);
    EXPECT_EQ(e.column, 9);
    EXPECT_EQ(e.row, 4);
    EXPECT_TRUE(e.down);
    ASSERT_TRUE(d.nextMouse(e));
    EXPECT_EQ(e.button, 2);
    EXPECT_FALSE(e.down);
    ASSERT_TRUE(d.nextMouse(e));
    EXPECT_EQ(e.button, 65);
    EXPECT_FALSE(d.nextMouse(e));
    EXPECT_FALSE(d.hasKeys());
}

// A click in tmux, as xterm reports it, runs an item of the menu.
TEST(RealTerminal, AClickWithTheMouseRunsAnItem) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxWindow menu(80, 25, "", std::string(MENU_TERMINAL_PATH) + " --hand-off");
    std::string shown = menu.waitFor("Enter Runs");
    std::vector<std::string> rows = lines(shown);
    int row = -1;
    size_t column = 0;
    for (size_t r = 0; r < rows.size(); r++)
        if ((column = rows[r].find("VERSION")) != std::string::npos) {
            row = (int)r;
            break;
        }
    ASSERT_GE(row, 0) << shown;
    std::string at = std::to_string(column + 2) + ";" + std::to_string(row + 1);
    for (int click = 0; click < 2; click++) {   // the first makes it current, the second runs it
        menu.keys("-l '\x1b[<0;" + at + "M'");
        menu.keys("-l '\x1b[<0;" + at + "m'");
        if (click == 0) menu.waitFor("Which DOS this is");
    }
    std::string after = menu.waitFor("EXITCODE=");
    EXPECT_NE(after.find("for \"VER\""), std::string::npos) << after;
    EXPECT_EQ(menu.dir.read("runit.bat"), "REM PLACE m2,MENU.DAT\r\nVER  \r\npause\r\nCD C:\\\r\nC:\r\nMENU.BAT\r\n");
}

}   // namespace

namespace {

// The Linux menu runs what the user picks: in the item's directory, with its
// pause, and the menu comes back; NEST by absolute and relative path; Esc
// ends the loop with 0.
TEST(LinuxMenu, RunsTheChosenItemAndComesBack) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    testing_support::ScratchDirectory place;
    place.write("NEXT.DAT", "NEXT,,,\r\nBACK,Back by a relative path,,(NEST)sub/../MENU.DAT\r\n");
    std::string menu = "LINUX,,,\r\nSHOW,Shows where it runs," + place.path() +
                       ",echo shown in; pwd(P)\r\n"
                       "QUIET,Runs without a pause,,echo quiet > quiet.txt\r\n"
                       "ABSOLUTE,Nests by a full path,,(NEST)" +
                       place.path() +
                       "/NEXT.DAT\r\n"
                       "EXIT,Leave,,DOS,\r\n";
    TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}, {"sub/x", ""}});
    window.waitFor("Shows where it runs");
    window.keys("Enter");
    std::string ran = window.waitFor("Press Enter to return to the menu");
    EXPECT_NE(ran.find("shown in\n" + place.path()), std::string::npos) << ran;
    window.keys("Enter");
    EXPECT_NE(window.waitFor("Shows where it runs").find("LINUX"), std::string::npos) << window.screen();
    window.keys("q");   // QUIET: its first letter, then Enter
    window.waitFor("Runs without a pause");
    window.keys("Enter");
    for (int i = 0; i < 100 && !window.dir.exists("quiet.txt"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(window.dir.read("quiet.txt"), "quiet\n");
    window.waitFor("Runs without a pause");   // back on the item that ran
    window.keys("a");
    window.waitFor("Nests by a full path");
    window.keys("Enter");
    EXPECT_NE(window.waitFor("Back by a relative path").find("NEXT"), std::string::npos) << window.screen();
    window.keys("Enter");
    EXPECT_NE(window.waitFor("Shows where it runs").find("LINUX"), std::string::npos) << window.screen();
    window.keys("Escape");
    EXPECT_NE(window.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << window.screen();
    EXPECT_FALSE(window.dir.exists("runit.bat")) << "the hand-off stays in a directory of its own";
}

// Items run as written and where written: the terminal's modes as found,
// whatever an item leaves (stty raw -echo), blanks kept, directories of any
// length with ~, how a failing item ended shown with a pause; at the end
// the shell has its modes back.
TEST(LinuxMenu, ItemsRunAsWrittenWhereWrittenAndSayHowTheyEnded) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::string menu =
        "LINUX,,,\r\nRAW,Leaves the terminal raw,,stty raw -echo\r\n"
        "PRINTF,Keeps two blanks,,printf '%s|\\n' \"two  spaces\"; echo end-p(P)\r\n"
        "SLASH,In the root,/,pwd; echo end-s(P)\r\nTILDE,At home,~/sub,pwd; echo end-t(P)\r\n"
        "UP,One up,..,pwd; echo end-u(P)\r\nFAIL,Exits with 3,,echo end-f; exit 3\r\n";
    TmuxWindow window(
        80, 25, "",
        std::string("HOME=\\$PWD; export HOME; stty -g > before.txt; ") + MENU_TERMINAL_PATH + "; stty -g > after.txt",
        {{"MENU.DAT", menu}, {"sub/x", ""}});
    ASSERT_NE(window.waitFor("Leaves the terminal raw").find("LINUX"), std::string::npos) << window.screen();
    window.keys("Enter");
    struct Step {
        const char* letter;
        const char* description;
        std::string shown;
    };
    std::string parent = window.dir.path().substr(0, window.dir.path().rfind('/'));
    for (const Step& step : {Step{"p", "Keeps two blanks", "two  spaces|"}, Step{"s", "In the root", "/\nend-s"},
                             Step{"t", "At home", window.dir.path() + "/sub\nend-t"},
                             Step{"u", "One up", parent + "\nend-u"}, Step{"f", "Exits with 3", "end-f\n[exit 3]"}}) {
        window.waitFor("LINUX");
        window.keys(step.letter);
        ASSERT_NE(window.waitFor(step.description).find(step.description), std::string::npos) << window.screen();
        window.keys("Enter");
        // What this item printed, up to its pause (the screen may still
        // hold an earlier item's).
        std::string mark = std::string("end-") + step.letter, ran;
        for (int i = 0; i < 100; i++) {
            ran = window.screen();
            size_t end = ran.rfind(mark);
            if (end != std::string::npos && ran.find("Press Enter to return to the menu", end) != std::string::npos) {
                size_t start = ran.rfind("end-", end == 0 ? 0 : end - 1);
                ran = ran.substr(start == std::string::npos || start == end ? 0 : start);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_NE(ran.find(step.shown), std::string::npos) << step.description << "\n" << ran;
        window.keys("Enter");   // the terminal's own Enter: ICRNL is back after stty raw
        EXPECT_NE(window.waitFor(step.description).find("LINUX"), std::string::npos) << "back on the item\n"
                                                                                     << window.screen();
    }
    window.keys("Escape");
    EXPECT_NE(window.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << window.screen();
    EXPECT_EQ(window.dir.read("after.txt"), window.dir.read("before.txt"));
    EXPECT_NE(window.dir.read("before.txt"), "");
}

// Installed with any prefix, menu shows the sample installed beside it (a
// copy marked by the test), not the source tree's nor the configured one.
TEST(LinuxMenu, AnInstallAnywhereShowsItsOwnSample) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    testing_support::ScratchDirectory prefix;
    ASSERT_EQ(std::system(("cmake --install '" MENU_BUILD_DIR "' --prefix '" + prefix.path() + "' >/dev/null").c_str()),
              0);
    std::string sample = prefix.read("share/menushell/linux/MENU.DAT");
    ASSERT_FALSE(sample.empty());
    prefix.write("share/menushell/linux/MENU.DAT", "INSTALLED COPY" + sample.substr(sample.find(',')));
    TmuxWindow window(80, 25, "cd sub &&", prefix.path() + "/bin/menu", {{"sub/x", ""}});
    EXPECT_NE(window.waitFor("INSTALLED COPY").find("INSTALLED COPY"), std::string::npos) << window.screen();
    window.keys("Escape");
    window.waitFor("EXITCODE=");
}

// The clock on the terminal shows the wall clock's second: read half a
// second after a second begins, the time on the screen is that second's.
TEST(LinuxMenu, TheClockShowsTheWallClocksSecond) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH);
    window.waitFor("MAIN MENU");
    for (int look = 0; look < 3; look++) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        long toHalf = (1500000000L - now.tv_nsec) % 1000000000L;   // to the next half second
        std::this_thread::sleep_for(std::chrono::nanoseconds(toHalf));
        clock_gettime(CLOCK_REALTIME, &now);
        std::tm local;
        localtime_r(&now.tv_sec, &local);
        char expected[16];
        std::snprintf(expected, sizeof expected, "%d:%02d:%02d%s", local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12,
                      local.tm_min, local.tm_sec, local.tm_hour < 12 ? "am" : "pm");
        std::string shown = window.screen();
        EXPECT_NE(shown.find(expected), std::string::npos) << "at " << expected << "\n" << shown;
    }
    window.keys("Escape");
    window.waitFor("EXITCODE=");
}

// A (NEST) item whose file is missing or cannot be read: a notice with the
// reason, and the menu stays (on DOS the shell ends, as for its first file).
TEST(LinuxMenu, ANestedFileThatDoesNotOpenIsSaidAndTheMenuStays) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::string menu = "LINUX,,,\r\nTYPO,A mistyped file,,(NEST)NOFILE.DAT\r\nNEXT,The next one,,true\r\n";
    TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}});
    window.waitFor("A mistyped file");
    window.keys("Enter");
    std::string notice = window.waitFor("Press A Key");
    EXPECT_NE(notice.find("Cannot Open  NOFILE.DAT"), std::string::npos) << notice;
    EXPECT_NE(notice.find("No Such File"), std::string::npos) << notice;
    window.keys("Space");
    window.keys("Right");
    EXPECT_NE(window.waitFor("The next one").find("LINUX"), std::string::npos) << "the menu stays\n" << window.screen();
    window.keys("Escape");
    EXPECT_NE(window.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << window.screen();
}

// After an item the menu comes back where it was: on the item that ran, in
// the submenu, and in a nested menu file. (Each item pauses, so that the
// menu read afterwards is the one drawn again, not the one before.)
TEST(LinuxMenu, TheMenuComesBackOnTheItemThatRan) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::string menu =
        "LINUX,,,\r\nONE,Main one,,true\r\nNEST,To the next file,,(NEST)NEXT.DAT\r\n"
        "SUB,To the submenu,,SWAP\r\nTOOLS,SUBMENU,,\r\nS1,Sub one,,true\r\nS2,Sub two,,true\r\n"
        "S3,Sub three,,true\r\nS4,Sub four,,true\r\nS5,Sub five,,echo ran-s5(P)\r\nS6,Sub six,,true\r\n";
    std::string next = "NEXT,,,\r\nN1,Next one,,true\r\nN2,Next two,,true\r\nN3,Next three,,echo ran-n3(P)\r\n";
    TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}, {"NEXT.DAT", next}});
    window.waitFor("Main one");
    window.keys("s");   // SUB, then into the submenu
    window.waitFor("To the submenu");
    window.keys("Enter");
    window.waitFor("Sub six");
    for (const char* key : {"Home", "Right", "Right", "Right", "Right"}) window.keys(key);
    ASSERT_NE(window.waitFor("Sub five").find("Sub five"), std::string::npos) << window.screen();
    window.keys("Enter");
    window.waitFor("ran-s5");
    window.keys("Enter");   // the pause: the menu comes next
    std::string back = window.waitFor("Sub five");
    EXPECT_NE(back.find("TOOLS"), std::string::npos) << "back in the submenu on S5\n" << back;
    EXPECT_NE(back.find("Sub five"), std::string::npos) << back;

    TmuxWindow nested(80, 25, "", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}, {"NEXT.DAT", next}});
    nested.waitFor("Main one");
    nested.keys("n");
    nested.waitFor("To the next file");
    nested.keys("Enter");
    nested.waitFor("Next one");
    nested.keys("End");
    ASSERT_NE(nested.waitFor("Next three").find("Next three"), std::string::npos) << nested.screen();
    nested.keys("Enter");
    nested.waitFor("ran-n3");
    nested.keys("Enter");
    back = nested.waitFor("Next three");
    EXPECT_NE(back.find("NEXT"), std::string::npos) << "back in NEXT.DAT on N3\n" << back;
    EXPECT_NE(back.find("Next three"), std::string::npos) << back;
}

// Paths as long as Linux allows: a menu file 450 characters down and a
// nested one named by such a path open, and nothing is cut.
TEST(LinuxMenu, MenuFilesDeepDownOpen) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    testing_support::ScratchDirectory top;
    std::string deep = top.path() + "/" + std::string(200, 'd') + "/" + std::string(200, 'e');
    testing_support::commandOutput("mkdir -p '" + deep + "'");
    testing_support::commandOutput("printf 'LONG,,,\\nDEEP,Deeper,,(NEST)" + deep + "/SUB.DAT\\n' >'" + deep +
                                   "/MENU.DAT' && printf 'DEEP SUB,,,\\nONE,The one,,true\\n' >'" + deep + "/SUB.DAT'");
    TmuxWindow menu(80, 25, "", std::string(MENU_TERMINAL_PATH) + " '" + deep + "/MENU.DAT'");
    EXPECT_NE(menu.waitFor("Deeper").find("DEEP"), std::string::npos) << menu.screen();
    menu.keys("Enter");
    EXPECT_NE(menu.waitFor("DEEP SUB").find("The one"), std::string::npos) << menu.screen();
}

// Messages a Linux user can act on: a menu file that will not open is said
// with its path as given and the reason, before any screen, and a control
// byte in a name never reaches the terminal.
TEST(LinuxMenu, AMenuFileThatWillNotOpenIsSaidPlainly) {
    std::string missing =
        testing_support::commandOutput(std::string(MENU_TERMINAL_PATH) + " /nonexistent/x.dat 2>&1; echo status=$?");
    EXPECT_NE(missing.find("menu: cannot open /nonexistent/x.dat: No such file or directory\nstatus=1"),
              std::string::npos)
        << missing;
    std::string printed = testing_support::commandOutput(
        std::string(MENU_TERMINAL_PATH) + " --print \"$(printf '/tmp/\\033[31mred')\" 2>&1; echo status=$?");
    EXPECT_NE(printed.find("menu: cannot open /tmp/?[31mred: No such file or directory\nstatus=2"), std::string::npos)
        << printed;
    std::string longPath;
    while (longPath.size() < 4100) longPath += "/" + std::string(200, 'd');
    std::string cut =
        testing_support::commandOutput(std::string(MENU_TERMINAL_PATH) + " " + longPath + " 2>&1; echo status=$?");
    EXPECT_NE(cut.find("menu: cannot open " + longPath +
                       ": the path is longer than the 4095 characters menu holds\nstatus=1"),
              std::string::npos)
        << cut.substr(0, 200);
    testing_support::ScratchDirectory empty;
    std::string bare = testing_support::commandOutput("cd '" + empty.path() + "' && " + MENU_TERMINAL_PATH +
                                                      " NOPE.DAT 2>&1; echo status=$?");
    EXPECT_NE(bare.find("menu: cannot open NOPE.DAT: it is neither in " + empty.path() + " nor in "), std::string::npos)
        << bare;
}

// On Linux a line of up to 1,022 characters is read whole: a command of 300
// runs as written. A longer one is never run cut with its tail as an
// invented item: the file is refused, naming the line, and --print prints
// nothing; a nested one is said and the menu stays. (DOS reads 118 and the
// rest as the next line, as it always has.)
TEST(LinuxMenu, ALineTooLongIsRefusedNotCut) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string rsync = "rsync -av --delete \"$HOME/Documents/\" /media/backup/";
    std::string command300 = rsync + std::string(300 - rsync.size(), 'x');
    TmuxWindow whole(80, 25, "", std::string(MENU_TERMINAL_PATH) + " --print >choice.txt; echo CODE=\\$?",
                     {{"MENU.DAT", "LINUX,,,\r\nSYNC,Copies,," + command300 + "\r\n"}});
    whole.waitFor("Copies");
    whole.keys("Enter");
    EXPECT_NE(whole.waitFor("CODE=").find("CODE=0"), std::string::npos) << whole.screen();
    EXPECT_EQ(whole.dir.read("choice.txt"), command300 + "\n");

    std::string longLine = "SYNC,Copies,," + rsync + std::string(1500, 'x') + "\r\n";
    std::string menu = "LINUX,,,\r\n" + longLine;
    TmuxWindow printing(80, 25, "",
                        std::string("c=\\$(") + MENU_TERMINAL_PATH + " --print); echo CODE=\\$? CHOICE=[\\$c]; true",
                        {{"MENU.DAT", menu}});
    std::string after = printing.waitFor("CODE=");
    EXPECT_NE(after.find("Line 2 Of  MENU.DAT  Is Longer Than 1022 Characters"), std::string::npos) << after;
    EXPECT_NE(after.find("CODE=2 CHOICE=[]"), std::string::npos) << after;

    TmuxWindow nesting(80, 25, "", MENU_TERMINAL_PATH,
                       {{"MENU.DAT", "LINUX,,,\r\nLONG,Nests a long file,,(NEST)LONG.DAT\r\n"}, {"LONG.DAT", menu}});
    nesting.waitFor("Nests a long file");
    nesting.keys("Enter");
    EXPECT_NE(nesting.waitFor("Press A Key").find("Line 2 Is Longer Than 1022 Characters"), std::string::npos)
        << nesting.screen();
    nesting.keys("Space");
    nesting.keys("Escape");
    EXPECT_NE(nesting.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << nesting.screen();
}

// Under GNU screen, whose default has no alternate screen, an item's output
// starts on a clean screen, not over the menu.
TEST(LinuxMenu, UnderGnuScreenAnItemStartsOnACleanScreen) {
    if (testing_support::commandOutput("command -v screen").empty()) GTEST_SKIP() << "GNU screen is not installed";
    testing_support::ScratchDirectory dir;
    dir.write("MENU.DAT", "LINUX,,,\r\nHELLO,Says hello,,echo hello from the item(P)\r\n");
    dir.write("screenrc", "altscreen off\n");
    std::string name = "menuscreen" + std::to_string(getpid());
    std::string screen = "cd '" + dir.path() + "' && screen -c screenrc -S " + name + " ";
    testing_support::commandOutput(screen + "-d -m env TERM=screen " + MENU_TERMINAL_PATH);
    auto hardcopy = [&] {
        std::remove((dir.path() + "/copy.txt").c_str());
        testing_support::commandOutput(screen + "-X hardcopy '" + dir.path() + "/copy.txt'");
        for (int i = 0; i < 50 && !dir.exists("copy.txt"); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return dir.read("copy.txt");
    };
    auto waitFor = [&](const std::string& text) {
        std::string shown;
        for (int i = 0; i < 100; i++) {
            shown = hardcopy();
            if (shown.find(text) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return shown;
    };
    ASSERT_NE(waitFor("Says hello").find("LINUX"), std::string::npos) << hardcopy();
    testing_support::commandOutput(screen + "-X stuff '\r'");
    std::string ran = waitFor("Press Enter to return");
    EXPECT_NE(ran.find("hello from the item"), std::string::npos) << ran;
    EXPECT_EQ(ran.find("Enter Runs"), std::string::npos) << "the menu is not under the output\n" << ran;
    EXPECT_EQ(ran.find("LINUX"), std::string::npos) << ran;
    testing_support::commandOutput(screen + "-X quit");
}

// At the pause Ctrl+C and Ctrl+\ are no ways out of the menu: Enter then
// returns to it.
TEST(LinuxMenu, CtrlCAtThePauseDoesNotEndTheMenu) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH, {{"MENU.DAT", "LINUX,,,\r\nWAIT,Pauses,,echo paused(P)\r\n"}});
    window.waitFor("Pauses");
    window.keys("Enter");
    window.waitFor("Press Enter to return to the menu");
    window.keys("C-c");
    window.keys("C-\\\\");
    window.keys("Enter");
    EXPECT_NE(window.waitFor("Pauses").find("LINUX"), std::string::npos) << window.screen();
    EXPECT_EQ(window.screen().find("EXITCODE="), std::string::npos) << window.screen();
    window.keys("Escape");
    EXPECT_NE(window.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << window.screen();
}

// Keys typed while an item runs are not the menu's: an impatient Enter does
// not run the next item.
TEST(LinuxMenu, KeysTypedWhileAnItemRunsAreDropped) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::string menu = "LINUX,,,\r\nSLOW,Takes a second,,echo ran >> runs.txt; sleep 1\r\nNEXT,The next one,,true\r\n";
    TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}});
    window.waitFor("Takes a second");
    window.keys("Enter");
    for (int i = 0; i < 100 && !window.dir.exists("runs.txt"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    window.keys("Enter");   // typed while it runs
    window.waitFor("Takes a second");
    window.keys("Right");
    EXPECT_NE(window.waitFor("The next one").find("The next one"), std::string::npos) << window.screen();
    EXPECT_EQ(window.dir.read("runs.txt"), "ran\n");
    window.keys("Escape");
    window.waitFor("EXITCODE=");
}

// SIGTERM or SIGHUP to menu while an item runs: the item's group gets it,
// nothing of the item is left, the terminal is back, no scratch directory
// stays. An item with job control killed with SIGKILL: menu comes back.
TEST(LinuxMenu, SignalsWhileAnItemRunsEndItAndLeaveNothing) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::string menu =
        "LINUX,,,\r\nLONG,Sleeps long,,echo $PPID > menu.pid; echo $$ > item.pid; exec sleep 100\r\n"
        "BASH,A shell with job control,,echo $$ > bash.pid; exec bash --norc -i\r\n";
    for (int sig : {SIGTERM, SIGHUP}) {
        TmuxWindow window(80, 25, "",
                          std::string("mkdir -p tmp; TMPDIR=\\$PWD/tmp; export TMPDIR; stty -g > before.txt; ") +
                              MENU_TERMINAL_PATH + "; echo CODE=\\$?; stty -g > after.txt",
                          {{"MENU.DAT", menu}});
        window.waitFor("Sleeps long");
        window.keys("Enter");
        for (int i = 0; i < 200 && window.dir.read("item.pid").empty(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pid_t menuPid = std::atoi(window.dir.read("menu.pid").c_str()),
              item = std::atoi(window.dir.read("item.pid").c_str());
        ASSERT_GT(menuPid, 0);
        ASSERT_GT(item, 0);
        kill(menuPid, sig);
        std::string after = window.waitFor("EXITCODE=");
        EXPECT_NE(after.find("CODE=" + std::to_string(128 + sig)), std::string::npos) << after;
        EXPECT_NE(kill(item, 0), 0) << "the item is gone";
        EXPECT_EQ(window.dir.read("after.txt"), window.dir.read("before.txt"));
        EXPECT_TRUE(std::filesystem::is_empty(window.dir.path() + "/tmp")) << "no scratch directory left";
    }
    TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}});
    window.waitFor("Sleeps long");
    window.keys("b");
    window.waitFor("A shell with job control");
    window.keys("Enter");
    for (int i = 0; i < 200 && window.dir.read("bash.pid").empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pid_t bash = std::atoi(window.dir.read("bash.pid").c_str());
    ASSERT_GT(bash, 0);
    window.waitFor("bash-");
    kill(bash, SIGKILL);
    EXPECT_NE(window.waitFor("[killed by signal 9]").find("[killed by signal 9]"), std::string::npos)
        << window.screen();
    window.keys("Enter");
    EXPECT_NE(window.waitFor("Sleeps long").find("LINUX"), std::string::npos) << "menu is back\n" << window.screen();
    window.keys("Escape");
    EXPECT_NE(window.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << window.screen();
}

// The run's scratch directory is made when the first item is handed over,
// not before the first screen, and is gone at the end; where none can be
// made the item is not run, the reason is said, and no runit.bat appears
// anywhere else.
TEST(LinuxMenu, TheScratchDirectoryComesWithTheFirstItem) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string menu = "T,,,\nONE,The one,,echo RAN-ONE(P)\n";
    TmuxWindow window(80, 25, "mkdir -p tmp; TMPDIR=\\$PWD/tmp", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}});
    window.waitFor("The one");
    EXPECT_TRUE(std::filesystem::is_empty(window.dir.path() + "/tmp")) << "nothing made before the first item";
    window.keys("Enter");
    window.waitFor("RAN-ONE");
    EXPECT_FALSE(std::filesystem::is_empty(window.dir.path() + "/tmp"));
    window.keys("Enter");
    window.waitFor("The one");
    window.keys("Escape");
    EXPECT_NE(window.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << window.screen();
    EXPECT_TRUE(std::filesystem::is_empty(window.dir.path() + "/tmp"));

    TmuxWindow nowhere(80, 25, "TMPDIR=/nonexistent", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}});
    nowhere.waitFor("The one");
    nowhere.keys("Enter");
    std::string s = nowhere.waitFor("EXITCODE=");
    EXPECT_NE(s.find("Could Not Write  runit.bat"), std::string::npos) << s;
    EXPECT_EQ(s.find("Remains"), std::string::npos) << s;
    EXPECT_NE(s.find("menu: no scratch directory in /nonexistent/menu.XXXXXX"), std::string::npos) << s;
    EXPECT_NE(s.find("EXITCODE=1"), std::string::npos) << s;
    EXPECT_EQ(s.find("RAN-ONE"), std::string::npos) << s;
    EXPECT_FALSE(nowhere.dir.exists("runit.bat"));
}

// An item that leaves the menu system ends the menu as Esc does, also where
// it names a directory (the hand-off then holds only the change of it).
TEST(LinuxMenu, AnItemThatLeavesEndsTheMenuWhereverItPoints) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string menu = "T,,,\nEXIT,Leaves,/tmp,DOS\n";
    struct {
        const char* mode;
        const char* result;
    } cases[] = {{"", "EXITCODE=0"}, {" --print", "EXITCODE=1"}};
    for (auto& c : cases) {
        TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH + std::string(c.mode), {{"MENU.DAT", menu}});
        window.waitFor("Leaves");
        window.keys("Enter");
        std::string s = window.waitFor("EXITCODE=");
        EXPECT_NE(s.find(c.result), std::string::npos) << c.mode << "\n" << s;
        EXPECT_EQ(s.find("menu:"), std::string::npos) << c.mode << "\n" << s;
    }
}

// The script mode: the command of the chosen item on standard output, the
// menu on the terminal; 0 chosen, 1 Esc; a menu file by absolute path and
// by ../ from another directory.
TEST(LinuxMenu, PrintModeGivesTheChoiceToAScript) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    struct {
        const char* key;
        const char* result;
    } cases[] = {{"Enter", "CODE=0 CHOICE=[DIR /W]"}, {"Escape", "CODE=1 CHOICE=[]"}};
    for (auto& c : cases) {
        TmuxWindow window(
            80, 25, "cd sub &&",
            std::string("c=\\$(") + MENU_TERMINAL_PATH + " --print ../MENU.DAT); echo CODE=\\$? CHOICE=[\\$c]; true",
            {{"sub/x", ""}});
        window.waitFor("The files of the start directory");
        window.keys(c.key);
        std::string after = window.waitFor("CODE=");
        EXPECT_NE(after.find(c.result), std::string::npos) << c.key << "\n" << after;
    }
    TmuxWindow absolute(80, 25, "cd / &&", std::string("true; ") + MENU_TERMINAL_PATH + " --print");
    std::string path = absolute.dir.path() + "/MENU.DAT";
    TmuxWindow byPath(80, 25, "cd / &&", std::string(MENU_TERMINAL_PATH) + " --print " + path);
    EXPECT_NE(byPath.waitFor("The files of the start directory").find("MAIN MENU"), std::string::npos)
        << byPath.screen();
}

// The notice of a small window in the terminal's own colours, wrapped to it;
// q leaves with nothing printed that does not fit.
TEST(LinuxMenu, TheSmallWindowNoticeIsReadable) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxWindow window(40, 12, "", MENU_TERMINAL_PATH);
    std::string shown = window.waitFor("press q to leave");
    EXPECT_NE(shown.find("This screen needs a terminal of at"), std::string::npos) << shown;
    std::string coloured = window.screenWithColours();
    EXPECT_EQ(coloured.find("\x1b[30m"), std::string::npos) << coloured;
    EXPECT_EQ(coloured.find("\x1b[40m"), std::string::npos) << coloured;
    window.keys("q");
    std::string after = window.waitFor("EXITCODE=");
    EXPECT_NE(after.find("EXITCODE=1"), std::string::npos) << after;
    for (auto& line : lines(after)) EXPECT_LE(line.size(), 40u) << line;
}

// Without an alternate screen (vt100) nothing of the menu stays behind.
TEST(LinuxMenu, WithoutAnAlternateScreenTheScreenIsLeftClean) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxWindow window(80, 25, "TERM=vt100", std::string("env TERM=vt100 ") + MENU_TERMINAL_PATH);
    window.waitFor("Enter Runs");
    window.keys("Escape");
    std::string after = window.waitFor("EXITCODE=");
    EXPECT_EQ(after.find("DIRECTORY"), std::string::npos) << after;
    EXPECT_EQ(after.find("Enter Runs"), std::string::npos) << after;
}

// Help and the version need no terminal.
TEST(LinuxMenu, HelpAndVersionNeedNoTerminal) {
    // The help words in any case, with no terminal: the usage and 0.
    for (const char* word : {"--help", "--HELP", "--HeLp", "-h", "-H", "-?", "/?"}) {
        for (const char* program : {MENU_TERMINAL_PATH, KESTRIL_TERMINAL_PATH}) {
            std::string help = testing_support::commandOutput("{ " + std::string(program) + " '" + word +
                                                              "' < /dev/null; echo status=$?; } | cat");
            std::string usage = std::string(program) == MENU_TERMINAL_PATH ? "usage: menu" : "usage: KESTRIL";
            EXPECT_NE(help.find(usage), std::string::npos) << program << " " << word << "\n" << help;
            EXPECT_NE(help.find("status=0"), std::string::npos) << program << " " << word << "\n" << help;
        }
    }
    EXPECT_NE(testing_support::commandOutput(std::string(MENU_TERMINAL_PATH) + " --help").find("man menu"),
              std::string::npos);
    EXPECT_NE(testing_support::commandOutput(std::string(MENU_TERMINAL_PATH) + " -V | cat").find("Version"),
              std::string::npos);
}

// -N sends no mouse sequence at all.
TEST(LinuxMenu, NoMouseWithN) {
    PtyChild child(SmallMenu, 25, 80, nullptr, "-N");
    ASSERT_TRUE(child.readUntil("ONE")) << child.output;
    child.send(typed::Esc);
    child.waitExit();
    EXPECT_EQ(child.output.find("\x1b[?100"), std::string::npos) << "no mouse mode at all";
}

// Signals with no use of their own end the menu with the terminal put back;
// SIGXFSZ (a file size limit) is ignored, so a write fails as on a full disk.
TEST(TerminalRestored, EveryTerminatingSignal) {
    for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU}) {
        PtyChild child(SmallMenu);
        ASSERT_TRUE(child.readUntil("ONE")) << sig;
        kill(child.pid, sig);
        int killedBy = 0;
        EXPECT_EQ(child.waitExit(&killedBy), -1) << sig;
        EXPECT_EQ(killedBy, sig);
        EXPECT_TRUE(child.cooked()) << sig;
        EXPECT_NE(child.output.rfind("\x1b[?1049l"), std::string::npos) << sig << ": left the alternate screen";
    }
    PtyChild limited(SmallMenu);
    ASSERT_TRUE(limited.readUntil("ONE"));
    kill(limited.pid, SIGXFSZ);
    limited.send(typed::Enter);
    EXPECT_EQ(limited.waitExit(), 0);
    EXPECT_TRUE(limited.cooked());
}

}   // namespace
