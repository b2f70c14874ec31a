// The video and keyboard services over the virtual PC.
#include <gtest/gtest.h>

#include "screen/keyboard.h"
#include "screen/video.h"
#include "tests/support/machineHarness.h"

using testing_support::Machine;

namespace {

// Runs the screen and keyboard services inside a virtual PC and then inspects what they left
// there: cursor, cells, attributes and key codes. The services are called within runCode, and the
// results are checked once it returns, through the machine's pc or through variables the lambda
// captured. The cursor, attribute, shape and mode tables get a new Machine for each row, so
// nothing carries over from one row to the next. The keyboard tests also hand runCode a script
// that supplies the keys to be read.
struct CursorCase {
    const char* what;
    u8 ch;
    int row, column;
    int endRow, endColumn;
};

// The expected columns fit a tab that rounds up to a multiple of eight: 9 and 15 give 16, 73 gives
// 80, and 0 is a multiple already. Column 80 and row 25 lie one past the screen and are left
// standing, with no further wrap or scroll.
TEST(WriteChar, MovesTheCursorByItsRules) {
    const CursorCase cases[] = {
        {"letter at the last column wraps", 'A', 3, 79, 4, 0},
        {"letter at column 78", 'A', 3, 78, 3, 79},
        {"tab at 0 stays", 9, 2, 0, 2, 0},
        {"tab at 9 goes to 16", 9, 2, 9, 2, 16},
        {"tab at 15 goes to 16", 9, 2, 15, 2, 16},
        {"tab at 73 ends at 80", 9, 2, 73, 2, 80},
        {"line feed", 10, 5, 12, 6, 0},
        {"carriage return", 13, 5, 12, 5, 0},
        {"last cell goes below the screen", 'x', 24, 79, 25, 0},
        {"a control code is a glyph", 1, 7, 7, 7, 8},
    };
    for (const CursorCase& c : cases) {
        Machine m;
        m.runCode([&] {
            setCursorPosition((u16)c.row, (u16)c.column, 0);
            writeChar(c.ch, 1, 14, 0, 0);
        });
        EXPECT_EQ(m.pc.cursorRow(), c.endRow) << c.what;
        EXPECT_EQ(m.pc.cursorColumn(), c.endColumn) << c.what;
    }
}

TEST(WriteChar, WritesOnlyOrdinaryCharacters) {
    Machine m;
    m.runCode([] {
        scrollWindowUp(0, 0, 24, 0, 79, 0x07);
        setCursorPosition(2, 9, 0);
        writeChar(9, 4, 15, 0, 0);   // nothing written in cells 9..15
        setCursorPosition(3, 0, 0);
        writeChar(10, 4, 15, 0, 0);
        writeChar(13, 4, 15, 0, 0);
        setCursorPosition(3, 79, 0);
        writeChar('A', 1, 14, 0, 0);
        setCursorPosition(24, 79, 0);
        writeChar('Z', 0, 7, 0, 0);
        writeChar('Q', 0, 7, 0, 0);   // at row 25: dropped, never out of bounds
    });
    // The attribute is checked because a tab that wrote blanks would look the same by character;
    // its colours 4 and 15 would leave 0x4F here instead of 0x07.
    for (int col = 9; col <= 15; col++) EXPECT_EQ(m.pc.cellAttribute(2, col), 0x07);
    EXPECT_EQ(m.pc.cellChar(3, 0), ' ');
    EXPECT_EQ(m.pc.cellChar(3, 79), 'A');
    EXPECT_EQ(m.pc.cellAttribute(3, 79), 0x1E);
    // A scroll on reaching row 25 would have lifted this Z to row 23.
    EXPECT_EQ(m.pc.cellChar(24, 79), 'Z');
    EXPECT_EQ(m.pc.cellChar(0, 0), ' ');   // nothing scrolled
}

// The attribute is the low three bits of the background times 16, plus the low four bits of the
// foreground, plus 0x80 for blink. So background 9 acts as 1 (9 & 7) and still gives 0x1E, and
// foreground 17 acts as 1 (17 & 15) and gives 0x11.
TEST(WriteChar, ComposesTheAttribute) {
    struct {
        u16 fg, bg, blink;
        u8 attribute;
    } cases[] = {
        {14, 1, 0, 0x1E}, {14, 9, 0, 0x1E}, {14, 1, 1, 0x9E}, {17, 1, 0, 0x11}, {0, 7, 0, 0x70},
    };
    for (auto& c : cases) {
        Machine m;
        // writeChar takes the background before the foreground, the reverse of the table's
        // columns.
        m.runCode([&] { writeChar('x', c.bg, c.fg, c.blink, 0); });
        EXPECT_EQ(m.pc.cellAttribute(0, 0), c.attribute) << c.fg << " on " << c.bg << " blink " << c.blink;
    }
}

TEST(ScrollWindowUp, ClearsOrScrollsOnlyItsWindow) {
    Machine m;
    m.runCode([] {
        for (int r = 0; r < 25; r++)
            putTextAt("0123456789012345678901234567890123456789012345678901234567890123456789012345678", (u16)r, 0, 7,
                      0);
        // A count of 0 lines clears the window. Then come the top and bottom rows, the left and
        // right columns, all inclusive, and the attribute for the blanked cells.
        scrollWindowUp(0, 6, 20, 6, 74, 0x17);
    });
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++) {
            bool inside = r >= 6 && r <= 20 && c >= 6 && c <= 74;
            ASSERT_EQ(m.pc.cellAttribute(r, c), inside ? 0x17 : 0x07) << r << "," << c;
            if (inside) {
                ASSERT_EQ(m.pc.cellChar(r, c), ' ');
            }
        }
    Machine s;
    s.runCode([] {
        // The row number doubles as the text colour, so after the scroll an attribute tells which
        // row a cell came from.
        for (int r = 10; r <= 14; r++) putTextAt("row", (u16)r, 0, (u16)r, 0);
        scrollWindowUp(2, 10, 14, 0, 2, 0x4E);
    });
    EXPECT_EQ(s.pc.cellAttribute(10, 0), 12);   // row 12 moved up two
    EXPECT_EQ(s.pc.cellAttribute(12, 0), 14);
    EXPECT_EQ(s.pc.cellAttribute(13, 0), 0x4E);
    EXPECT_EQ(s.pc.cellAttribute(14, 0), 0x4E);
    EXPECT_EQ(s.pc.cellAttribute(10, 3), 0x07);   // outside the window
}

