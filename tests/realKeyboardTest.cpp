// The real keyboard on DOS: DOSBox in a window under Xvfb, keys typed with
// xdotool, so that they pass through the keyboard interrupt as on a PC.
#include <gtest/gtest.h>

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

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}


TEST(RealKeyboard, CtrlCAndCtrlBreakDoNothingInTheMenuAndWorkAgainAfterIt) {
    if (testing_support::dosBuildDirectory().empty() || !have("dosbox") || !have("Xvfb") || !have("xdotool")) {
        if (std::getenv("MENU_REQUIRE_DOS")) FAIL() << "the dos build, DOSBox, Xvfb or xdotool is missing";
        GTEST_SKIP() << "the dos build, DOSBox, Xvfb or xdotool is missing";
    }
    DosMachine dos;
    dos.drive.write("MENU.DAT", "REAL KEYBOARD,,,\r\nONE,First,,DOS\r\nSTOP,Ends the shell here,,(NEST)NOFILE.DAT\r\n");
    dos.drive.write("RUN.BAT", "@echo off\r\necho up> MENUUP.TXT\r\nMENU -R\r\nSCRSAVE K.SCR\r\nBRKWAIT\r\n");
    // Every Ctrl+C and Ctrl+Break while the menu runs; Down, Num Lock, Caps
    // Lock; DOSBox's screenshot; Enter on STOP ends the shell with the menu
    // on the screen; then a Ctrl+C at BRKWAIT, after the shell. (Alt with
    // Break is DOSBox's own pause key and never reaches DOS.)
    std::string keys = "file:MENUUP.TXT pause:1000 ctrl+c ctrl+Break shift+ctrl+c alt+ctrl+c shift+ctrl+Break Down "
                       "Num_Lock Caps_Lock pause:500 ctrl+F5 pause:500 Return file:STARTED.TXT pause:300 ctrl+c "
                       "pause:1000 y pause:500";
    std::string command = std::string("'") + MENU_SOURCE_DIR + "/tests/dos/realKeyboard.sh' '" + dos.drive.path() + "' '" + keys + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << dos.drive.read("dosbox.log");
    std::string screen = savedScreenDump(dos.drive.read("K.SCR"));
    EXPECT_NE(screen.find("REAL KEYBOARD"), std::string::npos) << "the menu stayed through every Ctrl+C and Ctrl+Break\n" << screen << dos.drive.read("dosbox.log");
    EXPECT_EQ(screen.find("^C"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Could Not Open  NOFILE.DAT"), std::string::npos) << "Down reached STOP\n" << screen;
    EXPECT_NE(screen.find("CAPS NUM"), std::string::npos) << screen;
    EXPECT_TRUE(dos.drive.exists("STARTED.TXT"));
    EXPECT_FALSE(dos.drive.exists("SURVIVED.TXT")) << "Ctrl+C at the DOS prompt ended BRKWAIT";

    // Keep the screenshot for people to look at.
    std::string capture = testing_support::commandOutput("ls '" + dos.drive.path() + "/CAPTURE' | head -1");
    while (!capture.empty() && capture.back() == '\n') capture.pop_back();
    ASSERT_FALSE(capture.empty()) << "no screenshot";
    std::string keep = std::string(MENU_ARTEFACT_DIR) + "/realKeyboardMenu.png";
    testing_support::commandOutput("mkdir -p '" MENU_ARTEFACT_DIR "' && cp '" + dos.drive.path() + "/CAPTURE/" + capture + "' '" + keep + "'");
    std::ifstream png(keep, std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    testing_support::commandOutput("rm -rf '" + dos.drive.path() + "/CAPTURE'");
    std::remove((dos.drive.path() + "/dosbox.log").c_str());
}

}  // namespace
