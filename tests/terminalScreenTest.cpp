// The terminal machine: the sample menu in a real terminal (tmux), and the
// terminal put back on every way out (a pseudo-terminal).
#include <gtest/gtest.h>

#include "pc/virtual/hostFile.h"

#include "tests/support/machineHarness.h"
#include "tests/support/terminalHarness.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <fstream>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using testing_support::haveTmux;
using testing_support::lines;
using testing_support::PtyChild;
using testing_support::SmallMenu;
using testing_support::TmuxWindow;
namespace typed = testing_support::typed;

namespace {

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

// Whether the menu is waiting in write(2): /proc's system call number.
bool blockedInWrite(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    return (in >> number) && number == SYS_write;
}

// A terminal nobody reads (a stopped ssh client): once the menu's writes
// fill it, SIGTERM and SIGHUP still end the menu, its terminal put back as
// far as it takes bytes, without waiting for a reader that never comes.
TEST(TerminalRestored, ASignalEndsTheMenuThoughNobodyReadsTheTerminal) {
    for (int sig : {SIGTERM, SIGHUP}) {
        PtyChild child(SmallMenu);
        ASSERT_TRUE(child.readUntil("ONE")) << child.output;
        // Each new size is a whole screen drawn again, and nobody reads it.
        bool blocked = false;
        for (int i = 0; i < 2000 && !blocked; i++) {
            winsize ws{25, (unsigned short)(i % 2 ? 80 : 81), 0, 0};
            ioctl(child.master, TIOCSWINSZ, &ws);
            for (int j = 0; j < 20 && !blocked; j++) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                blocked = blockedInWrite(child.pid);
            }
        }
        ASSERT_TRUE(blocked) << "the menu's writes never filled the terminal";
        kill(child.pid, sig);
        int status = 0;
        bool ended = false;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!ended && std::chrono::steady_clock::now() < end) {
            ended = waitpid(child.leader, &status, WNOHANG) == child.leader;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(ended) << "signal " << sig << ": the menu is still waiting to write";
        if (!ended) continue;
        child.leader = child.pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig) << "signal " << sig;
        EXPECT_TRUE(child.cooked()) << "signal " << sig << ": the terminal modes came back";
    }
}

