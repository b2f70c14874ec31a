// The menu screen: the layout cell for cell, as golden screens and as tables.
#include <gtest/gtest.h>

#include "shell/shell.h"
#include "tests/support/machineHarness.h"

using testing_support::Machine;
using testing_support::matchesGolden;
using testing_support::row;

namespace {

// A row as a person reads it, trailing blanks cut; substr counts glyphs.
std::u32string shownRow(const Machine& m, int r) {
    std::string utf8 = testing_support::trimRight(virtualpc::screenRow(m.pc, r));
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t v = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n; k++) v = (v << 6) | ((unsigned char)utf8[i + k] & 0x3F);
        out += v;
        i += (size_t)n;
    }
    return out;
}

std::string menuWith(int items, const std::string& title = "MAIN MENU", bool submenu = false) {
    std::string bytes = title + ",,,\r\n";
    for (int i = 1; i <= items; i++)
        bytes += "Item" + std::to_string(i) + ",Description of item " + std::to_string(i) + ",,CMD" +
                 std::to_string(i) + "\r\n";
    if (submenu) bytes += "TOOLS,SUBMENU,,,\r\nDISK,Disk tools,,CHKDSK\r\nBACK,Back to the main menu,,SWAP\r\n";
    return bytes;
}

// Shows the menu and returns the screen after the first drawing.
std::string shown(Machine& m, const std::string& bytes, std::vector<std::string> args = {"MENU"},
                  const std::string& script = "screen\n") {
    m.files.write("MENU.DAT", bytes);
    auto run = m.run(menuMain, args, script, 0);
    EXPECT_FALSE(run.screens.empty());
    return run.screens.empty() ? "" : run.screens.back();
}

TEST(MenuScreen, GoldenLayoutsForTheExampleCounts) {
    for (int items : {1, 2, 7, 8, 10, 11, 12, 21}) {
        Machine m;
        EXPECT_TRUE(matchesGolden(shown(m, menuWith(items)), "items" + std::to_string(items) + ".screen")) << items;
    }
}

TEST(MenuScreen, ItemsSitWhereTheGridFormulaPutsThem) {
    struct {
        int items;
        int index;
        int row, column;
    } cases[] = {
        {1, 1, 13, 15}, {2, 1, 12, 25},   {2, 2, 12, 45},   {7, 1, 11, 15},   {7, 3, 11, 55},   {7, 7, 15, 15},
        {8, 8, 15, 45}, {10, 10, 16, 45}, {11, 11, 16, 35}, {12, 12, 15, 55}, {21, 21, 18, 55}, {21, 1, 6, 15},
    };
    for (auto& c : cases) {
        Machine m;
        shown(m, menuWith(c.items));
        std::string name = "Item" + std::to_string(c.index);
        EXPECT_EQ(row(m.pc, c.row).substr(c.column, name.size()), name) << c.items << " items, item " << c.index;
    }
}

TEST(MenuScreen, TitleBoxAndDescriptionPositions) {
    Machine ten;
    shown(ten, menuWith(3, "ABCDEFGHIJ"));
    EXPECT_EQ(shownRow(ten, 3).substr(32), U"╔" + std::u32string(14, U'═') + U"╗");
    EXPECT_EQ(shownRow(ten, 4).substr(28, 23), U"════╣  ABCDEFGHIJ  ╠═══");
    EXPECT_TRUE(matchesGolden(virtualpc::screenDump(ten.pc), "title10.screen"));
    Machine eleven;
    shown(eleven, menuWith(3, "ABCDEFGHIJK"));
    EXPECT_EQ(shownRow(eleven, 3).substr(32), U"╔" + std::u32string(15, U'═') + U"╗");
    EXPECT_TRUE(matchesGolden(virtualpc::screenDump(eleven.pc), "title11.screen"));

    struct {
        const char* description;
        int column;
    } cases[] = {{"123456789", 36}, {"1234567890", 35}};
    for (auto& c : cases) {
        Machine m;
        shown(m, std::string("T,,,\r\nA,") + c.description + ",,X\r\n");
        EXPECT_EQ(row(m.pc, 20).substr(c.column - 1, 10), " " + std::string(c.description).substr(0, 9))
            << c.description;
    }
}

