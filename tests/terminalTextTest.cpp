// The programs as the terminal machine runs them (built with its
// textUnits.h): their text is UTF-8 characters, kept as the file's bytes.
#include <gtest/gtest.h>
#include "builder/kestrilMain.h"
#include "shell/menuMain.h"
#include "tests/support/machineHarness.h"
#include "tests/support/screenColumns.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::Machine;
using testing_support::trimRight;

// A machine as the terminal's: host paths, names as written, characters in UTF-8.
void setUpAsTheTerminal(Machine& m) {
    m.pc.openHostPaths();
    m.pc.takeCharactersInUtf8();
}

std::string screenLineWith(const std::string& screen, const std::string& text) {
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos) return line;
    return "";
}

std::string keep(int answers) {
    std::string keys;
    for (int i = 0; i < answers; i++) keys += "key Enter\n";
    return keys;
}

// Two items whose directories or commands differ only in characters code
// page 437 lacks, as many of them, show alike; the second is chosen, and
// the hand-off holds its own bytes, never the first one's.
TEST(TerminalText, EachItemRunsTheBytesOfItsOwnLine) {
    struct Case {
        const char* what;
        std::string first, second;        // the items' lines
        std::string directory, command;   // the second's, as the hand-off must have them
        std::string notWanted;            // the first's, which must not be there
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"directories in Cyrillic", "FILMS,Films,/srv/Кино,rm -f *.tmp", "PHOTOS,Photos,/srv/Фото,rm -f *.tmp",
         "/srv/Фото", "rm -f *.tmp", "Кино"},
        {"commands in Cyrillic", "DAY,Day,,echo заметки/день.txt", "NIGHT,Night,,echo заметки/ночь.txt",
         "", "echo заметки/ночь.txt", "день"},
        {"commands in CJK", "DIARY,Diary,,vi 日記.txt", "PHOTOS,Photos,,vi 写真.txt", "", "vi 写真.txt", "日記"},
        {"a directory alone", "HOME,Home,/srv/дом,", "BOX,Box,/srv/ящк,", "/srv/ящк", "", "дом"},
        {"emoji", "A,A,,echo 🍎", "B,B,,echo 🍐", "", "echo 🍐", "🍎"},
    };
    // clang-format on
    for (const Case& c : cases) {
        Machine m;
        setUpAsTheTerminal(m);
        m.files.write("MENU.DAT", "T,,,\n" + c.first + "\n" + c.second + "\n");
        auto run = m.run(menuMain, {"MENU"}, "key Tab\nkey Enter\n");
        std::string handOff = m.files.read("runit.bat");
        if (!c.directory.empty()) {
            EXPECT_NE(handOff.find("CD " + c.directory + "\r\n"), std::string::npos) << c.what << "\n" << handOff;
        }
        if (!c.command.empty()) {
            EXPECT_NE(handOff.find("\n" + c.command + " "), std::string::npos) << c.what << "\n" << handOff;
        }
        EXPECT_EQ(handOff.find(c.notWanted), std::string::npos) << c.what << "\n" << handOff;
    }
}

// Each character in its cell, a wide one in two, a combining mark joined
// to the one before it, a joiner a ■; the frame in its place; the item runs
// with its own bytes.
TEST(TerminalText, AMenuInUtf8ShowsEachCharacterInItsColumns) {
    const std::string menu =
        "T,,,\nGRÖSSE,Die Größe – Café,,echo Größe 日本語(P)\n日本語の名前,Zurück,,cat ~/Bücher.txt\n";
    Machine m;
    setUpAsTheTerminal(m);
    m.files.write("MENU.DAT", menu);
    auto run = m.run(menuMain, {"MENU"}, "screen\nkey Enter\n");
    ASSERT_EQ(run.screens.size(), 1u);
    std::string items = screenLineWith(run.screens[0], "GRÖSSE");
    EXPECT_NE(items.find("GRÖSSE              日本語の名前"), std::string::npos) << run.screens[0];
    EXPECT_EQ(testing_support::rightFrameColumn(items), 75) << run.screens[0];
    EXPECT_NE(run.screens[0].find("Die Größe – Café"), std::string::npos) << run.screens[0];
    EXPECT_NE(m.files.read("runit.bat").find("\necho Größe 日本語 "), std::string::npos) << m.files.read("runit.bat");
}

// In every script a name takes its columns of the grid, at most 20 (a wide
// character that does not fit is a blank), the description is centred by
// its columns, and the frame's right side stays in column 75.
TEST(TerminalText, EveryScriptKeepsTheGridAndTheFrame) {
    for (const testing_support::ScriptCase& c : testing_support::scriptCases()) {
        Machine m;
        setUpAsTheTerminal(m);
        m.files.write("MENU.DAT", "T,,,\nA,Plain,,true\n" + c.name + "," + c.description + ",,true\n");
        auto run = m.run(menuMain, {"MENU"}, "key Tab\nscreen\nkey Esc\n");
        ASSERT_EQ(run.screens.size(), 1u) << c.what;
        std::string items = screenLineWith(run.screens[0], "A ");
        EXPECT_EQ(testing_support::displayColumnOf(items, c.nameShown), 45) << c.what << "\n" << run.screens[0];
        EXPECT_EQ(testing_support::rightFrameColumn(items), 75) << c.what << "\n" << run.screens[0];
        std::string description = screenLineWith(run.screens[0], c.description);
        int columns = testing_support::displayColumns(c.description);
        EXPECT_EQ(testing_support::displayColumnOf(description, c.description), 40 - columns / 2) << c.what << "\n"
                                                                                                  << run.screens[0];
        EXPECT_EQ(testing_support::rightFrameColumn(description), 75) << c.what << "\n" << run.screens[0];
    }
}