// Type 32 sets bit 5 of the start line, 0x06 | 0x20 = 0x26, which hides the cursor; types 1 and 7
// leave the start line as given.
TEST(CursorShape, SetsTheScanLinesAndTheOffBit) {
    struct {
        u16 type, start, end;
        u8 ch, cl;
        bool shown;
    } cases[] = {
        {32, 6, 7, 0x26, 0x07, false},
        {1, 11, 12, 0x0B, 0x0C, true},
        {7, 6, 7, 0x06, 0x07, true},
    };
    for (auto& c : cases) {
        Machine m;
        m.runCode([&] { setCursorShape(c.type, c.start, c.end); });
        EXPECT_EQ(m.pc.cursorStartLine(), c.ch) << c.type;
        EXPECT_EQ(m.pc.cursorEndLine(), c.cl) << c.type;
        EXPECT_EQ(m.pc.cursorShown(), c.shown) << c.type;
    }
}

// Mode 0x13 is reported as 3 (0x13 & 0x0F), so a caller cannot tell it from mode 3.
TEST(VideoMode, ReportsTheLowFourBits) {
    struct {
        u8 mode;
        u16 reported;
    } cases[] = {{3, 3}, {7, 7}, {0x13, 3}};
    for (auto& c : cases) {
        Machine m;
        u16 got = 0;
        m.pc.powerOn(c.mode);
        m.runCode([&] { got = getVideoMode(); });
        EXPECT_EQ(got, c.reported) << (int)c.mode;
    }
}

TEST(CursorPosition, IsRowTimes256PlusColumn) {
    Machine m;
    u16 got = 0;
    m.runCode([&] {
        setCursorPosition(12, 34, 0);
        got = getCursorPosition(8);   // page 8 reads as page 0
    });
    EXPECT_EQ(got, 12 * 256 + 34);
}

