// The selection keys: movement formulas, the first-letter search, Esc and -E.
#include <gtest/gtest.h>

#include "screen/keyboard.h"
#include "shell/shell.h"
#include "tests/support/machineHarness.h"

using testing_support::Machine;

namespace {

// Checks how keys and the mouse move through the menu and what a choice leaves behind. The
// movement tests call movedItem directly, with walk feeding each result back in as the next
// position, and the letter search runs on a loaded menu. The others start menuMain in a Machine
// with a MENU.DAT and a script of keys or clicks, then look at captured screens, cell attributes,
// call counts or runit.bat, whose contents tell which item was run. Many clicks are judged by
// comparison with a second machine that was given keys instead.
std::vector<int> walk(u16 key, int from, int n, int c, int steps) {
    std::vector<int> seen = {from};
    int cur = from;
    for (int i = 0; i < steps; i++) seen.push_back(cur = movedItem(key, (i16)cur, (i16)n, (i16)c));
    return seen;
}

// The expected positions follow one rule: the last item goes to 1; otherwise add the column count
// and, if that is past n, take off n - 1. With 5 items in 3 columns, 4 + 3 = 7 is past 5, so 7 - 4
// = 3.
TEST(SelectionKeys, DownWalksTheGridAndUpUndoesIt) {
    struct {
        int n, c;
        std::vector<int> down;
    } cases[] = {
        {9, 3, {1, 4, 7, 2, 5, 8, 3, 6, 9, 1}},
        {8, 2, {1, 3, 5, 7, 2, 4, 6, 8, 1}},
        {5, 3, {1, 4, 3, 2, 5, 1}},
        {7, 3, {1, 4, 7, 1}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(walk(KeyDown, 1, c.n, c.c, (int)c.down.size() - 1), c.down) << c.n << " items";
        // Up is tried from each start and not just along the walk above, because with 7 items that
        // walk passes through 1, 4 and 7 alone.
        for (int from = 1; from <= c.n; from++) {
            int down = movedItem(KeyDown, (i16)from, (i16)c.n, (i16)c.c);
            EXPECT_EQ(movedItem(KeyUp, (i16)down, (i16)c.n, (i16)c.c), from)
                << c.n << " items, Up after Down from " << from;
        }
    }
    // With 7 items in 3 columns the other items form closed loops: 2 goes to 5, and 5 + 3 = 8 less
    // 6 is 2 again. Down by itself therefore does not reach all the items.
    struct {
        int from, to;
    } seven[] = {{2, 5}, {5, 2}, {3, 6}, {6, 3}};
    for (auto& s : seven) EXPECT_EQ(movedItem(KeyDown, (i16)s.from, 7, 3), s.to) << "7 items from " << s.from;
}

// A result of -1 says that the key is not a movement, which includes the page keys when there are
// 21 items or fewer. A page is 7 rows of 3, so 2 + 21 = 23. From 44, 65 is past 49, and the move
// is held at 47, the last of that column, since 50 would be past the end.
TEST(SelectionKeys, TheOtherMovementKeys) {
    struct {
        u16 key;
        int cur, n;
        int expected;
        const char* what;
    } cases[] = {
        {KeyTab, 5, 5, 1, "Tab on the last"},
        {KeySpace, 5, 5, 1, "Space on the last"},
        {KeyRight, 5, 5, 1, "Right on the last"},
        {KeyTab, 2, 5, 3, "Tab"},
        {KeyLeft, 1, 5, 5, "Left on the first"},
        {KeyLeft, 3, 5, 2, "Left"},
        {KeyHome, 4, 5, 1, "Home"},
        {KeyEnd, 2, 5, 5, "End"},
        {KeyUp, 1, 5, 5, "Up on the first"},
        {KeyDown, 5, 5, 1, "Down on the last"},
        {'x', 2, 5, -1, "a letter"},
        {KeyPgDn, 2, 5, -1, "PgDn"},
        {KeyPgUp, 20, 21, -1, "PgUp with 21 items, which fit"},
        // More than 21 items: seven rows in the same column, held at the ends.
        {KeyPgDn, 2, 49, 23, "PgDn"},
        {KeyPgDn, 23, 49, 44, "PgDn again"},
        {KeyPgDn, 44, 49, 47, "PgDn held at the last row"},
        {KeyPgDn, 48, 49, 48, "PgDn on the last row"},
        {KeyPgDn, 45, 49, 48, "PgDn held where the last row has no such column"},
        {KeyPgUp, 47, 49, 26, "PgUp"},
        {KeyPgUp, 14, 49, 2, "PgUp held at the first row"},
        {KeyPgUp, 1, 22, 1, "PgUp on the first"},
        {KeyPgDn, 1, 22, 22, "PgDn in 22 items"},
    };
    for (auto& c : cases) EXPECT_EQ(movedItem(c.key, (i16)c.cur, (i16)c.n, 3), c.expected) << c.what;
}

TEST(SelectionKeys, FirstLetterCyclesFromTheNextItem) {
    Machine m;
    // The first line is the title, so Backup is item 1. The literal is split after the 0x80 byte
    // because a hex escape would swallow the F and the 1 as further digits. That byte is the code
    // readKey gives for F1, which lets the key find the item.
    m.files.write("MENU.DAT",
                  "T,,,\r\nBackup,,,\r\nEditor,,,\r\nExit,,,\r\nBasic,,,\r\n\x80"
                  "F1 item,,,\r\n");
    std::vector<int> got;
    m.runCode([&] {
        // menuTable is a global that outlives a Machine, so it is reset before the load and
        // released before the run ends.
        menuTable = MenuTable{};
        menuTable.firstLoad = true;
        loadMenuFile("MENU.DAT");
        struct {
            int from;
            u16 key;
        } cases[] = {{2, 'e'}, {3, 'e'}, {2, 'b'}, {4, 'B'}, {2, 'x'}, {2, KeyF1}, {1, KeyPgDn}};
        for (auto& c : cases) {
            screenState.currentItem = (i16)c.from;
            got.push_back(findByFirstLetter(c.key));
        }
        releaseMenu();
    });
    // From 3, 'e' wraps round to 2, and 'B' matches without regard to case. 'x' and PgDn match
    // nothing and give back the current item.
    EXPECT_EQ(got, (std::vector<int>{3, 2, 4, 1, 2, 5, 1}));
}

TEST(SelectionKeys, AKeyRepaintsOnlyTheOldAndNewItemAndTheDescription) {
    Machine m;
    m.files.write("MENU.DAT", "T,,,\r\nONE,First one,,A\r\nTWO,Second,,B\r\nTHREE,Third,,C\r\n");
    auto run = m.run(menuMain, {"MENU"}, "wait 0.5\nscreen\nkey Tab\nscreen\n", 0);
    ASSERT_EQ(run.screens.size(), 2u);
    Machine counting;
    counting.files.write("MENU.DAT", "T,,,\r\nONE,First one,,A\r\nTWO,Second,,B\r\nTHREE,Third,,C\r\n");
    // -S turns the seconds off, so a clock tick cannot add writes to the count. This run without a
    // key gives the baseline that is taken off the same run with Tab.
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
    // The script has run out and the menu is still waiting for input.
    EXPECT_FALSE(second.ended);
    EXPECT_FALSE(disabled.files.exists("runit.bat"));
    EXPECT_EQ(disabled.pc.cellAttribute(12, 25), 0x60);   // A still highlighted
}

}   // namespace

namespace {

std::string menuOfItems(int n, const std::string& title = "T") {
    std::string s = title + ",,,\r\n";
    for (int i = 1; i <= n; i++)
        s += "Item" + std::to_string(i) + ",Description " + std::to_string(i) + ",C:\\D" + std::to_string(i) + ",RUN" +
             std::to_string(i) + ".EXE\r\n";
    return s;
}

// The mouse in the menu, each case with what the keys would have done.
TEST(Mouse, ClicksDoWhatTheirKeysDo) {
    struct Case {
        const char* what;
        std::string menu;
        std::vector<std::string> args;
        std::string clicks;   // mouse lines
        std::string keys;     // the same by keys; "" when nothing is written
    } cases[] = {
        {"a click makes an item current, a second runs it (two columns)",
         menuOfItems(4),
         {"MENU"},
         "click 11 45\nclick 11 46\n",
         "key Right Enter\n"},
        {"a double click runs any item", menuOfItems(4), {"MENU"}, "doubleclick 13 25\n", "key Down Enter\n"},
        {"three columns", menuOfItems(9), {"MENU"}, "doubleclick 10 55\n", "key Right Right Enter\n"},
        {"a click beside a name does nothing",
         menuOfItems(4),
         {"MENU"},
         "click 11 40\nclick 12 25\nkey Enter\n",
         "key Enter\n"},
        {"the scroll marks move the window, taking the highlight",
         menuOfItems(40),
         {"MENU"},
         "click 18 7\nclick 18 7\nkey Enter\n",
         "key Down Down Enter\n"},
        {"the wheel too; the highlight moves only when it would leave the window",
         menuOfItems(40),
         {"MENU"},
         "wheel 10 40 down\nwheel 10 40 down\nwheel 10 40 up\nkey Enter\n",
         "key Down Down Enter\n"},
        {"a right click is Esc", menuOfItems(4), {"MENU"}, "click 3 3 right\n", "key Esc\n"},
        {"... and with -E does nothing", menuOfItems(4), {"MENU", "-E"}, "click 3 3 right\nkey Enter\n", "key Enter\n"},
        {"-N: no mouse", menuOfItems(4), {"MENU", "-N"}, "doubleclick 11 45\nkey Enter\n", "key Enter\n"},
    };
    for (auto& c : cases) {
        // Both machines get the same menu, one the clicks and the other the keys, and must end
        // alike with the same runit.bat. In the wheel case two rows down push the highlight from
        // the first row to the third, and one row up leaves it there, which is where two Downs
        // arrive.
        Machine byMouse, byKeys;
        byMouse.files.write("MENU.DAT", c.menu);
        byKeys.files.write("MENU.DAT", c.menu);
        auto mouseRun = byMouse.run(menuMain, c.args, c.clicks);
        auto keyRun = byKeys.run(menuMain, c.args, c.keys);
        EXPECT_EQ(mouseRun.ended, keyRun.ended)
            << c.what << "\n"
            << (mouseRun.screens.empty() ? mouseRun.finalScreen : mouseRun.screens.back()).substr(0, 2200);
        EXPECT_EQ(byMouse.files.read("runit.bat"), byKeys.files.read("runit.bat")) << c.what;
        // Holds for Esc too, and rules out that the two files agree because neither was written.
        EXPECT_TRUE(byMouse.files.exists("runit.bat")) << c.what;
    }
}

// An item with a password asks it; a right click at the prompt is an empty
// answer, refused, and the menu stays.
TEST(Mouse, ARightClickAtAPasswordPromptIsAnEmptyAnswer) {
    Machine guarded;
    // The fifth field is a password: on the title line it guards leaving the menu, on an item line
    // it guards running that item.
    guarded.files.write("MENU.DAT", "T,,,,BOSS\r\nA,,,X,PW\r\nB,,,Y\r\n");
    // A is current from the start, so a single click on it runs it and brings up its prompt.
    auto prompt =
        guarded.run(menuMain, {"MENU"}, "click 12 25\nscreen\nclick 12 60 right\nscreen\nclick 3 3 right\nscreen\n");
    ASSERT_EQ(prompt.screens.size(), 3u);
    EXPECT_NE(prompt.screens[0].find("Password?"), std::string::npos);
    EXPECT_EQ(prompt.screens[1].find("Password?"), std::string::npos);
    EXPECT_NE(prompt.screens[2].find("Password?"), std::string::npos) << "a right click asks the menu password";
    // The script stops at the menu password prompt, which has not been answered.
    EXPECT_FALSE(prompt.ended);
    EXPECT_FALSE(guarded.files.exists("runit.bat"));
}

// On a blanked screen a click only wakes it; the pointer does not show on
// the black screen.
TEST(Mouse, OnABlankedScreenAClickOnlyWakesIt) {
    Machine blank;
    blank.files.write("MENU.DAT", menuOfItems(4));
    // The move comes first to bring the pointer into use; without it, finding no pointer on the
    // black screen would prove nothing.
    auto woken = blank.run(menuMain, {"MENU", "-I1"}, "move 5 5\nwait 125\nscreen\nclick 11 45\nscreen\n");
    ASSERT_EQ(woken.screens.size(), 2u);
    EXPECT_EQ(woken.screens[0].find("Item1"), std::string::npos) << "blanked";
    // 11 is the length of the word attributes with its line end. The search for anything but zeros
    // and line ends must first stop at the c of cursor, which means that the whole attribute block
    // is zeros.
    EXPECT_EQ(woken.screens[0].find_first_not_of("0\n", woken.screens[0].find("attributes\n") + 11),
              woken.screens[0].find("\ncursor") + 1)
        << "all black, no pointer";
    EXPECT_NE(woken.screens[1].find("Item1"), std::string::npos) << "woken";
    // Had the click been acted on, Item2 would be current and its description shown instead.
    EXPECT_NE(woken.screens[1].find("Description 1"), std::string::npos) << "the click itself did nothing";
}

// No driver: nothing happens, and the pointer never shows.
TEST(Mouse, WithoutADriverAClickDoesNothing) {
    Machine none;
    none.pc.setMouseDriver(false);
    none.files.write("MENU.DAT", menuOfItems(4));
    // With a driver this double click would run Item2 and end the menu.
    auto noMouse = none.run(menuMain, {"MENU"}, "doubleclick 11 45\nscreen\n");
    EXPECT_FALSE(noMouse.ended);
    EXPECT_NE(noMouse.screens[0].find("Description 1"), std::string::npos);
}

// The pointer is out of sight until the mouse is used, then one cell's
// colours are swapped where it is.
TEST(Mouse, ThePointerShowsOnlyOnceTheMouseIsUsed) {
    Machine pointer, keysOnly;
    pointer.files.write("MENU.DAT", menuOfItems(4));
    keysOnly.files.write("MENU.DAT", menuOfItems(4));
    // With no driver this machine keeps the colours a pointer would change, so it is the reference
    // for the first screen and for the cell checked below.
    keysOnly.pc.setMouseDriver(false);
    auto before = pointer.run(menuMain, {"MENU"}, "screen\nmove 2 40\nscreen\n");
    auto plain = keysOnly.run(menuMain, {"MENU"}, "screen\n");
    ASSERT_EQ(before.screens.size(), 2u);
    EXPECT_EQ(before.screens[0], plain.screens[0]) << "nothing of the mouse before it is used";
    EXPECT_TRUE(pointer.pc.pointerShown());
    // The mask drops the blink and bright bits, and the exclusive or then inverts the three bits
    // left of each colour: 0x17 becomes 0x60.
    EXPECT_EQ(pointer.pc.cellAttribute(2, 40), (u8)(((keysOnly.pc.cellAttribute(2, 40) & 0x77) ^ 0x77)));
}

}   // namespace
