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

// Makes a menu file with a title line and N numbered items, each line ended by CR LF. With n = 2
// the items are ITEM1 and ITEM2; with 0 only the title is left.
std::string itemsMenu(int n) {
    std::string s = "T,,,\r\n";
    for (int i = 1; i <= n; i++)
        s += "ITEM" + std::to_string(i) + ",Description number " + std::to_string(i) + ",,X\r\n";
    return s;
}

// Runs eight sessions on three terminal descriptions at three window sizes, 72 runs in all.
// ReplayDriver does the checking inside each run: when the program looks for a key and the display
// has changed, it paints, compares the emulator with the PC, and only then lets the script act.
TEST(TerminalReplay, EveryStepShowsThePcScreenOnEveryTerminal) {
    // One menu serves most sessions, so its order matters to their scripts: four presses of Down
    // lead to NEST, which names the OTHER.DAT written below, and CALC has the fifth field PW that
    // the password session answers.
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
        // This decides how bright text is checked. With 16 colours or more, PC colour 14 must show
        // as index 11 (Ansi[6] is 3, plus 8); with fewer it must show as index 3 in bold.
        bool sixteen = caps.colors >= 16;
        for (auto& s : sessions) {
            // The sizes cover the three layouts: 25 x 80 fits exactly, 24 x 80 puts the top at -1
            // so that the PC's first row is hidden, and 30 x 90 starts at row 2, column 5, with a
            // border around it to check.
            for (auto size : {std::pair<int, int>{25, 80}, {24, 80}, {30, 90}}) {
                int rows = size.first, columns = size.second;
                // Machine, writer and emulator are new for each run, so no cell or colour left by
                // one session can hide a difference in the next.
                Machine m;
                m.files.write("MENU.DAT", s.menu);
                m.files.write("OTHER.DAT", "OTHER,,,\r\nA,,,B\r\n");
                std::vector<virtualpc::ScriptStep> steps;
                std::string error;
                ASSERT_TRUE(virtualpc::parseScript(s.script, steps, error)) << error;
                virtualpc::ScriptDriver script(steps, 100);
                TerminalWriter writer(caps, true);
                // The writer and the emulator must agree on the size, or positions and line ends
                // would mean different things to them.
                writer.resize(rows, columns);
                Replay replay(rows, columns);
                replay.feed(writer.enter());
                ReplayDriver driver(script, writer, replay, sixteen, rows, columns);
                // The driver wraps the script's own driver, which is why pc.run is called
                // directly: Machine::run would install a plain ScriptDriver and nothing would be
                // painted.
                m.pc.setDriver(&driver);
                m.pc.powerOn(3);
                m.pc.run(menuMain, s.args);
                // Only the earliest difference is kept, with its step number, since one wrong cell
                // can linger through later paintings.
                EXPECT_EQ(driver.firstDifference, "") << term << ", " << rows << " x " << columns << ", " << s.what;
                // An empty difference proves nothing if nothing was painted, so at least three
                // paintings are required.
                EXPECT_GT(driver.steps, 2) << s.what;
            }
        }
    }
}