// KESTRIL -E writes back byte for byte every line it did not change, and
// the one it changed with its own text: never another line's. A code page
// 437 file (not UTF-8) stays code page 437.
TEST(TerminalText, KestrilWritesBackTheBytesOfEachLine) {
    // The default submenu KESTRIL writes on DOS, which it knows again.
    std::string submenu;
    for (const char* line :
         {"EXIT,Leave Menu System,,DOS,", "UTILITIES,Menu Utilities,,SWAP", "UTILITIES,SUBMENU,,,",
          "FORMAT A,Format A Disk In Drive A,,FORMAT.COM A:",
          "SYSTEM A,Format A BOOTABLE Disk In Drive A,,FORMAT.COM A:/S",
          "DIR A:/W,Wide Directory of Drive A,,DIR A:/W(P)", "DIR A:/P,Long Directory Of Drive A,,DIR A:/P(P)",
          "CHKDSK,CheckDisk The Hard Disk,,CHKDSK.COM /F/V(P)", "TREE,Tree Directory Of Drive C,,TREE.COM(P)",
          "DISKCOPY A ->A,Diskcopy From Drive A To Drive A,,DISKCOPY.COM A: A:",
          "CHKDSK A,Chkdsk A Disk In Drive A,,CHKDSK.COM A:/F/V(P)", "EXIT TO DOS,Exit To DOS,,DOS,",
          "RETURN TO MAIN ,Return To Main Menu,,SWAP"})
        submenu += std::string(line) + "\n";
    const std::string newTitle = "key Backspace\ntype U\nkey Enter\n" + keep(1);   // and passwords: no
    struct Case {
        const char* what;
        std::string file;
        std::string keys;
        std::string written;
    };
    const std::string items = "中国,Country,,echo x\n日本,Country,,echo x\n";
    const std::string mail = "Файлы,Files,,ls ~/Файлы\nПочта,Mail,,mutt\n";
    const std::string cp437 =
        "GR\x99SSE,Die Gr\x94\xe1"
        "e,,echo Gr\x94\xe1"
        "e(P)\n";
    const std::string leaveTheRest = "key Enter\nkey Enter\n" + keep(2);
    // clang-format off
    const std::vector<Case> cases = {
        {"only the title changed", "T,,,\n" + items + submenu, newTitle + keep(10) + leaveTheRest,
         "U,,,\n" + items + submenu},
        {"one description changed", "T,,,\n" + mail + submenu,
         keep(2) + "key Enter\ntype !\nkey Enter\n" + keep(3) + keep(5) + leaveTheRest,
         "T,,,\nФайлы,Files!,,ls ~/Файлы\nПочта,Mail,,mutt\n" + submenu},
        {"a code page 437 file", "T,,,\n" + cp437 + submenu, newTitle + keep(5) + leaveTheRest,
         "U,,,\n" + cp437 + submenu},
    };
    // clang-format on
    for (const Case& c : cases) {
        Machine m;
        setUpAsTheTerminal(m);
        m.files.write("MENU.DAT", c.file);
        auto saved = m.run(kestrilMain, {"KESTRIL", "-E"}, c.keys);
        EXPECT_NE(saved.finalScreen.find("done!!!"), std::string::npos) << c.what << "\n" << saved.finalScreen;
        EXPECT_EQ(m.files.read("MENU.DAT"), c.written) << c.what;
    }
}

// What is typed is kept as its UTF-8 bytes, and Backspace takes a whole
// character back, all its bytes.
TEST(TerminalText, KestrilKeepsWhatIsTypedAndTakesBackWholeCharacters) {
    Machine m;
    setUpAsTheTerminal(m);
    const std::string uUmlaut = "key 0x00C3 0x00BC\n", sharpS = "key 0x00C3 0x009F\n";
    auto run = m.run(
        kestrilMain, {"KESTRIL"},
        "type t\nkey Enter\nkey n\ntype files\nkey Enter\ntype lists\nkey Enter\nkey Enter\ntype echo gr\n" + uUmlaut +
            sharpS + "type e\nkey Backspace Backspace\ntype x\nkey Enter\n" + "key Enter\nkey Enter\nkey y\nkey n\n");
    EXPECT_NE(m.files.read("MENU.DAT").find("FILES,Lists,,echo grüx\n"), std::string::npos)
        << m.files.read("MENU.DAT") << run.finalScreen;
}

}   // namespace
