// The selection keys: movement formulas, the first-letter search, Esc and -E.
#include <gtest/gtest.h>

#include "screen/keyboard.h"
#include "shell/shell.h"
#include "tests/support/machineHarness.h"

using testing_support::Machine;

namespace {

std::vector<int> walk(u16 key, int from, int n, int c, int steps) {
    std::vector<int> seen = {from};
    int cur = from;
    for (int i = 0; i < steps; i++) seen.push_back(cur = movedItem(key, (i16)cur, (i16)n, (i16)c));
    return seen;
}

TEST(SelectionKeys, DownWalksTheGridAndUpUndoesIt) {
    struct { int n, c; std::vector<int> down; } cases[] = {
        {9, 3, {1, 4, 7, 2, 5, 8, 3, 6, 9, 1}},
        {8, 2, {1, 3, 5, 7, 2, 4, 6, 8, 1}},
        {5, 3, {1, 4, 3, 2, 5, 1}},
        {7, 3, {1, 4, 7, 1}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(walk(KeyDown, 1, c.n, c.c, (int)c.down.size() - 1), c.down) << c.n << " items";
        for (int from = 1; from <= c.n; from++) {
            int down = movedItem(KeyDown, (i16)from, (i16)c.n, (i16)c.c);
            EXPECT_EQ(movedItem(KeyUp, (i16)down, (i16)c.n, (i16)c.c), from) << c.n << " items, Up after Down from " << from;
        }
    }
    struct { int from, to; } seven[] = {{2, 5}, {5, 2}, {3, 6}, {6, 3}};
    for (auto& s : seven) EXPECT_EQ(movedItem(KeyDown, (i16)s.from, 7, 3), s.to) << "7 items from " << s.from;
}

TEST(SelectionKeys, TheOtherMovementKeys) {
    struct { u16 key; int cur, n; int expected; const char* what; } cases[] = {
        {KeyTab, 5, 5, 1, "Tab on the last"}, {KeySpace, 5, 5, 1, "Space on the last"},
        {KeyRight, 5, 5, 1, "Right on the last"}, {KeyTab, 2, 5, 3, "Tab"}, {KeyLeft, 1, 5, 5, "Left on the first"},
        {KeyLeft, 3, 5, 2, "Left"}, {KeyHome, 4, 5, 1, "Home"}, {KeyEnd, 2, 5, 5, "End"},
        {KeyUp, 1, 5, 5, "Up on the first"}, {KeyDown, 5, 5, 1, "Down on the last"}, {'x', 2, 5, -1, "a letter"},
        {KeyPgDn, 2, 5, -1, "PgDn"}, {KeyPgUp, 20, 21, -1, "PgUp with 21 items, which fit"},
        // More than 21 items: seven rows in the same column, held at the ends.
        {KeyPgDn, 2, 49, 23, "PgDn"}, {KeyPgDn, 23, 49, 44, "PgDn again"}, {KeyPgDn, 44, 49, 47, "PgDn held at the last row"},
        {KeyPgDn, 48, 49, 48, "PgDn on the last row"}, {KeyPgDn, 45, 49, 48, "PgDn held where the last row has no such column"},
        {KeyPgUp, 47, 49, 26, "PgUp"}, {KeyPgUp, 14, 49, 2, "PgUp held at the first row"}, {KeyPgUp, 1, 22, 1, "PgUp on the first"},
        {KeyPgDn, 1, 22, 22, "PgDn in 22 items"},
    };
    for (auto& c : cases) EXPECT_EQ(movedItem(c.key, (i16)c.cur, (i16)c.n, 3), c.expected) << c.what;
}

TEST(SelectionKeys, FirstLetterCyclesFromTheNextItem) {
    Machine m;
    m.files.write("MENU.DAT", "T,,,\r\nBackup,,,\r\nEditor,,,\r\nExit,,,\r\nBasic,,,\r\n\x80" "F1 item,,,\r\n");
    std::vector<int> got;
    m.runCode([&] {
        menuTable = MenuTable{};
        menuTable.firstLoad = true;
        loadMenuFile("MENU.DAT");
        struct { int from; u16 key; } cases[] = {{2, 'e'}, {3, 'e'}, {2, 'b'}, {4, 'B'}, {2, 'x'}, {2, KeyF1}, {1, KeyPgDn}};
        for (auto& c : cases) {
            screenState.currentItem = (i16)c.from;
            got.push_back(findByFirstLetter(c.key));
        }
        releaseMenu();
    });
    EXPECT_EQ(got, (std::vector<int>{3, 2, 4, 1, 2, 5, 1}));
}

TEST(SelectionKeys, AKeyRepaintsOnlyTheOldAndNewItemAndTheDescription) {
    Machine m;
    m.files.write("MENU.DAT", "T,,,\r\nONE,First one,,A\r\nTWO,Second,,B\r\nTHREE,Third,,C\r\n");
    auto run = m.run(menuMain, {"MENU"}, "wait 0.5\nscreen\nkey Tab\nscreen\n", 0);
    ASSERT_EQ(run.screens.size(), 2u);
    Machine counting;
    counting.files.write("MENU.DAT", "T,,,\r\nONE,First one,,A\r\nTWO,Second,,B\r\nTHREE,Third,,C\r\n");
    counting.run(menuMain, {"MENU", "-S"}, "wait 0.5\n", 0);
    long settled = counting.pc.callCount(virtualpc::Call::WriteCharAttr);
    Machine withKey;
    withKey.files.write("MENU.DAT", "T,,,\r\nONE,First one,,A\r\nTWO,Second,,B\r\nTHREE,Third,,C\r\n");
    withKey.run(menuMain, {"MENU", "-S"}, "wait 0.5\nkey Tab\n", 0);
    // ONE, its description erased, TWO highlighted and its description: 3 + 9 + 3 + 6 cells.
    EXPECT_EQ(withKey.pc.callCount(virtualpc::Call::WriteCharAttr) - settled, 21);
    EXPECT_NE(run.screens[1].find("Second"), std::string::npos);
    EXPECT_EQ(run.screens[1].find("First one"), std::string::npos);
}

TEST(SelectionKeys, EscLeavesUnlessDisabled) {
    Machine plain;
    plain.files.write("MENU.DAT", "T,,,\r\nA,,,CMD\r\n");
    auto run = plain.run(menuMain, {"MENU"}, "key Esc\n");
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(plain.files.read("runit.bat"), "");
    Machine disabled;
    disabled.files.write("MENU.DAT", "T,,,\r\nA,,,CMD\r\nB,,,CMD\r\n");
    auto second = disabled.run(menuMain, {"MENU", "-E"}, "key Esc\nscreen\n");
    EXPECT_FALSE(second.ended);
    EXPECT_FALSE(disabled.files.exists("runit.bat"));
    EXPECT_EQ(disabled.pc.cellAttribute(12, 25), 0x60);   // A still highlighted
}

}  // namespace