// The writer's reason to be: few bytes. For the benchmark's menus at 80 x 25
// under two terminal descriptions, the bytes of the first screen and of the
// screen after each key (and after a clock tick) may not grow: a test
// fails with the old and the new figure. Lower a figure here when the
// writer gets cheaper. (Bytes are exact; no timing is involved.)
TEST(TerminalReplay, TheWriterKeepsToItsByteBudget) {
    std::string ten = "TEN ITEMS,,,\r\n";
    for (const char* n : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India", "Juliet"})
        ten += std::string(n) + ",The " + n + " item,,X.EXE\r\n";
    std::string big = "FORTY-NINE ITEMS,,,\r\n";
    for (int i = 1; i <= 49; i++)
        big += "ITEM" + std::to_string(i) + ",The item numbered " + std::to_string(i) + ",,RUN.EXE\r\n";
    // A rule of dashes as an item's description: a run of one character,
    // which a terminal that repeats gets once, with a count.
    const std::string ruled = "TOOLS,,,\r\nDisks,The disk tools,,X.EXE\r\nRule," + std::string(50, '-') +
                              ",,X.EXE\r\nFiles,The file tools,,X.EXE\r\n";
    struct Budget {
        const char* term;
        const char* what;
        // Points at one of the three menu strings above, which outlive the table.
        const std::string* menu;
        const char* script;   // after the first screen
        // Upper limits in bytes for paints[0] and paints[1]. For Down on xterm-256color a second
        // painting of 54 bytes passes and one of 55 fails.
        size_t firstScreen, afterStep;
    };
    // clang-format off
    const Budget budgets[] = {
        {"xterm-256color", "Down",      &ten,   "key Down\n",   1024, 54},
        {"xterm-256color", "Up",        &ten,   "key Up\n",     1024, 50},
        {"xterm-256color", "Tab",       &ten,   "key Tab\n",    1024, 40},
        {"xterm-256color", "End",       &ten,   "key End\n",    1024, 50},
        {"xterm-256color", "a letter",  &ten,   "key d\n",      1024, 41},
        {"xterm-256color", "a tick",    &ten,   "wait 1\n",     1024, 13},
        {"xterm-256color", "PgDn",      &big,   "key PgDn\n",   1185, 221},
        {"xterm-256color", "a rule",    &ruled, "key Down\n",   927, 53},
        {"linux",          "Down",      &ten,   "key Down\n",   1030, 58},
        {"linux",          "Up",        &ten,   "key Up\n",     1030, 54},
        {"linux",          "Tab",       &ten,   "key Tab\n",    1030, 44},
        {"linux",          "End",       &ten,   "key End\n",    1030, 54},
        {"linux",          "a letter",  &ten,   "key d\n",      1030, 45},
        {"linux",          "a tick",    &ten,   "wait 1\n",     1030, 20},
        {"linux",          "PgDn",      &big,   "key PgDn\n",   1191, 213},
    };
    // clang-format on
    for (const Budget& b : budgets) {
        TerminalCapabilities caps;
        ASSERT_TRUE(terminalpc::loadTerminalCapabilities(b.term, caps)) << b.term;
        Machine m;
        m.files.write("MENU.DAT", *b.menu);
        std::vector<virtualpc::ScriptStep> steps;
        std::string error;
        ASSERT_TRUE(virtualpc::parseScript(b.script, steps, error)) << error;
        virtualpc::ScriptDriver script(steps, 100);
        TerminalWriter writer(caps, true);
        writer.resize(25, 80);
        Replay replay(25, 80);
        // The opening bytes go straight to the emulator and not through the driver, so they do not
        // count towards the first screen.
        replay.feed(writer.enter());
        ReplayDriver driver(script, writer, replay, caps.colors >= 16, 25);
        m.pc.setDriver(&driver);
        m.pc.powerOn(3);
        m.pc.run(menuMain, {"MENU"});
        // This one must stop the test, because the checks below index the first two paintings.
        ASSERT_GE(driver.paints.size(), 2u) << b.term << ", " << b.what;
        // The picture is checked along with the size, or a writer that left cells out would pass
        // as a cheap one.
        EXPECT_EQ(driver.firstDifference, "") << b.term << ", " << b.what;
        EXPECT_LE(driver.paints[0], b.firstScreen) << b.term << ", " << b.what << ": the first screen grew from "
                                                   << b.firstScreen << " to " << driver.paints[0] << " bytes";
        // Only the second painting is weighed; any that follow are checked for their picture
        // alone.
        EXPECT_LE(driver.paints[1], b.afterStep)
            << b.term << ", " << b.what << ": grew from " << b.afterStep << " to " << driver.paints[1] << " bytes";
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
    // The size stays 25 x 80, so the layout is the same and what is tested is the drawing over a
    // spoiled screen.
    replay.resize(25, 80);
    // Five rows' worth of text at 80 columns, written from wherever the cursor stands. It bypasses
    // the writer, whose idea of the screen is now wrong.
    replay.feed(std::string(400, 'x'));   // someone else wrote over it
    writer.resize(25, 80);
    // Must come before paint: it sets forceRedraw, without which cells believed unchanged could be
    // skipped and the x's would stay.
    driver.forget();
    // Called by hand because the program has ended and will not look for a key again. The PC still
    // holds its last screen to compare with.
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
    // An ordinary run is enough here, as only the screen left at the end is painted. ReplayDriver
    // would not do: it expects the PC's own cells, not a notice.
    m.run(menuMain, {"MENU"}, "screen\n", 0);
    TerminalWriter writer(caps, true);
    writer.resize(12, 40);
    Replay replay(12, 40);
    terminalpc::ScreenPainting painting;
    replay.feed(terminalpc::paintScreen(m.pc, writer, painting, true, true));
    // The rows are joined without line breaks, so a phrase is found only where wrapping does not
    // split it. The first one looked for has 34 characters and fits in a row of 40.
    std::string text;
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 40; x++) {
            VTermScreenCell cell;
            vterm_screen_get_cell(replay.screen, VTermPos{y, x}, &cell);
            text += cell.chars[0] ? (char)cell.chars[0] : ' ';
            // A blank shows no foreground, so its colour is let pass; the background is visible in
            // every cell and is checked in all 480.
            EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || cell.chars[0] == 0 || cell.chars[0] == ' ')
                << y << "," << x;
            EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << y << "," << x;
        }
    EXPECT_NE(text.find("This screen needs a terminal of at"), std::string::npos) << text;
    EXPECT_NE(text.find("press q to leave"), std::string::npos) << text;
}

}   // namespace