TEST(MenuScreen, FooterWidthFollowsTheNotice) {
    Machine even;   // "Enter Runs  Esc Leaves": 22 characters
    shown(even, menuWith(2));
    EXPECT_EQ(shownRow(even, 22).substr(27), U"║  Enter Runs  Esc Leaves ║");
    EXPECT_EQ(shownRow(even, 23).substr(27), U"╚═════════════════════════╝");
    Machine odd;   // "Enter Runs The Item": 19 characters, box of 20
    shown(odd, menuWith(2), {"MENU", "-E"});
    EXPECT_EQ(shownRow(odd, 22).substr(28), U"║  Enter Runs The Item  ║");
    EXPECT_TRUE(matchesGolden(virtualpc::screenDump(odd.pc), "footerOdd.screen"));
}

TEST(MenuScreen, MonochromeAndColour) {
    Machine mono;
    mono.pc.powerOn(7);
    EXPECT_TRUE(matchesGolden(shown(mono, menuWith(4, "MONO"), {"MENU"}), "monochrome.screen"));
    EXPECT_EQ(mono.pc.callCount(virtualpc::Call::SetMode), 0);   // mode 7 is never set
    EXPECT_EQ(mono.pc.border(), 0);
    Machine forced;
    EXPECT_TRUE(matchesGolden(shown(forced, menuWith(4, "FORCED"), {"MENU", "-B"}), "forcedMonochrome.screen"));
    Machine colour;
    shown(colour, menuWith(4), {"MENU", "-Bk0"});
    EXPECT_EQ(colour.pc.callCount(virtualpc::Call::SetOverscan) + colour.pc.callCount(virtualpc::Call::SetPalette),
              0);   // background 0: no border call
    Machine blue;
    shown(blue, menuWith(4));
    EXPECT_EQ(blue.pc.border(), 1);
    Machine cga;
    cga.pc.setAdapterEga(false);
    shown(cga, menuWith(4));
    EXPECT_EQ(cga.pc.callCount(virtualpc::Call::SetPalette), 1);
    EXPECT_EQ(cga.pc.border(), 1);
}

TEST(MenuScreen, SubmenuViewHighlightsItsLastItemAndRedrawsPartly) {
    Machine m;
    m.files.write("MENU.DAT",
                  "MAIN,,,\r\nItem1,One,,CMD\r\nTOOLS,To the tools,,SWAP\r\nTOOLS,SUBMENU,,,\r\n"
                  "DISK,Disk tools,,CHKDSK\r\nBACK,Back to the main menu,,SWAP\r\n");
    auto run = m.run(menuMain, {"MENU"}, "numlock on\nkey Right\nkey Enter\nscreen\nkey Enter\nscreen\n", 0);
    ASSERT_EQ(run.screens.size(), 2u);
    EXPECT_TRUE(matchesGolden(run.screens[0], "submenu.screen"));
    EXPECT_NE(run.screens[0].find("Back to the main menu"), std::string::npos);
    EXPECT_EQ(m.pc.callCount(virtualpc::Call::SetMode), 1);     // only the first drawing set the mode
    EXPECT_NE(run.screens[1].find("NUM"), std::string::npos);   // indicators kept through the partial redraw
    EXPECT_NE(run.screens[1].find("MAIN"), std::string::npos);
}

