// The real keyboard on DOS: DOSBox in a window under Xvfb, keys typed with
// xdotool, so that they pass through the keyboard interrupt as on a PC.
#include <gtest/gtest.h>

#include "pc/virtual/hostFile.h"
#include "tests/support/dosboxRunner.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testing_support::DosMachine;
using testing_support::savedScreenDump;

namespace {

#define REQUIRE_REAL_KEYBOARD()                                                                                 \
    do {                                                                                                        \
        if (testing_support::dosBuildDirectory().empty() || !testing_support::toolInstalled("dosbox") ||        \
            !testing_support::toolInstalled("Xvfb") || !testing_support::toolInstalled("xdotool")) {            \
            if (std::getenv("MENU_REQUIRE_DOS")) FAIL() << "the dos build, DOSBox, Xvfb or xdotool is missing"; \
            GTEST_SKIP() << "the dos build, DOSBox, Xvfb or xdotool is missing";                                \
        }                                                                                                       \
    } while (0)

// Types KEYS into DOSBox running RUN.BAT; every wait is for a marker file the
// batch writes, and the run ends when the batch has written ENDED.TXT.
bool typeInto(DosMachine& dos, const std::string& batch, const std::string& keys) {
    dos.drive.write("RUN.BAT", batch + "echo ended> ENDED.TXT\r\n");
    std::string command = std::string("'") + MENU_SOURCE_DIR + "/tests/dos/realKeyboard.sh' '" + dos.drive.path() +
                          "' '" + keys + " file:ENDED.TXT'";
    return std::system(command.c_str()) == 0 && dos.drive.exists("ENDED.TXT");
}

// What this DOSBox does with a break typed on its keyboard: nothing. A
// program that polls DOS with no guard at all (BRKWAIT), and the menu built
// without its guard (NOGUARD), both live through Ctrl+C and Ctrl+Break, and
// the BIOS keeps no break flag. So in DOSBox the real keyboard cannot show
// the guard blocking a break; the virtual PC's tests, which model DOS's
// break handling, show that. Should this DOSBox ever deliver breaks, this
// test fails, and the one below becomes the proof with NOGUARD as the build
// that must fail it.
TEST(RealKeyboard, DosBoxDeliversNoBreakToDosFromItsKeyboard) {
    REQUIRE_REAL_KEYBOARD();
    DosMachine dos;
    dos.drive.write("MENU.DAT", "NO GUARD,,,\r\nONE,First,,DOS\r\nSTOP,Ends the shell here,,(NEST)NOFILE.DAT\r\n");
    ASSERT_TRUE(
        typeInto(dos,
                 "@echo off\r\nBRKSTATE CLEAR\r\nBRKWAIT\r\necho up> MENUUP.TXT\r\nNOGUARD -R\r\n"
                 "BRKSTATE STATE.TXT\r\nSCRSAVE K.SCR\r\n",
                 "file:STARTED.TXT ctrl+c ctrl+Break n file:MENUUP.TXT pause:500 ctrl+c ctrl+Break Down Return"))
        << dos.drive.read("dosbox.log");
    EXPECT_TRUE(dos.drive.exists("SURVIVED.TXT")) << "a break typed at BRKWAIT reached DOS";
    std::string screen = savedScreenDump(dos.drive.read("K.SCR"));
    EXPECT_NE(screen.find("Could Not Open  NOFILE.DAT"), std::string::npos) << "NOGUARD lived to take Down and Enter\n"
                                                                            << screen;
    EXPECT_EQ(dos.drive.read("STATE.TXT").substr(0, 7), "break=0");
}

// The menu through every Ctrl+C and Ctrl+Break the real keyboard can type:
// it stays, nothing is drawn over it, the lock keys reach it, and on the way
// out the keyboard and break vectors are back as they were.
TEST(RealKeyboard, TheMenuStaysThroughCtrlCAndCtrlBreakAndPutsTheVectorsBack) {
    REQUIRE_REAL_KEYBOARD();
    DosMachine dos;
    dos.drive.write("MENU.DAT", "REAL KEYBOARD,,,\r\nONE,First,,DOS\r\nSTOP,Ends the shell here,,(NEST)NOFILE.DAT\r\n");
    // Alt with Break is DOSBox's own pause key and never reaches DOS.
    ASSERT_TRUE(typeInto(dos,
                         "@echo off\r\nBRKSTATE BEFORE.TXT\r\necho up> MENUUP.TXT\r\nMENUSH -R\r\n"
                         "BRKSTATE AFTER.TXT\r\nSCRSAVE K.SCR\r\n",
                         "file:MENUUP.TXT pause:500 ctrl+c ctrl+Break shift+ctrl+c alt+ctrl+c shift+ctrl+Break Down "
                         "Num_Lock Caps_Lock pause:500 ctrl+F5 pause:500 Return"))
        << dos.drive.read("dosbox.log");
    std::string screen = savedScreenDump(dos.drive.read("K.SCR"));
    EXPECT_NE(screen.find("REAL KEYBOARD"), std::string::npos) << screen << dos.drive.read("dosbox.log");
    EXPECT_EQ(screen.find("^C"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Could Not Open  NOFILE.DAT"), std::string::npos) << "Down reached STOP\n" << screen;
    EXPECT_NE(screen.find("CAPS NUM"), std::string::npos) << screen;
    std::string before = dos.drive.read("BEFORE.TXT"), after = dos.drive.read("AFTER.TXT");
    EXPECT_NE(before.find("int9="), std::string::npos) << before;
    EXPECT_EQ(after, before) << "the vectors 9 and 23h are back after the menu";

    // Keep the screenshot for people to look at.
    std::string capture = testing_support::commandOutput("ls '" + dos.drive.path() + "/CAPTURE' | head -1");
    while (!capture.empty() && capture.back() == '\n') capture.pop_back();
    ASSERT_FALSE(capture.empty()) << "no screenshot";
    std::string keep = std::string(MENU_ARTEFACT_DIR) + "/realKeyboardMenu.png";
    testing_support::commandOutput("mkdir -p '" MENU_ARTEFACT_DIR "' && cp '" + dos.drive.path() + "/CAPTURE/" +
                                   capture + "' '" + keep + "'");
    std::ifstream png(keep, std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    testing_support::commandOutput("rm -rf '" + dos.drive.path() + "/CAPTURE'");
    (void)std::remove((dos.drive.path() + "/dosbox.log").c_str());
}

}   // namespace

namespace {

// The mouse through DOSBox's own mouse driver, moved and clicked with
// xdotool: a click makes an item current, a second runs it, through the
// whole MENU.BAT cycle, and the menu comes back. (DOSBox takes the first
// click to lock the mouse; after that it reads motion.)
TEST(RealMouse, AClickRunsAnItemThroughTheMenuBatCycle) {
    REQUIRE_REAL_KEYBOARD();
    DosMachine dos;
    dos.drive.write("MENU.BAT", virtualpc::hostFileBytes(std::string(MENU_SOURCE_DIR) + "/examples/MENU.BAT"));
    dos.drive.write("MENU.DAT",
                    "MOUSE,,,\r\nPROBE,,,ECHO PROBE>> C:\\TRACE.TXT\r\nSECOND,,,ECHO SECOND>> C:\\TRACE.TXT\r\n");
    // The pointer starts mid-screen, on row 12, column 40; SECOND is at
    // columns 45 to 50 of row 12.
    ASSERT_TRUE(typeInto(
        dos, "@echo off\r\necho up> MENUUP.TXT\r\nCALL MENU\r\n",
        "file:MENUUP.TXT pause:800 cell:12,40 click:1 by:48,0 click:1 click:1 file:TRACE.TXT pause:800 Escape"))
        << dos.drive.read("dosbox.log");
    EXPECT_EQ(dos.drive.read("TRACE.TXT"), "SECOND\r\n");
    EXPECT_EQ(dos.drive.read("RUNIT.BAT"), "") << "the menu came back, and Esc left it";
}

}   // namespace