// A raw key word with a nonzero low byte gives that byte, as 0x0082 gives 0x82. With a zero low
// byte the high byte decides, so 0x8200 gives 0xBD, the same as Alt+-, while 0x8500 gives 0.
TEST(ExtendedKeyTable, GivesTheCodesOfTheTable) {
    struct {
        const char* key;
        u16 code;
    } cases[] = {
        {"F1", 0x80},        {"F10", 0x89},       {"Shift+F10", 0x99}, {"Ctrl+F1", 0xA0},    {"Alt+F10", 0xE9},
        {"Up", 0x8D},        {"Down", 0x8E},      {"Left", 0x8B},      {"Right", 0x9B},      {"Home", 0x8A},
        {"End", 0x8C},       {"PgUp", 0x9A},      {"PgDn", 0x9C},      {"Ins", 0x9D},        {"Del", 0x9E},
        {"Alt+A", 0xC1},     {"Alt+Q", 0xD1},     {"Alt+W", 0xD7},     {"Alt+X", 0xD8},      {"Alt+Z", 0xDA},
        {"Alt+1", 0xB1},     {"Alt+0", 0xB0},     {"Alt+-", 0xBD},     {"Alt+=", 0xBE},      {"a", 0x61},
        {"A", 0x41},         {"Enter", 13},       {"Esc", 27},         {"Backspace", 8},     {"Tab", 9},
        {"Shift+Tab", 0x8F}, {"Ctrl+2", 0},       {"Ctrl+Left", 0xAB}, {"Ctrl+Right", 0xBB}, {"Ctrl+Home", 0xAA},
        {"Ctrl+End", 0xAC},  {"Ctrl+PgUp", 0xBA}, {"Ctrl+PgDn", 0xBC}, {"Ctrl+A", 1},        {"0x8200", 0xBD},
        {"0x0082", 0x82},    {"0x0000", 0},       {"0x8500", 0},
    };
    std::string script;
    for (auto& c : cases) script += std::string("key ") + c.key + "\n";
    std::vector<u16> codes;
    Machine m;
    m.runCode(
        [&] {
            for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) codes.push_back(readKey());
        },
        script);
    ASSERT_EQ(codes.size(), sizeof cases / sizeof cases[0]);
    for (size_t i = 0; i < codes.size(); i++) EXPECT_EQ(codes[i], cases[i].code) << cases[i].key;
}

TEST(KeyboardServices, ShiftFlagsDriveAndDirectory) {
    Machine m;
    m.pc.setCurrentDirectory("D:\\UTIL\\MENUS");
    u16 flags = 0, drive = 0, result = 1, rootResult = 1;
    char directory[64] = "x", root[64] = "x";
    m.runCode(
        [&] {
            keyWaiting();
            flags = getShiftFlags();
            drive = getCurrentDrive();
            // getCurrentDrive counts from 0, so D is 3, but getCurrentDirectory counts from 1, so
            // D is 4 and the 3 passed next means C. Without the + 1 the wrong drive would be
            // asked.
            result = getCurrentDirectory(drive + 1, directory);
            rootResult = getCurrentDirectory(3, root);
        },
        "numlock on\nkey a\n");
    // In the BIOS shift flags 0x20 is Num Lock and 0x40 is Caps Lock: the first must be on and the
    // second off.
    EXPECT_EQ(flags & 0x60, 0x20);
    EXPECT_EQ(drive, 3);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(directory, "UTIL\\MENUS");
    EXPECT_EQ(rootResult, 0);
    EXPECT_STREQ(root, "");
}

TEST(KeyboardServices, KeyWaitingDoesNotTakeTheKey) {
    Machine m;
    u16 before = 9, after = 0, code = 0;
    m.runCode(
        [&] {
            while (!keyWaiting()) {}
            // The loop has already seen the key, so this second call shows that looking does not
            // use it up.
            before = keyWaiting();
            code = readKey();
            after = (u16)m.pc.keysBuffered();
        },
        "key x\n");
    EXPECT_NE(before, 0);
    EXPECT_EQ(code, 'x');
    EXPECT_EQ(after, 0);
}

}   // namespace