// A tab or a carriage return in a text of the file is one blank cell: the
// screen is the one of the same file with blanks there, and a file with CR
// line ends draws nothing outside the frame.
TEST(MenuScreen, ControlCharactersInTextsStayInTheirCells) {
    // (A lone CR is no character of a line but its end, as an old Macintosh
    // editor writes it: the last case below.)
    std::string withControls = "T\tI\tT,,,\r\nA\tB,x\ty\tz" + std::string(70, '\t') + ",,X\r\nSECOND,\x01\x1F,,Y\r\n";
    std::string withBlanks = withControls;
    for (size_t i = 0; i < withBlanks.size(); i++)
        if (withBlanks[i] == '\t') withBlanks[i] = ' ';
    Machine a, b;
    std::string controls = shown(a, withControls), blanks = shown(b, withBlanks);
    EXPECT_EQ(controls, blanks);
    for (const char* key : {"Down", "Right"}) {
        Machine moved;
        moved.files.write("MENU.DAT", withControls);
        auto run = moved.run(menuMain, {"MENU"}, std::string("key ") + key + "\nscreen\n", 0);
        EXPECT_EQ(shownRow(moved, 20).substr(0, 6), U"     ║") << key;
        EXPECT_EQ(shownRow(moved, 20).substr(75), U"║") << key;
    }
    Machine crOnly;
    shown(crOnly, "MAIN MENU,,,\rDIRECTORY,Files,,DIR\rMORE,More,,(NEST)MORE.DAT\r");
    for (int r = 3; r < 24; r++) EXPECT_EQ(row(crOnly.pc, r).substr(0, 5), "     ") << "row " << r;
}

TEST(MenuScreen, LongTextsAreCutToTheirPlaces) {
    Machine m;
    std::string title(70, 'T');
    std::string name(30, 'N');
    std::string description(80, 'd');
    shown(m, title + ",,,\r\n" + name + "," + description + ",,X\r\nSECOND,,,Y\r\nTHIRD,,,Z\r\n");
    EXPECT_TRUE(matchesGolden(virtualpc::screenDump(m.pc), "longTexts.screen"));
    EXPECT_EQ(shownRow(m, 4).substr(0, 6), U"     ╔");   // the frame stays
    EXPECT_EQ(shownRow(m, 4).substr(75), U"╗");
    EXPECT_EQ(shownRow(m, 20).substr(0, 6), U"     ║");
    EXPECT_EQ(shownRow(m, 20).substr(75), U"║");
    EXPECT_EQ(row(m.pc, 12).substr(15, 21), std::string(20, 'N') + "S");   // 20 shown whole, no more
}

TEST(MenuScreen, ALargeViewShowsAWindowThatFollowsTheHighlight) {
    Machine m;
    m.files.write("MENU.DAT", menuWith(40));
    std::string script = "screen\nkey End\nscreen\nkey Home\nkey Up\nscreen\n";
    auto run = m.run(menuMain, {"MENU"}, script, 0);
    ASSERT_EQ(run.screens.size(), 3u);
    EXPECT_TRUE(matchesGolden(run.screens[0], "items40top.screen"));
    EXPECT_TRUE(matchesGolden(run.screens[1], "items40end.screen"));
    EXPECT_EQ(run.screens[2], run.screens[1]);   // Up from item 1 goes to the last item
    // Nothing of the grid ever lands on the title box, the description line or the frame.
    for (const std::string& s : run.screens) {
        std::istringstream lines(s);
        std::string line;
        std::vector<std::string> rows;
        while (std::getline(lines, line)) rows.push_back(line);
        EXPECT_EQ(rows[4].find("Item"), std::string::npos);
        EXPECT_EQ(rows[20].find("Item"), std::string::npos);
        EXPECT_EQ(rows[22].find("Item"), std::string::npos);
    }
}

TEST(MenuScreen, AViewWithoutItemsShowsTheFrameAndKeysDoNothing) {
    struct {
        const char* what;
        std::string bytes;
        const char* script;
    } cases[] = {
        {"empty file", "", "key Down Enter Tab End x\nscreen\n"},
        {"title only", "ONLY TITLE,,,\r\n", "key Down Enter Tab End x\nscreen\n"},
        {"title that is a header", "T,SUBMENU,,,\r\nA,,,CMD\r\n", "key Enter\nscreen\n"},
    };
    for (auto& c : cases) {
        Machine m;
        m.files.write("MENU.DAT", c.bytes);
        auto run = m.run(menuMain, {"MENU"}, c.script, 0);
        EXPECT_FALSE(run.ended) << c.what;
        ASSERT_EQ(run.screens.size(), 1u) << c.what;
        EXPECT_EQ(shownRow(m, 21).substr(0, 6), U"     ╚") << c.what;
        EXPECT_FALSE(m.files.exists("runit.bat")) << c.what;
    }
    Machine esc;
    esc.files.write("MENU.DAT", "");
    auto run = esc.run(menuMain, {"MENU"}, "key Esc\n");
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(esc.files.read("runit.bat"), "");
}

}   // namespace