// The same while an item runs that fills the terminal nobody reads: the
// item ends, and so does the menu.
TEST(TerminalRestored, ASignalEndsAnItemAndTheMenuThoughNobodyReadsTheTerminal) {
    PtyChild child("T\r\nFLOOD,Writes and writes,,yes\r\n", 25, 80, nullptr, "-S");
    ASSERT_TRUE(child.readUntil("FLOOD")) << child.output;
    child.send(typed::Enter);
    auto childOf = [](pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        pid_t found = 0;
        return (in >> found) ? found : 0;
    };
    pid_t item = 0;   // the sh of the item, or the yes it started
    for (int i = 0; i < 5000 && item == 0; i++) {
        for (pid_t p = childOf(child.pid); p > 0 && item == 0; p = childOf(p))
            if (blockedInWrite(p)) item = p;
        if (item == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(item, 0) << "the item never filled the terminal";
    kill(child.pid, SIGTERM);
    int status = 0;
    bool ended = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!ended && std::chrono::steady_clock::now() < end) {
        ended = waitpid(child.leader, &status, WNOHANG) == child.leader;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ended) << "the menu is still waiting for the terminal";
    child.leader = child.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM);
    std::ifstream stat("/proc/" + std::to_string(item) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    EXPECT_TRUE(close == std::string::npos || all.compare(close, 3, ") Z") == 0) << "the item is gone: " << all;
}

// Smaller than 80 x 24: a notice, and no key reaches the hidden menu; the
// menu comes when the window grows, and 80 x 24 is enough.
TEST(TerminalScreen, ASmallTerminalShowsANoticeAndKeysDoNothingUntilItGrows) {
    PtyChild child(SmallMenu, 20, 80);
    EXPECT_TRUE(child.readUntil("at least 80 x 24; this one is 80 x 20")) << child.output;
    EXPECT_EQ(child.output.find("ONE"), std::string::npos);
    // The keys are read (and dropped) before the window grows.
    EXPECT_TRUE(child.typeAndWaitUntilRead(typed::Enter + typed::Esc + typed::Tab + typed::Enter)) << child.output;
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

// A character typed at the menu beyond ASCII is no key: its UTF-8 bytes
// would be the menu's extended keys (the 8Ah of 'ъ' is Home, the 8Eh of
// 'ю' Down). From the second item, Enter runs the second item.
TEST(TerminalScreen, TextTypedAtTheMenuMovesNothing) {
    // clang-format off
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"Cyrillic", "ћэюъ"},         // D1 9B, 8D, 8E, 8A: Right Up Down Home
        {"CJK", "上下"},              // E4 B8 8A, 8B: Home Left
        {"kana", "ネノノ"},           // E3 83 8D, 8E, 8E: Up Down Down
        {"emoji", "\xF0\x9F\x8E\x8A"},   // F0 9F 8E 8A: PgDn Down Home
    };
    // clang-format on
    for (const auto& c : cases) {
        PtyChild child("T,,,\nONE,First,,echo one\nTWO,Second,,echo two\nTHREE,Third,,echo three\n");
        ASSERT_TRUE(child.readUntil("THREE")) << c.first;
        child.send("\x1b[B");   // Down: the second item
        child.send(c.second + typed::Enter);
        EXPECT_EQ(child.waitExit(), 0) << c.first << "\n" << child.output;
        EXPECT_NE(child.dir.read("runit.bat").find("\necho two "), std::string::npos) << c.first << "\n"
                                                                                      << child.dir.read("runit.bat");
    }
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

// The most memory the menu's process has held, in KiB (VmHWM).
long peakKilobytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// What the menu may hold at most, whatever the window; the sanitizers'
// shadow memory and quarantine come on top of the program's own.
#ifdef MENU_SANITIZED
constexpr long PeakBoundKilobytes = 64L * 1024;
#else
constexpr long PeakBoundKilobytes = 16L * 1024;
#endif

TEST(TerminalScreen, AHugeWindowCostsNoMoreThanALargeOne) {
    // Started in a large window, then in a huge one, and the other way:
    // each size is drawn, and the huge one takes no more memory (the
    // writer once held every cell of it, 196 MB at 3000 x 1000).
    struct {
        unsigned short rows, columns, thenRows, thenColumns;
    } cases[] = {{100, 320, 1000, 3000}, {1000, 3000, 100, 320}};
    long peak[2] = {0, 0};
    for (int i = 0; i < 2; i++) {
        auto& c = cases[i];
        PtyChild child(SmallMenu, c.rows, c.columns);
        ASSERT_TRUE(child.readUntil("First")) << c.columns << " x " << c.rows;
        child.output.clear();
        winsize ws{c.thenRows, c.thenColumns, 0, 0};
        ioctl(child.master, TIOCSWINSZ, &ws);   // the menu's group gets SIGWINCH
        EXPECT_TRUE(child.readUntil("First")) << "drawn again at " << c.thenColumns << " x " << c.thenRows;
        peak[i] = peakKilobytes(child.pid);
        EXPECT_GT(peak[i], 0);
        EXPECT_LT(peak[i], PeakBoundKilobytes)
            << c.columns << " x " << c.rows << " then " << c.thenColumns << " x " << c.thenRows;
    }
    EXPECT_LT(peak[1] - peak[0], 512) << "the huge window first: " << peak[1] << " KiB, the large: " << peak[0];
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

// A change another program makes to the menu file while KESTRIL asks (an
// editor that writes it over in place, with the same size, or one that
// renames a new file over it) is kept as it is: the new menu goes beside it
// as MENU.NEW, the screen says so, and the backup is not touched.
TEST(RealTerminal, AChangeMadeWhileTheBuilderAsksIsKept) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is missing";
    for (bool inPlace : {true, false}) {
        TmuxWindow builder(80, 25, "", KESTRIL_TERMINAL_PATH);
        ASSERT_NE(builder.waitFor("MENU TITLE?").find("MENU TITLE?"), std::string::npos) << builder.screen();
        std::string changed = builder.dir.read("MENU.DAT");
        ASSERT_GT(changed.size(), 1u);
        changed[0] = changed[0] == 'X' ? 'Y' : 'X';
        if (inPlace) {
            std::ofstream(builder.dir.path() + "/MENU.DAT", std::ios::binary | std::ios::in) << changed;
        } else {
            builder.dir.write("edited", changed);
            ASSERT_EQ(std::rename((builder.dir.path() + "/edited").c_str(), (builder.dir.path() + "/MENU.DAT").c_str()),
                      0);
        }
        builder.keys("T Enter n Enter Enter y n");
        std::string after = builder.waitFor("EXITCODE=");
        EXPECT_NE(after.find("EXITCODE=1"), std::string::npos) << after;
        EXPECT_NE(after.find("Your Menu File MENU.DAT Was Changed Meanwhile: Left As It Is"), std::string::npos)
            << after;
        EXPECT_NE(after.find("The New Menu Is In MENU.NEW"), std::string::npos) << after;
        EXPECT_EQ(builder.dir.read("MENU.DAT"), changed) << (inPlace ? "in place" : "renamed over");
        EXPECT_EQ(builder.dir.read("MENU.NEW").rfind("T,", 0), 0u) << builder.dir.read("MENU.NEW");
        EXPECT_FALSE(builder.dir.exists("MENU.OLD"));
    }
}

// In a UTF-8 locale what is typed in KESTRIL is written as UTF-8, and a
// menu file in UTF-8 shows each character in its columns (a wide one in
// two), with the frame in its place; the item runs with its own bytes.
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
    EXPECT_NE(s.find("ÜBERSICHT – Café ╬"), std::string::npos) << s;
    for (const std::string& line : lines(s)) {
        if (line.find("GRÖSSE") == std::string::npos) continue;
        EXPECT_EQ(testing_support::displayColumnOf(line, "日本語の名前"), 45) << s;
        EXPECT_EQ(testing_support::rightFrameColumn(line), 75) << "the right frame in column 76\n" << s;
    }
    menu.keys("Enter");
    s = menu.waitFor("Press Enter");
    EXPECT_NE(s.find("Größe 日本語"), std::string::npos) << s;
}

