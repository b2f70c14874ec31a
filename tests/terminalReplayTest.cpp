// The terminal writer's bytes, replayed into a real terminal emulator
// (libvterm), give exactly the virtual PC's screen after every step: every
// cell's character and colours, for several terminal descriptions.
#include <gtest/gtest.h>

#include "shell/shell.h"
#include "tests/support/machineHarness.h"
#include "tests/support/terminalReplay.h"

using terminalpc::CellStyle;
using terminalpc::TerminalCapabilities;
using terminalpc::TerminalWriter;
using testing_support::Machine;
using testing_support::Replay;
using testing_support::ReplayDriver;

namespace {

std::string itemsMenu(int n) {
    std::string s = "T,,,\r\n";
    for (int i = 1; i <= n; i++)
        s += "ITEM" + std::to_string(i) + ",Description number " + std::to_string(i) + ",,X\r\n";
    return s;
}

TEST(TerminalReplay, EveryStepShowsThePcScreenOnEveryTerminal) {
    const std::string sample =
        "MAIN,,,,BOSS\r\nWP,Write letters,C:\\WP,WP.EXE\r\nCALC,Sums,,CALC.EXE,PW\r\nDB,Data,,DB.EXE\r\n"
        "NEST,Another menu,,(NEST)OTHER.DAT\r\nTOOLS,The submenu,,SWAP\r\nTOOLS,SUBMENU,,\r\n"
        "CHK,Check,,CHKDSK\r\nBACK,Back,,SWAP\r\n";
    struct Session {
        const char* what;
        std::string menu;
        std::vector<std::string> args;
        std::string script;
    } sessions[] = {
        {"every movement key",
         sample,
         {"MENU"},
         "key Down Up Right Left Tab Space Home End Shift+Tab\nkey c d w\nwait 2\n"},
        {"SWAP and back", sample, {"MENU"}, "key End Up Enter\nkey Enter\nkey Home\n"},
        {"NEST", sample, {"MENU"}, "key Down Down Down Down Enter\nkey Enter\n"},
        {"the password prompt", sample, {"MENU"}, "key Right Enter\ntype pw\nkey Backspace Enter\n"},
        {"blanking and waking", sample, {"MENU", "-I1"}, "wait 130\nkey Down\nkey Down\n"},
        {"the 49-item window", itemsMenu(49), {"MENU"}, "key End\nkey PgUp PgUp\nkey Home\nkey PgDn\n"},
        {"monochrome", sample, {"MENU", "-B"}, "key Down Right\n"},
        {"bright colours", sample, {"MENU", "-Mt14", "-La11", "-Bk4"}, "key Down\n"},
    };
    for (const char* term : {"xterm-256color", "linux", "xterm-color"}) {
        TerminalCapabilities caps;
        ASSERT_TRUE(terminalpc::loadTerminalCapabilities(term, caps)) << term;
        bool sixteen = caps.colors >= 16;
        for (auto& s : sessions) {
            for (auto size : {std::pair<int, int>{25, 80}, {24, 80}, {30, 90}}) {
                int rows = size.first, columns = size.second;
                Machine m;
                m.files.write("MENU.DAT", s.menu);
                m.files.write("OTHER.DAT", "OTHER,,,\r\nA,,,B\r\n");
                std::vector<virtualpc::ScriptStep> steps;
                std::string error;
                ASSERT_TRUE(virtualpc::parseScript(s.script, steps, error)) << error;
                virtualpc::ScriptDriver script(steps, 100);
                TerminalWriter writer(caps, true);
                writer.resize(rows, columns);
                Replay replay(rows, columns);
                replay.feed(writer.enter());
                ReplayDriver driver(script, writer, replay, sixteen, rows, columns);
                m.pc.setDriver(&driver);
                m.pc.powerOn(3);
                m.pc.run(menuMain, s.args);
                EXPECT_EQ(driver.firstDifference, "") << term << ", " << rows << " x " << columns << ", " << s.what;
                EXPECT_GT(driver.steps, 2) << s.what;
            }
        }
    }
}

// A resize in the middle: nothing is known any more, and all is drawn again.
TEST(TerminalReplay, AResizeDrawsTheWholeScreenAgain) {
    TerminalCapabilities caps;
    ASSERT_TRUE(terminalpc::loadTerminalCapabilities("xterm-256color", caps));
    Machine m;
    m.files.write("MENU.DAT", itemsMenu(10));
    std::vector<virtualpc::ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(virtualpc::parseScript("key Down\nkey Down\n", steps, error));
    virtualpc::ScriptDriver script(steps, 100);
    TerminalWriter writer(caps, true);
    writer.resize(25, 80);
    Replay replay(25, 80);
    ReplayDriver driver(script, writer, replay, true, 25);
    m.pc.setDriver(&driver);
    m.pc.powerOn(3);
    m.pc.run(menuMain, {"MENU"});
    replay.resize(25, 80);
    replay.feed(std::string(400, 'x'));   // someone else wrote over it
    writer.resize(25, 80);
    driver.forget();
    driver.paint(m.pc);
    EXPECT_EQ(driver.firstDifference, "");
}

// The small window's notice through the same painting: its words, wrapped
// to the window, in the terminal's own colours.
TEST(TerminalReplay, TheSmallWindowNoticeIsTheTerminalsOwnColours) {
    TerminalCapabilities caps;
    ASSERT_TRUE(terminalpc::loadTerminalCapabilities("xterm-256color", caps));
    Machine m;
    m.files.write("MENU.DAT", itemsMenu(3));
    m.pc.powerOn(3);
    m.run(menuMain, {"MENU"}, "screen\n", 0);
    TerminalWriter writer(caps, true);
    writer.resize(12, 40);
    Replay replay(12, 40);
    terminalpc::ScreenPainting painting;
    replay.feed(terminalpc::paintScreen(m.pc, writer, painting, true, true));
    std::string text;
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 40; x++) {
            VTermScreenCell cell;
            vterm_screen_get_cell(replay.screen, VTermPos{y, x}, &cell);
            text += cell.chars[0] ? (char)cell.chars[0] : ' ';
            EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || cell.chars[0] == 0 || cell.chars[0] == ' ')
                << y << "," << x;
            EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << y << "," << x;
        }
    EXPECT_NE(text.find("This screen needs a terminal of at"), std::string::npos) << text;
    EXPECT_NE(text.find("press q to leave"), std::string::npos) << text;
}

}   // namespace