namespace {

// Places where the screen once went wrong, one test each.

// A 20-character name is shown whole.
TEST(MenuScreen, ATwentyCharacterNameIsShownWhole) {
    Machine m;
    m.files.write("MENU.DAT", "T,,,\r\nTWENTY CHARACTERS OK,,,X\r\nB,,,Y\r\n");
    auto run = m.run(menuMain, {"MENU"}, "screen\n");
    EXPECT_NE(run.screens[0].find("TWENTY CHARACTERS OK"), std::string::npos);
}

// The notice for a long nested name stays inside the frame, its first
// letter kept.
TEST(MenuScreen, TheNoticeOfALongNestedNameStaysInsideTheFrame) {
    Machine m;
    std::string name = "A" + std::string(80, 'N');
    m.files.write("MENU.DAT", "T,,,\r\n" + name + ",,,(NEST)NOFILE.DAT\r\n");
    m.run(menuMain, {"MENU"}, "key Enter\n");
    // (The missing file's message then follows where the notice ends.)
    std::string noticeRow = row(m.pc, 12);
    EXPECT_EQ(noticeRow.substr(6, 13 + MaxNestNameShown), "Changing To  A" + std::string(MaxNestNameShown - 1, 'N'))
        << noticeRow;
    EXPECT_EQ(shownRow(m, 12).substr(0, 6), U"     ║");   // the frame stays
}

// SWAP with no submenu to go to (no header line; a header as the last
// line) leaves the menu as it is.
TEST(MenuScreen, SwapWithoutASubmenuLeavesTheMenuAsItIs) {
    for (const char* menu : {"T,,,\r\nA,,,SWAP\r\nB,,,X\r\n", "T,,,\r\nA,,,SWAP\r\nB,,,X\r\nS,SUBMENU,,\r\n"}) {
        Machine m;
        m.files.write("MENU.DAT", menu);
        auto run = m.run(menuMain, {"MENU"}, "screen\nkey Enter\nscreen\nkey Right\nkey Enter\n");
        ASSERT_EQ(run.screens.size(), 2u);
        EXPECT_EQ(run.screens[1], run.screens[0]) << menu;
        EXPECT_TRUE(run.ended) << menu << ": the keys still work";
        EXPECT_NE(m.files.read("runit.bat").find("X  "), std::string::npos) << menu;
    }
}

// CMENU longer than 255 characters: every word up to the twentieth counts.
TEST(MenuScreen, ACmenuLongerThan255CharactersCountsEveryWord) {
    Machine m;
    m.files.write("MENU.DAT", "T,,,\r\nA,,,X\r\n");
    m.pc.setEnvironment("CMENU", std::string(300, ' ') + "-Bk4 " + std::string(40, 'x') + " -V");
    auto run = m.run(menuMain, {"MENU"}, "");
    EXPECT_TRUE(run.ended);
    EXPECT_NE(run.finalScreen.find("Version"), std::string::npos) << "-V after the 255th character";
}

// vpc: a lock change, like a key, is acted on before the next line.
TEST(MenuScreen, ALockLineInAScriptIsActedOnBeforeTheNextLine) {
    Machine m;
    m.files.write("MENU.DAT", "T,,,\r\nA,,,X\r\n");
    auto run = m.run(menuMain, {"MENU"}, "numlock on\nscreen\ncapslock on\nscreen\n");
    ASSERT_EQ(run.screens.size(), 2u);
    EXPECT_NE(run.screens[0].find("NUM"), std::string::npos);
    EXPECT_NE(run.screens[1].find("CAPS NUM"), std::string::npos);
}

}   // namespace