// TEXT as a terminal in the C locale shows it: a character beyond ASCII
// (with the marks joined to it) a ? in each of its columns.
std::string asInTheCLocale(const std::string& text) {
    std::vector<std::string> characters;
    virtualpc::utf8Characters(text, &characters);
    std::string out;
    for (const std::string& c : characters) {
        int columns = virtualpc::columnsOfCharacter(virtualpc::codeOf(c));
        if (columns == 0 && !out.empty())
            out.back() = '?';
        else
            out += c.size() == 1 ? c : std::string((size_t)columns, '?');
    }
    return out;
}

// A menu in each script in tmux. In a UTF-8 locale the second item's name
// is in the grid's second column, the description centred by its columns,
// the frame's right side in column 76; in the C locale each character
// beyond ASCII is a ? in each of its columns, and the frame stays.
TEST(RealTerminal, EveryScriptShowsInItsColumns) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    for (const testing_support::ScriptCase& c : testing_support::scriptCases()) {
        std::string file = "T,,,\nA,Plain,,true\n" + c.name + "," + c.description + ",,true\n";
        for (bool utf8 : {true, false}) {
            std::string locale = utf8 ? "LANG=C.UTF-8" : "LANG=C";
            TmuxWindow menu(80, 25, "env -u LC_ALL -u LC_CTYPE " + locale, MENU_TERMINAL_PATH, {{"MENU.DAT", file}});
            std::string s = menu.waitFor("Plain");
            if (utf8) {
                menu.keys("Tab");
                s = menu.waitFor(c.description);
            }
            std::string items, shown;
            for (const std::string& line : lines(s)) {
                if (line.find(" A ") != std::string::npos) items = line;
                if (utf8 && line.find(c.description) != std::string::npos) shown = line;
            }
            if (!utf8) {
                std::string name = asInTheCLocale(c.nameShown);
                EXPECT_EQ(items.substr(45, name.size()), name) << c.what << " " << locale << "\n" << s;
                EXPECT_EQ(items.find_last_not_of(' '), 75u) << c.what << " " << locale << "\n" << s;
                continue;
            }
            EXPECT_EQ(testing_support::displayColumnOf(items, c.nameShown), 45) << c.what << "\n" << s;
            EXPECT_EQ(testing_support::rightFrameColumn(items), 75) << c.what << "\n" << s;
            EXPECT_EQ(testing_support::displayColumnOf(shown, c.description),
                      40 - testing_support::displayColumns(c.description) / 2)
                << c.what << "\n"
                << s;
            EXPECT_EQ(testing_support::rightFrameColumn(shown), 75) << c.what << "\n" << s;
        }
    }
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

// Without a UTF-8 locale the frame comes from the line-drawing set; where
// smacs shifts to the second set (tmux, GNU screen), that set is made the
// line-drawing one first, or the frame shows as the letters lqqk.
TEST(TerminalScreen, TheLineDrawingSetIsMadeReadyBeforeItIsUsed) {
    for (const char* term : {"TERM=tmux-256color", "TERM=screen"}) {
        const char* before = std::getenv("LC_ALL");
        std::string kept = before ? before : "";
        setenv("LC_ALL", "C", 1);
        PtyChild child(SmallMenu, 25, 80, term);
        if (before)
            setenv("LC_ALL", kept.c_str(), 1);
        else
            unsetenv("LC_ALL");
        ASSERT_TRUE(child.readUntil("ONE")) << term << ": " << child.output;
        size_t shift = child.output.find('\x0e');
        ASSERT_NE(shift, std::string::npos) << term << ": the frame is drawn from the second set";
        EXPECT_LT(child.output.find("\x1b)0"), shift) << term << ": the second set is the line-drawing one";
        child.send(typed::Esc);
        child.waitExit();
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
