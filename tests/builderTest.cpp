// KESTRIL: console input, the writer's bytes, the dialogue, saving safely.
#include <gtest/gtest.h>

#include "builder/builder.h"
#include "shell/shell.h"
#include "pc/virtual/hostFile.h"
#include "screen/text.h"
#include "tests/support/keepEveryAnswer.h"
#include "tests/support/machineHarness.h"

#include <algorithm>
#include <functional>
#include <grp.h>
#include <map>
#include <sched.h>
#include <set>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using testing_support::crlfLines;
using testing_support::Machine;
using testing_support::matchesGolden;
using testing_support::row;
using testing_support::trimRight;
using virtualpc::FileOperation;

namespace {

// Runs editLine by itself in a new Machine with the script as its keys, and returns what was
// stored. What was echoed is handed back apart, through screenRow, as the top row without its
// trailing blanks. The buffer has 64 bytes, so maxLength has to leave room for the end of the
// string; the longest used here is 59.
std::string edited(const std::string& script, int maxLength, bool allCapitals, bool masked = false,
                   std::string* screenRow = nullptr) {
    Machine m;
    char buffer[64] = {};
    m.runCode(
        [&] {
            editLine(buffer, (i16)maxLength, allCapitals ? AllCapitals : CapitalsAtWordStarts,
                     masked ? EchoMasked : EchoTyped);
        },
        script);
    if (screenRow) *screenRow = trimRight(row(m.pc, 0));
    return buffer;
}

// Stored text is compared, not the echo. The rows fall into three groups: where a capital is due,
// what happens at the two ends of the field (empty and full), and which keys are dropped without
// touching the line.
TEST(EditLine, CapitalisationAndErasure) {
    struct {
        const char* script;
        // The number of characters the field holds. At 3, abcd stores ABC, then d takes the C back
        // and AB is left; a further e fills the third place again and gives ABE.
        int max;
        bool caps;
        const char* stored;
        const char* what;
    } cases[] = {
        {"type my new menu\nkey Enter\n", 30, false, "My New Menu", "word starts"},
        {"type a  b\nkey Enter\n", 30, false, "A  B", "after two blanks"},
        {"type ab\nkey Backspace\ntype c\nkey Enter\n", 30, false, "Ac", "a letter after an erasure"},
        {"type a\nkey Backspace\ntype c\nkey Enter\n", 30, false, "C", "the line became empty"},
        {"type c:\\lotus\nkey Enter\n", 59, true, "C:\\LOTUS", "all capitals"},
        {"type abc\nkey Backspace Backspace Backspace Backspace\nkey Enter\n", 9, true, "", "backspace on empty"},
        {"type abcd\nkey Enter\n", 3, true, "AB", "a full field erases"},
        {"type abcde\nkey Enter\n", 3, true, "ABE", "and fills again"},
        {"type ab\nkey F1 Up\ntype c\nkey Enter\n", 3, true, "ABC", "extended keys are dropped"},
        {"type ab\nkey Home\nkey Enter\n", 2, true, "AB", "an extended key on a full field"},
        {"type x1 \nkey 0x00E9\nkey Enter\n", 30, true, "X1 \xE9", "other bytes pass"},
        {"type a,b\nkey Enter\n", 30, true, "AB", "a comma is not taken"},
        {"type ab\nkey 0x2C1A 0x240A 0x011B 0x0F09 0x0E7F\ntype c\nkey Enter\n", 30, true, "ABC",
         "Ctrl+Z, Ctrl+J, Esc, Tab and Ctrl+Backspace are not taken"},
        {"type ab\nkey 0x2C1A\ntype ,\nkey Enter\n", 2, true, "AB", "nor do they erase on a full field"},
        {"key Enter\n", 30, true, "", "empty line"},
    };
    // One line checks the whole table, so the row's description is printed to tell which row
    // failed.
    for (auto& c : cases) EXPECT_EQ(edited(c.script, c.max, c.caps), c.stored) << c.what;
}

// Three letters and one erasure must leave two dots, so Backspace has to clear its mask character
// as well. The second run shows that the echo is the stored capital, not the key as it was typed.
TEST(EditLine, EchoesAndMasks) {
    std::string shown;
    edited("type abc\nkey Backspace\nkey Enter\n", 7, true, true, &shown);
    EXPECT_EQ(shown, "..");
    edited("type hello\nkey Enter\n", 7, false, false, &shown);
    EXPECT_EQ(shown, "Hello");
}

TEST(BuilderHelpers, NumberText) {
    char b[7];
    EXPECT_STREQ(numberText(b, 21), "21");
    EXPECT_STREQ(numberText(b, -32768), "-32768");
}

TEST(BuilderHelpers, FindChar) {
    EXPECT_EQ(findChar("MENU.DAT", '.'), 4);
    EXPECT_EQ(findChar("MENU", '.'), -1);
    EXPECT_EQ(findChar(".X", '.'), 0);
    EXPECT_EQ(findChar("ABC", 0), -1);
}

TEST(BuilderHelpers, BackupNames) {
    struct {
        const char* name;
        const char* backup;
    } cases[] = {
        {"MENU.DAT", "MENU.OLD"},
        {"WORK.MNU", "WORK.OLD"},
        {"MENU", "MENU.OLD"},
        {"A.B.C", "A.OLD"},
        {".PROFILE", ".PROFILE.OLD"},
        {"C:\\MY.DIR\\MENU.DAT", "C:\\MY.DIR\\MENU.OLD"},
        {"../MY.DIR/MENU", "../MY.DIR/MENU.OLD"},
        {"A:WORK.MNU", "A:WORK.OLD"},
        {"D.D\\.X", "D.D\\.X.OLD"},
    };
    Machine dos;   // the names as DOS takes them
    dos.runCode([&] {
        for (auto& c : cases) {
            char backup[MenuFileNameRoom + 1];
            ASSERT_TRUE(makeBackupName(c.name, backup));
            EXPECT_STREQ(backup, c.backup) << c.name;
        }
        char backup[MenuFileNameRoom + 1];
        EXPECT_FALSE(makeBackupName(std::string(66, 'M').c_str(), backup));
        EXPECT_TRUE(makeBackupName((std::string(65, 'M') + ".DAT").c_str(), backup));
    });
}

// One item page answer: name, description, directory, command [, password].
std::string itemAnswers(const std::string& name, const std::string& description, const std::string& directory,
                        const std::string& command, const std::string* password = nullptr) {
    // An empty answer still sends its Enter. Without it the later answers would land on the wrong
    // questions.
    std::string s = "type " + name + "\nkey Enter\ntype " + description + "\nkey Enter\ntype " + directory +
                    "\nkey Enter\ntype " + command + "\nkey Enter\n";
    // Null means that the dialogue asks for no item passwords, so no key may be sent. A pointer to
    // an empty string means that it does ask and the item gets none, which takes a bare Enter.
    if (password) s += "type " + *password + "\nkey Enter\n";
    return s;
}

// Thirteen lines, starting with the main menu's own EXIT line and running through the lead line
// and the SUBMENU line to the return line. Tests put it straight after the last main item to get a
// whole file.
const std::string DefaultSubmenuLines = crlfLines(
    {"EXIT,Leave Menu System,,DOS,", "UTILITIES,Menu Utilities,,SWAP", "UTILITIES,SUBMENU,,,",
     "FORMAT A,Format A Disk In Drive A,,FORMAT.COM A:", "SYSTEM A,Format A BOOTABLE Disk In Drive A,,FORMAT.COM A:/S",
     "DIR A:/W,Wide Directory of Drive A,,DIR A:/W(P)", "DIR A:/P,Long Directory Of Drive A,,DIR A:/P(P)",
     "CHKDSK,CheckDisk The Hard Disk,,CHKDSK.COM /F/V(P)", "TREE,Tree Directory Of Drive C,,TREE.COM(P)",
     "DISKCOPY A ->A,Diskcopy From Drive A To Drive A,,DISKCOPY.COM A: A:",
     "CHKDSK A,Chkdsk A Disk In Drive A,,CHKDSK.COM A:/F/V(P)", "EXIT TO DOS,Exit To DOS,,DOS,",
     "RETURN TO MAIN ,Return To Main Menu,,SWAP"});

TEST(Builder, TheFirstExampleWithTheDefaultSubmenu) {
    Machine m;
    // After the item, the first Enter gives an empty name and ends the items, the second takes the
    // default submenu, y saves, and n declines to omit the submenu. Most scripts below end with
    // the same four answers in some form.
    std::string script = "type office\nkey Enter\nkey n\n" + itemAnswers("wp", "word processor", "c:\\wp", "wp.exe") +
                         "key Enter\nkey Enter\nkey y\nkey n\n";
    auto run = m.run(kestrilMain, {"KESTRIL"}, script);
    // A run has ended when the program returned. If it still waits for a key when the script runs
    // out, ended is false, so this also shows that the script answered exactly as far as the last
    // question.
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(m.files.read("MENU.DAT"),
              crlfLines({"OFFICE,,,", "WP,Word Processor,C:\\WP,WP.EXE"}) + DefaultSubmenuLines);
    EXPECT_TRUE(matchesGolden(run.finalScreen, "builderDone.screen"));   // first use: "done!!!" only
    // There was no earlier menu, so there is nothing to keep as a backup.
    EXPECT_FALSE(m.files.exists("MENU.OLD"));
}

// With passwords each item line has a fifth field, empty when the item has none: CHK ends in a
// comma and WP in PW1. The return line keeps its four fields either way.
TEST(Builder, AnOwnSubmenuWithPasswordsAndTheBackup) {
    Machine m;
    // Both names are taken at the start, so the save has to drop the older backup and put the
    // present menu in its place. The two contents differ so that the test can tell which one ended
    // up as MENU.OLD.
    m.files.write("MENU.DAT", "OLD MENU,,,\r\n");
    m.files.write("MENU.OLD", "OLDER MENU,,,\r\n");
    std::string pw = "pw1", none = "";
    // The y after the password question is followed by the menu's own password. Later, Enter ends
    // the main items, y asks for an own submenu, and its lead takes a name and a description
    // before its items begin.
    std::string script = "type office\nkey Enter\nkey Y\ntype secret\nkey Enter\n" +
                         itemAnswers("wp", "word processor", "c:\\wp", "wp.exe", &pw) + "key Enter\nkey y\n" +
                         "type tools\nkey Enter\ntype disk tools\nkey Enter\n" +
                         itemAnswers("chk", "check disk", "", "chkdsk.com", &none) + "key Enter\nkey y\nkey n\n";
    auto run = m.run(kestrilMain, {"KESTRIL"}, script);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(m.files.read("MENU.DAT"),
              crlfLines({"OFFICE,,,,SECRET", "WP,Word Processor,C:\\WP,WP.EXE,PW1", "EXIT,Leave Menu System,,DOS,",
                         "TOOLS,Disk Tools,,SWAP,", "TOOLS,SUBMENU,,,", "CHK,Check Disk,,CHKDSK.COM,",
                         "RETURN TO MAIN ,Return To Main Menu,,SWAP"}));
    // The menu that was current before the save, not the backup that was there already.
    EXPECT_EQ(m.files.read("MENU.OLD"), "OLD MENU,,,\r\n");
    EXPECT_EQ(trimRight(row(m.pc, 10)), std::string(37, ' ') + "done!!!");
    EXPECT_EQ(trimRight(row(m.pc, 14)), std::string(15, ' ') + "Your Old MENU.DAT Renamed To MENU.OLD");
    std::vector<std::string> names = m.files.names();
    EXPECT_EQ(names.size(), 2u);   // no temporary file is left
}

// Omitting is asked after the save question, when the submenu is already chosen or typed. What is
// left then is the items and the EXIT line, with no lead line that would point to a missing
// submenu.
TEST(Builder, OmittingTheSubmenu) {
    struct {
        const char* what;
        // The answers between the passwords question and the save question. The loop adds the
        // title before them, and after them one y to save and one y to omit.
        std::string pages;
        std::string written;
    } cases[] = {
        {"no items, default omitted", "key Enter\nkey n\n", crlfLines({"T,,,", "EXIT,Leave Menu System,,DOS,"})},
        {"own submenu omitted", "key Enter\nkey y\ntype sub\nkey Enter\ntype d\nkey Enter\nkey Enter\n",
         crlfLines({"T,,,", "EXIT,Leave Menu System,,DOS,"})},
    };
    for (auto& c : cases) {
        Machine m;
        auto run = m.run(kestrilMain, {"KESTRIL"}, "type t\nkey Enter\nkey n\n" + c.pages + "key y\nkey y\n");
        EXPECT_TRUE(run.ended) << c.what;
        EXPECT_EQ(m.files.read("MENU.DAT"), c.written) << c.what;
    }
    Machine none;
    // Enter at the omit question counts as no, so the default submenu is written.
    none.run(kestrilMain, {"KESTRIL"}, "type t\nkey Enter\nkey n\nkey Enter\nkey Enter\nkey y\nkey Enter\n");
    EXPECT_EQ(none.files.read("MENU.DAT"), crlfLines({"T,,,"}) + DefaultSubmenuLines);
    Machine empty;
    empty.run(kestrilMain, {"KESTRIL"},
              "type t\nkey Enter\nkey n\nkey Enter\nkey y\nkey Enter\nkey Enter\nkey Enter\nkey y\nkey n\n");
    // An own submenu with an empty lead and no items. The empty name is stored as one blank, both
    // in the lead line and in the SUBMENU line, so the two still match each other.
    EXPECT_EQ(empty.files.read("MENU.DAT"), crlfLines({"T,,,", "EXIT,Leave Menu System,,DOS,", " ,,,SWAP",
                                                       " ,SUBMENU,,", "RETURN TO MAIN ,Return To Main Menu,,SWAP"}));
}

// Fills both pages to their limit of 21 items and types more into the long fields than one line
// can take, to check the totals of lines and of characters together.
TEST(Builder, TwentyOneAndTwentyOneItemsAndTheLongestLine) {
    // The Enter after y gives an empty menu password, while item passwords are still asked for.
    std::string script = "type t\nkey Enter\nkey y\nkey Enter\n";
    std::string pw = "1234567";
    std::string longName(19, 'n'), longDescription(54, 'd'), longDirectory(59, 'r'), longCommand(49, 'c');
    // No Enter for an empty name follows the last item: after 21 the page ends by itself, and the
    // next key already answers the submenu question. The same holds for the submenu's items below.
    for (int i = 0; i < 21; i++) script += itemAnswers(longName, longDescription, longDirectory, longCommand, &pw);
    script += "key y\ntype s\nkey Enter\ntype d\nkey Enter\n";
    for (int i = 0; i < 21; i++) script += itemAnswers("i" + std::to_string(i), "x", "", "c", &pw);
    script += "key y\nkey n\n";
    Machine m;
    auto run = m.run(kestrilMain, {"KESTRIL"}, script);
    EXPECT_TRUE(run.ended);
    std::string file = m.files.read("MENU.DAT");
    std::istringstream in(file);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(in, line)) all.push_back(line);
    // Title, 21 items, EXIT, the lead line and the SUBMENU line, 21 submenu items and the return
    // line: 47 in all. It is an ASSERT because fixed indexes are read afterwards.
    ASSERT_EQ(all.size(), 1u + 21 + 1 + 2 + 21 + 1);
    // The directory and the command are held to what the shell reads as one
    // line: 118 bytes and the CR LF.
    // (A key typed on a full field erases its last character.)
    const std::string longest = std::string(19, 'N') + ",D" + std::string(53, 'd') + "," + std::string(21, 'R') + "," +
                                std::string(13, 'C') + ",1234567\r";
    // Name 19, description 54 and four commas leave 41. With 7 kept for the password and 12 for
    // the command, the directory has 22 places: 59 keys fill them, and the other 37, an odd
    // number, end on an erasure at 21. The command then has 13 places, and 49 keys leave 36 extra,
    // an even number, so it ends full.
    EXPECT_EQ(all[1], longest);
    // Splitting at LF leaves the CR on the line, hence the one extra.
    EXPECT_EQ(all[1].size(), 118u + 1);
    // This count is 45 while the file has 47 lines, so it must not be used as the number of lines.
    EXPECT_EQ(dialogue.recordCount, 45);
    // Index 0 is the title, 1 to 21 the items, 22 EXIT, 23 and 24 the submenu's two opening lines,
    // so 25 to 45 are I0 to I20.
    EXPECT_EQ(all[45], "I20,X,,C,1234567\r");
}

TEST(Builder, TheUserIsToldWhenAnAnswerMustBeShorter) {
    // Two screens are taken, one when the directory is asked and one when the command is asked,
    // because the room is worked out anew for each question.
    std::string script = "type t\nkey Enter\nkey n\ntype " + std::string(19, 'n') + "\nkey Enter\ntype " +
                         std::string(54, 'd') + "\nkey Enter\nscreen\ntype " + std::string(40, 'r') +
                         "\nkey Enter\nscreen\n";
    Machine m;
    auto run = m.run(kestrilMain, {"KESTRIL"}, script);
    ASSERT_EQ(run.screens.size(), 2u);
    // name 19 + description 54 + three commas leave 42; 12 stay for the command.
    EXPECT_NE(run.screens[0].find("This Line Has Room For 30 More Characters"), std::string::npos);
    // Forty letters go into 30 places. The ten extra keys erase and refill by turns and end on a
    // full 30, so 42 - 30 = 12 are left for the command.
    EXPECT_NE(run.screens[1].find("This Line Has Room For 12 More Characters"), std::string::npos);
    // The answer is typed where it is asked, the note below it.
    Machine typing;
    auto typed = typing.run(kestrilMain, {"KESTRIL"},
                            "type t\nkey Enter\nkey n\ntype " + std::string(19, 'n') + "\nkey Enter\ntype " +
                                std::string(54, 'd') + "\nkey Enter\ntype cde\nscreen\n");
    // Read from the screen while the answer is still open, with no Enter sent, to show that the
    // note has not moved the place where the typing appears.
    EXPECT_EQ(trimRight(row(typing.pc, 13)), "     Drive & Directory? CDE");
    EXPECT_TRUE(matchesGolden(typed.screens.at(0), "builderRoomNote.screen"));
    Machine shortItem;
    auto quiet = shortItem.run(kestrilMain, {"KESTRIL"},
                               "type t\nkey Enter\nkey n\ntype a\nkey Enter\ntype b\nkey Enter\nscreen\n");
    // One letter each for name and description and three commas leave 113 characters, more than
    // the directory could use, so no note is due.
    EXPECT_EQ(quiet.screens[0].find("Room For"), std::string::npos);
}

// SUBMENU as a description would make the item's line the submenu's own
// line in the shell: it is refused at the edit line, with a note, in any
// case and with blanks around it, for items and for the submenu's lead.
TEST(Builder, SubmenuCannotBeTypedAsADescription) {
    // Nine erasures clear the longest of the three words, the one with a blank at each end. For
    // the seven-letter ones the last two fall on an empty line and do nothing.
    const std::string erase =
        "key Backspace Backspace Backspace Backspace Backspace Backspace Backspace Backspace Backspace\n";
    for (const char* word : {"SUBMENU", "submenu", " SubMenu "}) {
        Machine m;
        // A refused description stays in the edit line, so it has to be erased before another is
        // typed. The word is tried twice, once for an item and once for the submenu's lead, and
        // the screen is taken at the first refusal.
        std::string script =
            "type t\nkey Enter\nkey n\ntype a\nkey Enter\ntype " + std::string(word) + "\nkey Enter\nscreen\n" + erase +
            "type tools\nkey Enter\nkey Enter\ntype c\nkey Enter\nkey Enter\nkey y\ntype s\nkey Enter\ntype " + word +
            "\nkey Enter\n" + erase + "type x\nkey Enter\nkey Enter\nkey y\nkey n\n";
        auto run = m.run(kestrilMain, {"KESTRIL"}, script);
        ASSERT_EQ(run.screens.size(), 1u) << word;
        EXPECT_NE(run.screens[0].find("SUBMENU Is The Word For The Submenu's Own Line: Type Another"),
                  std::string::npos)
            << word;
        // The accepted descriptions are Tools and X. SUBMENU stands just in the line that the
        // builder writes itself.
        EXPECT_EQ(m.files.read("MENU.DAT"),
                  crlfLines({"T,,,", "A,Tools,,C", "EXIT,Leave Menu System,,DOS,", "S,X,,SWAP", "S,SUBMENU,,",
                             "RETURN TO MAIN ,Return To Main Menu,,SWAP"}))
            << word;
        // And KESTRIL -E takes back what it wrote.
        testing_support::KeepEveryAnswer keepAll;
        // The driver takes the place of a key script and is passed by address, so it has to live
        // until the run below is over.
        m.pc.setDriver(&keepAll);
        auto again = m.pc.run(kestrilMain, {"KESTRIL", "-E"});
        EXPECT_EQ(again.exitCode, 0) << word;
    }
}

// Esc at any question asks "Leave Without Saving?": y ends with every file
// as it was, anything else goes on where it was.
TEST(Builder, EscLeavesWithoutSavingAtAnyQuestion) {
    const std::string rest = "key n\nkey Enter\nkey Enter\n";   // no passwords, no items, the default submenu
    struct {
        const char* what;
        std::vector<std::string> args;
        // Each script takes its screen between Esc and the answer, while the question about
        // leaving is shown. One row answers with a capital Y, which has to count as well.
        std::string keys;
    } cases[] = {
        {"at the first question", {"KESTRIL"}, "key Esc\nscreen\nkey y\n"},
        {"at a yes-or-no question", {"KESTRIL"}, "type t\nkey Enter\nkey Esc\nscreen\nkey y\n"},
        {"at the save question",
         {"KESTRIL"},
         "type t\nkey Enter\nkey n\nkey Enter\nkey Enter\nkey Esc\nscreen\nkey y\n"},
        {"changing, at the last question",
         {"KESTRIL", "-E"},
         "key Enter\nkey Enter\nkey Enter\nkey Enter\nkey y\nkey Esc\nscreen\nkey Y\n"},
    };
    // A whole menu the builder can read, because the last row changes it with -E while the others
    // start afresh over it.
    const std::string menu = crlfLines({"T,,,"}) + DefaultSubmenuLines;
    for (auto& c : cases) {
        Machine m;
        m.files.write("MENU.DAT", menu);
        auto run = m.run(kestrilMain, c.args, c.keys);
        EXPECT_TRUE(run.ended) << c.what;
        EXPECT_EQ(run.exitCode, 0) << c.what;
        ASSERT_EQ(run.screens.size(), 1u) << c.what;
        EXPECT_NE(run.screens[0].find("Leave Without Saving? Y/N"), std::string::npos) << c.what;
        EXPECT_NE(run.finalScreen.find("Not Saved: MENU.DAT Is As It Was"), std::string::npos)
            << c.what << run.finalScreen;
        // Comparing the whole drive shows more than the menu's bytes: no backup has appeared and
        // no temporary file has stayed.
        EXPECT_EQ(m.files.tree(), (std::map<std::string, std::string>{{"MENU.DAT", menu}})) << c.what;
        // Equal files could also come from a rename that was undone later. A count of zero shows
        // that the save was not even begun.
        EXPECT_EQ(m.pc.callCount(virtualpc::Call::Rename), 0) << c.what;
    }
    // Any other key goes back to the question, the line as it was.
    Machine stays;
    // Esc comes in the middle of the title. After n the letters ti are still in the line, and tle
    // completes them to TITLE.
    stays.run(kestrilMain, {"KESTRIL", "NEW.DAT"},
              "type ti\nkey Esc\nkey n\ntype tle\nkey Enter\n" + rest + "key y\nkey y\n");
    EXPECT_EQ(stays.files.read("NEW.DAT"), crlfLines({"TITLE,,,", "EXIT,Leave Menu System,,DOS,"}));
    Machine fresh;
    auto left = fresh.run(kestrilMain, {"KESTRIL", "NEW.DAT"}, "key Esc\nkey y\n");
    // With no file there before, the screen must not claim that it is as it was, so another
    // wording is expected.
    EXPECT_NE(left.finalScreen.find("Not Saved: NEW.DAT Was Not Written"), std::string::npos);
    EXPECT_TRUE(fresh.files.names().empty());
}

TEST(Builder, TheSaveQuestionAnsweredWithEnterTouchesNoFile) {
    Machine m;
    m.files.write("MENU.DAT", "KEEP,,,\r\n");
    // The three Enters after the passwords question end the items, take the default submenu and
    // answer the save question, where Enter means no for a new menu.
    auto run = m.run(kestrilMain, {"KESTRIL"}, "type t\nkey Enter\nkey n\nkey Enter\nkey Enter\nkey Enter\n");
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(m.files.read("MENU.DAT"), "KEEP,,,\r\n");
    EXPECT_EQ(m.files.names().size(), 1u);
    // No rename means that the old menu was not even moved aside for a moment.
    EXPECT_EQ(m.pc.callCount(virtualpc::Call::Rename), 0);
    EXPECT_EQ(m.pc.callCount(virtualpc::Call::Create), 1);   // the probe before the first question, and nothing after
}

// Checks the screen mode and border that the options lead to from a given starting mode, and that
// an option is not mistaken for the file name or the other way round.
TEST(Builder, CommandLineColoursAndFileNames) {
    struct {
        std::vector<std::string> args;
        // The mode the machine is in before the start. Without a colour option 7 stays 7 and 1
        // becomes 3, while -C turns 7 into 3. With both -c and -b on the line, the later -b
        // decides the border.
        int powerMode;
        int mode;
        int border;
        const char* file;
    } cases[] = {
        {{"KESTRIL"}, 3, 3, 1, "MENU.DAT"},       {{"KESTRIL", "-c", "WORK.MNU", "-b"}, 3, 3, 0, "WORK.MNU"},
        {{"KESTRIL", "-x"}, 7, 7, 0, "MENU.DAT"}, {{"KESTRIL", "-C"}, 7, 3, 1, "MENU.DAT"},
        {{"KESTRIL"}, 1, 3, 1, "MENU.DAT"},
    };
    for (auto& c : cases) {
        Machine m;
        m.pc.powerOn(c.powerMode);
        // The shortest session that saves: a title, no passwords, no items, the default submenu.
        // It is needed because the table also checks under which name the file is written.
        m.run(kestrilMain, c.args, "type t\nkey Enter\nkey n\nkey Enter\nkey Enter\nkey y\nkey n\n");
        EXPECT_EQ(m.pc.mode(), c.mode) << c.args.size();
        EXPECT_EQ(m.pc.border(), c.border) << c.args.size();
        EXPECT_TRUE(m.files.exists(c.file)) << c.file;
    }
    Machine mono;
    // No question is answered: the screen is taken at the title page and the run stops there.
    auto run = mono.run(kestrilMain, {"KESTRIL", "-B"}, "screen\n");
    EXPECT_TRUE(matchesGolden(run.screens[0], "builderTitleMono.screen"));
    Machine colour;
    auto second =
        colour.run(kestrilMain, {"KESTRIL"}, "type my menu\nkey Enter\nkey n\ntype first\nkey Enter\nscreen\n");
    EXPECT_TRUE(matchesGolden(second.screens[0], "builderItemPage.screen"));
}

// The limit is tried from both sides, with 70 characters and with 65 + 4 = 69.
TEST(Builder, AFileNameLongerThan69IsRefusedBeforeAnyQuestion) {
    Machine m;
    // The script is empty, so a question asked before the refusal would leave the run waiting and
    // ended false.
    auto run = m.run(kestrilMain, {"KESTRIL", std::string(70, 'A')}, "");
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(trimRight(row(m.pc, 0)), "Menu File Name Too Long");
    Machine fits;
    auto ok = fits.run(kestrilMain, {"KESTRIL", std::string(65, 'A') + ".DAT"}, "screen\n");
    // Here false is the good result: the name was accepted, and the builder waits at its title
    // question.
    EXPECT_FALSE(ok.ended);
}

// Every start (a menu file and its backup, either alone, neither) with one
// and then two failed file operations in every order: the new menu is
// saved and the old one is the backup, or the files are as they were; no
// file's bytes are ever lost, and a file of the builder's own stays only
// where the closing screen names it.
TEST(Builder, EveryFileFaultInEveryOrderKeepsEveryFile) {
    // Every run uses the same keys. A run that is refused early simply leaves the remaining ones
    // unread.
    const std::string script =
        "type new\nkey Enter\nkey n\n" + itemAnswers("a", "b", "", "c") + "key Enter\nkey Enter\nkey y\nkey n\n";
    typedef std::map<std::string, std::string> Files;
    const std::string oldMenu = "OLD,,,\r\n", olderMenu = "OLDER,,,\r\n";
    const Files starts[] = {
        {{"MENU.DAT", oldMenu}, {"MENU.OLD", olderMenu}}, {{"MENU.DAT", oldMenu}}, {{"MENU.OLD", olderMenu}}, {}};
    for (const Files& before : starts) {
        // A run without faults comes first for each start. It supplies the bytes of the new menu
        // and the number of file operations, from which the expected result and the list of faults
        // are made.
        Machine dry;
        for (auto& f : before) dry.files.write(f.first, f.second);
        dry.run(kestrilMain, {"KESTRIL"}, script);
        const std::string written = dry.files.read("MENU.DAT");
        const int operations = dry.pc.counted.fileOperations;
        Files saved = before;
        saved["MENU.DAT"] = written;
        // A backup is expected to change just when there was a menu to back up. With MENU.OLD
        // alone the older backup has to stay as it is.
        if (before.count("MENU.DAT")) saved["MENU.OLD"] = oldMenu;
        // All later comparisons rest on this result, so the test stops here if a save without
        // faults is already wrong.
        ASSERT_EQ(dry.files.tree(), saved) << "no fault";
        std::vector<std::set<int>> plans;
        for (int n = 1; n <= operations; n++) {
            plans.push_back({n});
            // The second fault may lie two past the number counted without faults, since a failed
            // step can call for further operations to undo the earlier ones. With three operations
            // this gives {1}, {1,2} to {1,5}, {2}, {2,3} to {2,5}, {3}, {3,4} and {3,5}: twelve
            // plans.
            for (int k = n + 1; k <= operations + 2; k++) plans.push_back({n, k});
        }
        for (const std::set<int>& plan : plans) {
            Machine m;
            for (auto& f : before) m.files.write(f.first, f.second);
            // Each plan gets its own Machine, so that neither files nor operation counts carry
            // over from the run before.
            m.pc.faults.failFileOperationNumbers = plan;
            auto run = m.run(kestrilMain, {"KESTRIL"}, script);
            // Builds the label of a failure: with both files present and faults at 2 and 5 it
            // reads "menu and backup, 2 5".
            std::string what = before.count("MENU.DAT") ? "menu" : "no menu";
            what += before.count("MENU.OLD") ? " and backup," : ",";
            for (int n : plan) what += " " + std::to_string(n);
            ASSERT_TRUE(run.ended) << what;
            const std::string& screen = run.finalScreen;
            Files after = m.files.tree();
            // A run ends in one of three ways: refused with this text, done, or a closing screen
            // that says the menu was not saved. The branches below hold each to its own exit code
            // and its own state of the files.
            bool refused = screen.find("Cannot Save MENU.DAT: ") != std::string::npos;
            bool done = screen.find("done!!!") != std::string::npos;
            // A rename that failed can leave a file under another name than it had. Then names are
            // no longer compared, only contents.
            bool stranded = screen.find("DOS Would Not Rename ") != std::string::npos;
            // Two wordings count as naming a temporary file that could not be deleted.
            bool namedLeft = screen.find("DOS Would Not Delete KESTRIL.$") != std::string::npos ||
                             screen.find("Cannot Delete KESTRIL.$") != std::string::npos;
            // The files of the builder's own that stay are named.
            for (auto& f : after)
                if (f.first.rfind("KESTRIL.$", 0) == 0) {
                    // A leftover temporary file is allowed, but not silently: the screen has to
                    // mention it, or report the rename that left it there.
                    EXPECT_TRUE(namedLeft || stranded) << what << ": " << f.first << " left\n" << screen;
                }
            // A copy without the builder's temporary files, so that the user's files can be
            // compared exactly. The full list is kept for the search by content further down.
            Files mine = after;
            // The loop has no step of its own: erase returns the next position, and an entry that
            // stays is passed with std::next. Advancing an erased iterator would be undefined.
            for (auto it = mine.begin(); it != mine.end();)
                it = it->first.rfind("KESTRIL.$", 0) == 0 ? mine.erase(it) : std::next(it);
            if (refused) {
                EXPECT_EQ(run.exitCode, 1) << what;
                EXPECT_EQ(mine, before) << what;
            } else if (done) {
                EXPECT_EQ(run.exitCode, 0) << what;
                // A save that reports success must be complete, backup included, even when an
                // operation failed on the way.
                EXPECT_EQ(mine, saved) << what << "\n" << screen;
            } else {
                EXPECT_EQ(run.exitCode, 1) << what;
                EXPECT_NE(screen.find("The Menu Was NOT Saved"), std::string::npos) << what;
                EXPECT_NE(screen.find("Reason: "), std::string::npos) << what;
                // If no rename was left undone, a failed save must have put each file back under
                // its own name.
                if (!stranded) {
                    EXPECT_EQ(mine, before) << what << "\n" << screen;
                }
                // Nothing of what was there is lost, if only renamed.
                for (auto& f : before) {
                    // The search goes by content over every name on the drive, the temporary ones
                    // too: a menu that now sits under a KESTRIL.$ name still counts as kept.
                    bool kept = false;
                    for (auto& g : after) kept = kept || g.second == f.second;
                    EXPECT_TRUE(kept) << what << ": " << f.first << " lost";
                }
            }
        }
    }
}

// A disk that fills while the menu is written: DOS reports the short write,
// DOSBox reports every byte as written; either way the save fails with
// "Disk Full" and the old files are as they were.
TEST(Builder, AFullDiskIsAFailedSaveWhateverDosReports) {
    const std::string script =
        "type new\nkey Enter\nkey n\n" + itemAnswers("a", "b", "", "c") + "key Enter\nkey Enter\nkey y\nkey n\n";
    // Two ways of reporting and three amounts of room give six runs. With 0 no byte fits, 10 ends
    // early in the file, and 200 ends well inside the default submenu, so the failure comes at
    // different points of the writing.
    for (bool reportsAll : {false, true})
        for (long room : {0L, 10L, 200L}) {
            Machine m;
            m.files.write("MENU.DAT", "OLD,,,\r\n");
            m.files.write("MENU.OLD", "OLDER,,,\r\n");
            m.pc.faults.diskRoomBytes = room;
            // When true, a short write is reported as complete. The save must then find out by
            // some means other than the returned count.
            m.pc.faults.fullDiskReportsAll = reportsAll;
            auto run = m.run(kestrilMain, {"KESTRIL"}, script);
            const std::string what =
                std::string(reportsAll ? "all reported, " : "short count, ") + std::to_string(room);
            EXPECT_EQ(run.exitCode, 1) << what;
            EXPECT_NE(run.finalScreen.find("Reason: Disk Full"), std::string::npos) << what << run.finalScreen;
            EXPECT_EQ(m.files.read("MENU.DAT"), "OLD,,,\r\n") << what;
            EXPECT_EQ(m.files.read("MENU.OLD"), "OLDER,,,\r\n") << what;
            // Two names mean that the partly written file was removed as well.
            EXPECT_EQ(m.files.names().size(), 2u) << what;
        }
}

// On a host's own drive (a terminal) a save replaces the menu file in one
// step: stopped at any of its file operations, as a kill would stop it, the
// drive has a whole MENU.DAT, the old one or the new one, and once the new
// one is in place the old one is its backup, or, stopped in the instant
// before it takes that name, beside it as MENU.OLD.new; the older backup
// is never replaced before that.
TEST(HostDrive, ASaveStoppedAtAnyStepLeavesAWholeMenuFile) {
    const std::string script =
        "type new\nkey Enter\nkey n\n" + itemAnswers("a", "b", "", "c") + "key Enter\nkey Enter\nkey y\nkey n\n";
    const std::string oldMenu = "OLD,,,\r\n", olderMenu = "OLDER,,,\r\n";
    Machine dry;
    dry.pc.openHostPaths();
    dry.files.write("MENU.DAT", oldMenu);
    dry.files.write("MENU.OLD", olderMenu);
    dry.run(kestrilMain, {"KESTRIL"}, script);
    const std::string written = dry.files.read("MENU.DAT");
    ASSERT_NE(written, oldMenu);
    EXPECT_EQ(dry.files.read("MENU.OLD"), oldMenu);
    EXPECT_EQ(dry.files.names().size(), 2u);
    const int steps = dry.pc.counted.fileOperations;
    for (int stop = 1; stop <= steps; stop++) {
        Machine m;
        m.pc.openHostPaths();
        m.files.write("MENU.DAT", oldMenu);
        m.files.write("MENU.OLD", olderMenu);
        m.pc.faults.stopAtFileOperationNumber = stop;
        m.run(kestrilMain, {"KESTRIL"}, script);
        std::string menu = m.files.read("MENU.DAT"), backup = m.files.read("MENU.OLD");
        EXPECT_TRUE(menu == oldMenu || menu == written) << "stopped at operation " << stop << ": " << menu;
        if (menu == written) {
            EXPECT_TRUE(backup == oldMenu || m.files.read("MENU.OLD.new") == oldMenu)
                << "stopped at operation " << stop;
        } else {
            EXPECT_EQ(backup, olderMenu) << "stopped at operation " << stop;
        }
        EXPECT_TRUE(backup == olderMenu || backup == oldMenu) << "stopped at operation " << stop;
    }
}

// Failed at any of its file operations instead (the host refusing a call),
// a save on a host's drive has either happened whole or left both the menu
// file and its backup byte for byte as they were: the older backup goes
// only once the new menu is in place, and the backup is never a second
// name of the live menu file.
TEST(HostDrive, ASaveFailedAtAnyStepKeepsTheMenuAndItsBackup) {
    const std::string script =
        "type new\nkey Enter\nkey n\n" + itemAnswers("a", "b", "", "c") + "key Enter\nkey Enter\nkey y\nkey n\n";
    const std::string oldMenu = "OLD,,,\r\n", olderMenu = "OLDER,,,\r\n";
    Machine dry;
    dry.pc.openHostPaths();
    dry.files.write("MENU.DAT", oldMenu);
    dry.files.write("MENU.OLD", olderMenu);
    dry.run(kestrilMain, {"KESTRIL"}, script);
    const std::string written = dry.files.read("MENU.DAT");
    const int steps = dry.pc.counted.fileOperations;
    for (int failed = 1; failed <= steps; failed++) {
        Machine m;
        m.pc.openHostPaths();
        m.files.write("MENU.DAT", oldMenu);
        m.files.write("MENU.OLD", olderMenu);
        m.pc.faults.failFileOperationNumber = failed;
        auto run = m.run(kestrilMain, {"KESTRIL"}, script);
        const std::string menu = m.files.read("MENU.DAT"), backup = m.files.read("MENU.OLD");
        if (menu == written) {
            EXPECT_EQ(backup, oldMenu) << "failed at operation " << failed;
        } else {
            EXPECT_EQ(menu, oldMenu) << "failed at operation " << failed;
            EXPECT_EQ(backup, olderMenu) << "failed at operation " << failed << "\n" << run.finalScreen;
        }
        struct stat live, kept;
        ASSERT_EQ(stat((m.files.path() + "/MENU.DAT").c_str(), &live), 0);
        ASSERT_EQ(stat((m.files.path() + "/MENU.OLD").c_str(), &kept), 0);
        EXPECT_NE(live.st_ino, kept.st_ino) << "failed at operation " << failed;
    }
}

// Runs CHECKS in a child process with a mount namespace of its own, whose
// mounts go with it, and, where USER is not 0, as that user: its failures
// are the test's. False when the host gives no such namespace (not root).
bool inPrivateMounts(uid_t user, const std::function<void()>& checks) {
    if (geteuid() != 0) return false;
    (void)fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        checks();
        if (user != 0 && geteuid() != user) ADD_FAILURE() << "the checks did not become the user";
        (void)fflush(stdout);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's failures are above";
    return true;
}

// Inside inPrivateMounts: from here on the process is USER, with the
// group of that number and no other.
void becomeUser(uid_t user) {
    ASSERT_EQ(setgroups(0, nullptr), 0);
    ASSERT_EQ(setresgid(user, user, user), 0);
    ASSERT_EQ(setresuid(user, user, user), 0);
}

// A save that cannot succeed, wherever it would fail: refused before the
// first question with a line that says why, where it can be known then; a
// full file system is found only by the writing. Either way the menu file
// and its backup are byte for byte as they were and no other file is left.
TEST(HostDrive, ASaveThatCannotSucceedLeavesEveryFileAsItWas) {
    const std::string script =
        "type new\nkey Enter\nkey n\n" + itemAnswers("a", "b", "", "c") + "key Enter\nkey Enter\nkey y\nkey n\n";
    const std::string oldMenu = "OLD,,,\r\n", olderMenu = "OLDER,,,\r\n";
    const uid_t nobody = 65534;
    struct Case {
        const char* what;
        uid_t user;         // 0: root
        const char* name;   // the menu file KESTRIL is given
        std::function<void(const std::string& root)> setUp;
        const char* shown;
        bool beforeTheFirstQuestion;
    };
    auto tmpfs = [](const std::string& at, const char* options) {
        ASSERT_EQ(mkdir(at.c_str(), 0755), 0);
        ASSERT_EQ(mount("tmpfs", at.c_str(), "tmpfs", 0, options), 0) << at;
    };
    auto write = [](const std::string& path, const std::string& bytes) {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        size_t written = fwrite(bytes.data(), 1, bytes.size(), f);
        int closed = fclose(f);
        ASSERT_EQ(written, bytes.size()) << path;
        ASSERT_EQ(closed, 0) << path;
    };
    auto linked = [&](const std::string& root, const std::string& target) {
        write(root + "/" + target, oldMenu);
        write(root + "/MENU.OLD", olderMenu);
        ASSERT_EQ(symlink(target.c_str(), (root + "/MENU.DAT").c_str()), 0);
    };
    const Case cases[] = {
        {"a link to another file system", 0, "MENU.DAT",
         [&](const std::string& root) {
             tmpfs(root + "/other", "size=64k");
             linked(root, "other/MENU.DAT");
         },
         "Cannot Save MENU.DAT: Its Link Leads To Another File System", true},
        {"a link into a read-only mount", 0, "MENU.DAT",
         [&](const std::string& root) {
             tmpfs(root + "/ro", "size=64k");
             linked(root, "ro/MENU.DAT");
             ASSERT_EQ(mount(nullptr, (root + "/ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
         },
         "Cannot Save MENU.DAT: Its Link Leads To Another File System", true},
        {"a read-only mount", 0, "ro/MENU.DAT",
         [&](const std::string& root) {
             tmpfs(root + "/ro", "size=64k");
             write(root + "/ro/MENU.DAT", oldMenu);
             write(root + "/ro/MENU.OLD", olderMenu);
             ASSERT_EQ(mount(nullptr, (root + "/ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
         },
         "Cannot Save ro/MENU.DAT: Access Denied", true},
        {"a full file system", 0, "full/MENU.DAT",
         [&](const std::string& root) {
             tmpfs(root + "/full", "size=8k");   // two pages: the menu and its backup
             write(root + "/full/MENU.DAT", oldMenu);
             write(root + "/full/MENU.OLD", olderMenu);
         },
         "Reason: Disk Full", false},
        {"another user's file", nobody, "MENU.DAT",
         [&](const std::string& root) {
             write(root + "/MENU.DAT", oldMenu);
             write(root + "/MENU.OLD", olderMenu);
             ASSERT_EQ(chmod((root + "/MENU.DAT").c_str(), 0666), 0);
             ASSERT_EQ(chown(root.c_str(), nobody, nobody), 0);
             ASSERT_EQ(chown((root + "/MENU.OLD").c_str(), nobody, nobody), 0);
         },
         "Cannot Save MENU.DAT: It Belongs To Another User", true},
        {"a group the user is not in", nobody, "MENU.DAT",
         [&](const std::string& root) {
             write(root + "/MENU.DAT", oldMenu);
             write(root + "/MENU.OLD", olderMenu);
             ASSERT_EQ(chown(root.c_str(), nobody, nobody), 0);
             ASSERT_EQ(chown((root + "/MENU.DAT").c_str(), nobody, 0), 0);
             ASSERT_EQ(chown((root + "/MENU.OLD").c_str(), nobody, nobody), 0);
         },
         "Cannot Save MENU.DAT: Its Group Is Not One Of Yours", true},
        {"a link into a directory the user may not write", nobody, "MENU.DAT",
         [&](const std::string& root) {
             ASSERT_EQ(mkdir((root + "/shut").c_str(), 0755), 0);
             linked(root, "shut/MENU.DAT");
             for (const char* p : {"", "/shut", "/shut/MENU.DAT", "/MENU.OLD"})
                 ASSERT_EQ(lchown((root + p).c_str(), nobody, nobody), 0) << p;
             ASSERT_EQ(chmod((root + "/shut").c_str(), 0555), 0);
         },
         "Cannot Save MENU.DAT: Its Directory Takes No New File", true},
    };
    for (const Case& c : cases) {
        Machine m;
        m.pc.openHostPaths();
        bool ran = inPrivateMounts(c.user, [&] {
            c.setUp(m.files.path());
            if (testing::Test::HasFatalFailure()) return;
            if (c.user != 0) becomeUser(c.user);
            const auto before = m.files.tree();
            auto run = m.run(kestrilMain, {"KESTRIL", c.name}, "screen\n" + script);
            EXPECT_EQ(run.exitCode, 1) << c.what;
            EXPECT_NE(run.finalScreen.find(c.shown), std::string::npos) << c.what << "\n" << run.finalScreen;
            EXPECT_EQ(run.screens.empty(), c.beforeTheFirstQuestion) << c.what << ": a first question shown";
            EXPECT_EQ(m.files.tree(), before) << c.what;
            EXPECT_EQ(m.files.read(std::string(c.name)), oldMenu) << c.what;
        });
        if (!ran) GTEST_SKIP() << "no mount namespace of its own here (the test needs root)";
    }
}

// The new file gets the old one's mode, owner and group (a menu with
// passwords kept 0600 stays so), and a symbolic link is saved through: the
// link stays, the file it names holds the new menu.
TEST(HostDrive, ASaveKeepsTheModeTheOwnerAndALink) {
    const std::string script = "type new\nkey Enter\nkey n\nkey Enter\nkey Enter\nkey y\nkey n\n";
    Machine m;
    m.pc.openHostPaths();
    m.files.write("MENU.DAT", "OLD,,,\r\n");
    std::string menu = m.files.path() + "/MENU.DAT";
    // The mode differs from what a new file would usually get, so a save that did not carry it
    // over would be noticed.
    ASSERT_EQ(chmod(menu.c_str(), 0600), 0);
    // Giving a file to another user takes root. For any other user the owner part is left out and
    // the mode is still checked.
    bool root = geteuid() == 0;
    const uid_t other = 65534;   // nobody
    if (root) {
        ASSERT_EQ(chown(menu.c_str(), other, other), 0);
    }
    auto run = m.run(kestrilMain, {"KESTRIL"}, script);
    ASSERT_NE(run.finalScreen.find("done!!!"), std::string::npos) << run.finalScreen;
    struct stat st;
    ASSERT_EQ(stat(menu.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits together with set-user, set-group
    // and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(st.st_uid, other);
    }
    EXPECT_NE(m.files.read("MENU.DAT").find("NEW"), std::string::npos);

    Machine linked;
    linked.pc.openHostPaths();
    linked.files.write("real/MENU.DAT", "OLD,,,\r\n");
    // The target is relative, so it is looked up from the directory the link is in, the top of the
    // drive.
    ASSERT_EQ(symlink("real/MENU.DAT", (linked.files.path() + "/MENU.DAT").c_str()), 0);
    run = linked.run(kestrilMain, {"KESTRIL"}, script);
    ASSERT_NE(run.finalScreen.find("done!!!"), std::string::npos) << run.finalScreen;
    // lstat describes the link itself. stat would follow it, and a link replaced by a plain file
    // would go unnoticed.
    ASSERT_EQ(lstat((linked.files.path() + "/MENU.DAT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is kept";
    EXPECT_NE(linked.files.read("real/MENU.DAT").find("NEW"), std::string::npos) << "its target has the edit";
    // The backup is beside the link, under the name the user gave, not in the directory of the
    // real file.
    EXPECT_EQ(linked.files.read("MENU.OLD"), "OLD,,,\r\n");
}

// The new file keeps the old one's ACL (the group's bits, which are its
// mask, with it) and its extended attributes.
TEST(HostDrive, ASaveKeepsTheAclAndTheExtendedAttributes) {
    const std::string script = "type new\nkey Enter\nkey n\nkey Enter\nkey Enter\nkey y\nkey n\n";
    Machine m;
    m.pc.openHostPaths();
    m.files.write("MENU.DAT", "OLD,,,\r\n");
    const std::string menu = m.files.path() + "/MENU.DAT";
    ASSERT_EQ(chmod(menu.c_str(), 0640), 0);
    ASSERT_EQ(std::system(("setfacl -m u:nobody:rw,g::r '" + menu + "'").c_str()), 0) << "setfacl (package acl)";
    const std::string note = "typed by hand";
    ASSERT_EQ(setxattr(menu.c_str(), "user.note", note.data(), note.size(), 0), 0);
    const std::string acl = testing_support::commandOutput("getfacl -c '" + menu + "'");
    ASSERT_NE(acl.find("user:nobody:rw-"), std::string::npos) << acl;
    struct stat before, after;
    ASSERT_EQ(stat(menu.c_str(), &before), 0);
    auto run = m.run(kestrilMain, {"KESTRIL"}, script);
    ASSERT_NE(run.finalScreen.find("done!!!"), std::string::npos) << run.finalScreen;
    ASSERT_NE(m.files.read("MENU.DAT").find("NEW"), std::string::npos);
    ASSERT_EQ(stat(menu.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file";
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(testing_support::commandOutput("getfacl -c '" + menu + "'"), acl);
    char value[64] = {};
    EXPECT_EQ(getxattr(menu.c_str(), "user.note", value, sizeof value), (ssize_t)note.size());
    EXPECT_EQ(std::string(value), note);
}

// What a session leaves on disk for a given menu file name and what is
// beside it, and what the screen says.
TEST(Builder, MenuFileNamesBackupsAndScratchFiles) {
    const std::string session =
        "type new\nkey Enter\nkey n\n" + itemAnswers("a", "b", "", "c") + "key Enter\nkey Enter\nkey y\nkey n\n";
    const std::string oldMenu = "OLD,,,\r\n", olderMenu = "OLDER,,,\r\n", mine = "mine\r\n";
    typedef std::map<std::string, std::string> Files;
    // One session is run against many surroundings. An empty description means that the row
    // belongs to the same group as the one above it.
    struct Case {
        const char* what;
        // Given as the command-line argument. The messages repeat it as it was typed: menu.oldx is
        // named in small letters although it is compared as MENU.OLD.
        std::string name;
        Files before;
        // Directories are part of the comparison, with <dir> as their content, so a directory that
        // was made or removed by mistake shows up too.
        Files after;   // "NEW" stands for the new menu
        // Part of the closing screen, enough to tell one reason for a refusal from another.
        const char* shown;
        int exitCode;
    } cases[] = {
        {"the default name",
         "MENU.DAT",
         {{"MENU.DAT", oldMenu}, {"MENU.OLD", olderMenu}},
         {{"MENU.DAT", "NEW"}, {"MENU.OLD", oldMenu}},
         "Your Old MENU.DAT Renamed To MENU.OLD",
         0},
        {"a menu file that is its own backup",
         "MENU.OLD",
         {{"MENU.OLD", oldMenu}},
         {{"MENU.OLD", oldMenu}},
         "Cannot Save MENU.OLD: It Would Be Its Own Backup",
         1},
        {"the old scratch names as menu files",
         "KESTRIL.$$$",
         {{"KESTRIL.$$$", oldMenu}},
         {{"KESTRIL.$$$", "NEW"}, {"KESTRIL.OLD", oldMenu}},
         "Your Old KESTRIL.$$$ Renamed To KESTRIL.OLD",
         0},
        {"",
         "KESTRIL.OL$",
         {{"KESTRIL.OL$", oldMenu}, {"KESTRIL.OLD", olderMenu}},
         {{"KESTRIL.OL$", "NEW"}, {"KESTRIL.OLD", oldMenu}},
         "Your Old KESTRIL.OL$ Renamed To KESTRIL.OLD",
         0},
        {"a scratch name as the menu file",
         "KESTRIL.$00",
         {{"KESTRIL.$00", oldMenu}},
         {{"KESTRIL.$00", "NEW"}, {"KESTRIL.OLD", oldMenu}},
         "Your Old KESTRIL.$00 Renamed To KESTRIL.OLD",
         0},
        {"a scratch name as a new menu file", "KESTRIL.$00", {}, {{"KESTRIL.$00", "NEW"}}, "done!!!", 0},
        {"the user's files with scratch names",
         "MENU.DAT",
         {{"MENU.DAT", oldMenu},
          {"MENU.OLD", olderMenu},
          {"KESTRIL.$00", mine},
          {"KESTRIL.$$$", mine},
          {"KESTRIL.OL$", mine}},
         {{"MENU.DAT", "NEW"},
          {"MENU.OLD", oldMenu},
          {"KESTRIL.$00", mine},
          {"KESTRIL.$$$", mine},
          {"KESTRIL.OL$", mine}},
         "Your Old MENU.DAT Renamed To MENU.OLD",
         0},
        {"a dotted directory",
         "MY.DIR\\MENU.DAT",
         {{"MY.DIR/MENU.DAT", oldMenu}, {"MY.OLD", mine}},
         {{"MY.DIR", "<dir>"}, {"MY.DIR/MENU.DAT", "NEW"}, {"MY.DIR/MENU.OLD", oldMenu}, {"MY.OLD", mine}},
         "Renamed To MY.DIR\\MENU.OLD",
         0},
        {"up from the root stays at the root",
         "..\\MY.DIR\\MENU.DAT",
         {{"MY.DIR/MENU.DAT", oldMenu}},
         {{"MY.DIR", "<dir>"}, {"MY.DIR/MENU.DAT", "NEW"}, {"MY.DIR/MENU.OLD", oldMenu}},
         "Renamed To ..\\MY.DIR\\MENU.OLD",
         0},
        {"a directory named as the backup",
         "MENU.DAT",
         {{"MENU.DAT", oldMenu}, {"MENU.OLD/X", mine}},
         {{"MENU.DAT", oldMenu}, {"MENU.OLD", "<dir>"}, {"MENU.OLD/X", mine}},
         "Cannot Save MENU.DAT: Its Backup Is A Directory: MENU.OLD",
         1},
        {"a directory named as the menu file",
         "MENU.DAT",
         {{"MENU.DAT/X", mine}},
         {{"MENU.DAT", "<dir>"}, {"MENU.DAT/X", mine}},
         "Cannot Save MENU.DAT: It Is A Directory",
         1},
        {"a missing directory", "NODIR\\MENU.DAT", {}, {}, "Cannot Save NODIR\\MENU.DAT: Path Not Found", 1},
        // Names compared as DOS resolves them: the extension is cut to three.
        {"a name DOS shortens to its backup",
         "MENU.OLDER",
         {{"MENU.OLD", oldMenu}},
         {{"MENU.OLD", oldMenu}},
         "Cannot Save MENU.OLDER: It Would Be Its Own Backup",
         1},
        {"", "menu.oldx", {}, {}, "Cannot Save menu.oldx: It Would Be Its Own Backup", 1},
        {"",
         "SUB\\..\\MENU.OLD",
         {{"SUB/X", mine}},
         {{"SUB", "<dir>"}, {"SUB/X", mine}},
         "It Would Be Its Own Backup",
         1},
        {"a long name is not its backup", "LONGMENUNAME.DAT", {}, {{"LONGMENUNAME.DAT", "NEW"}}, "done!!!", 0},
        {"a device", "CON", {}, {}, "Cannot Save CON: It Is A DOS Device", 1},
        {"", "nul.dat", {}, {}, "Cannot Save nul.dat: It Is A DOS Device", 1},
        {"", "C:\\LPT1.MNU", {}, {}, "It Is A DOS Device", 1},
        {"", "CLOCK$", {}, {}, "It Is A DOS Device", 1},
        {"", "COM4", {}, {}, "It Is A DOS Device", 1},
        {"not a device", "COM5.DAT", {}, {{"COM5.DAT", "NEW"}}, "done!!!", 0},
    };
    for (auto& c : cases) {
        Machine m;
        for (auto& f : c.before) m.files.write(f.first, f.second);
        auto run = m.run(kestrilMain, {"KESTRIL", c.name}, session);
        Files after = m.files.tree();
        for (auto& f : after)
            if (f.second.rfind("NEW,", 0) == 0) f.second = "NEW";
        EXPECT_EQ(after, c.after) << c.what << " " << c.name;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_NE(run.finalScreen.find(c.shown), std::string::npos) << c.name << ":\n" << run.finalScreen;
    }
    // A read-only menu file or backup is refused before any question.
    for (const char* readOnly : {"MENU.DAT", "MENU.OLD"}) {
        Machine m;
        m.files.write("MENU.DAT", oldMenu);
        m.files.write("MENU.OLD", olderMenu);
        // The files are written first and locked afterwards, one per round, with the other left
        // writable, so the message must name the right one.
        chmod((m.files.path() + "/" + readOnly).c_str(), 0444);
        auto run = m.run(kestrilMain, {"KESTRIL"}, session);
        EXPECT_EQ(run.exitCode, 1) << readOnly;
        EXPECT_NE(run.finalScreen.find(std::string(readOnly) == "MENU.DAT" ? "Cannot Save MENU.DAT: It Is Read-Only"
                                                                           : "Its Backup Is Read-Only: MENU.OLD"),
                  std::string::npos)
            << run.finalScreen;
        EXPECT_EQ(m.files.read("MENU.DAT"), oldMenu);
        EXPECT_EQ(m.files.read("MENU.OLD"), olderMenu);
    }
}

// Typed answers the menu file could not hold as they are: the line written
// and what the shell reads back from it.
TEST(RoundTrip, TypedAnswersComeBackWholeInTheShell) {
    struct Case {
        const char* what;
        std::string pages;   // after the title question
        std::string line;    // the line written for the first item (or the title)
        // Slot 1 is the first item, the title's line coming before it. The Ctrl+Z row looks at
        // slot 2 instead: the item after the odd one would be missing if the control character had
        // reached the file and ended the reading.
        int slot;            // the shell's slot to look at
        std::vector<std::string> fields;
    } cases[] = {
        {"a comma in a description",
         "key n\n" + itemAnswers("wp", "letters, memos", "c:\\wp", "wp.exe"),
         "WP,Letters Memos,C:\\WP,WP.EXE",
         1,
         {"WP", "Letters Memos", "C:\\WP", "WP.EXE", ""}},
        {"Ctrl+Z first in a name",
         "key n\nkey 0x2C1A\n" + itemAnswers("a", "b", "", "c") + itemAnswers("d", "e", "", "f"),
         "A,B,,C",
         2,
         {"D", "E", "", "F", ""}},
        {"Ctrl+J and Tab in a name",
         "key n\ntype a\nkey 0x240A 0x0F09\n" + itemAnswers("b", "c", "", "d"),
         "AB,C,,D",
         1,
         {"AB", "C", "", "D", ""}},
    };
    for (auto& c : cases) {
        Machine m;
        auto run =
            m.run(kestrilMain, {"KESTRIL"}, "type t\nkey Enter\n" + c.pages + "key Enter\nkey Enter\nkey y\nkey n\n");
        ASSERT_TRUE(run.ended) << c.what;
        std::string file = m.files.read("MENU.DAT");
        // Skips the title line with its CR LF and takes as many characters as the expected line
        // has, CR LF included. A longer line therefore fails as well.
        EXPECT_EQ(file.substr(file.find("\r\n") + 2, c.line.size() + 2), c.line + "\r\n") << c.what;
        std::vector<std::string> fields;
        int lines = 0;
        m.runCode([&] {
            // The table is global and may hold what an earlier load left. It is emptied and marked
            // as a first load before the shell's own reader is called.
            menuTable = MenuTable{};
            menuTable.firstLoad = true;
            loadMenuFile("MENU.DAT");
            MenuEntry& e = menuTable.slots[c.slot];
            // The texts are copied into strings here, before releaseMenu gives the menu back.
            fields = {e.name, e.description, e.directory, e.command, e.password};
            lines = menuTable.lineCount;
            releaseMenu();
        });
        EXPECT_EQ(fields, c.fields) << c.what;
        // The number of lines the shell read has to equal the number of LFs in the file. One line
        // too long for the reader would be taken as two.
        EXPECT_EQ(lines, (int)std::count(file.begin(), file.end(), '\n')) << c.what << ": every line read whole";
    }
}

TEST(RoundTrip, AnEmptyTitleKeepsTheMenuPasswordAndTheSubmenu) {
    Machine m;
    std::string none = "";
    // The first Enter is the empty title, and y with boss sets the menu password. Later the lead's
    // name is left empty too, but its description is typed.
    m.run(kestrilMain, {"KESTRIL"},
          "key Enter\nkey y\ntype boss\nkey Enter\n" + itemAnswers("a", "b", "", "c", &none) +
              "key Enter\nkey y\nkey Enter\ntype tools\nkey Enter\n" +
              itemAnswers("chk", "check", "", "chkdsk.com", &none) + "key Enter\nkey y\nkey n\n");
    // The empty title is written as one blank, and so is the lead's name. The password stays in
    // the fifth field, which would be missed if the empty title took the rest of the line with it.
    EXPECT_EQ(m.files.read("MENU.DAT"),
              crlfLines({" ,,,,BOSS", "A,B,,C,", "EXIT,Leave Menu System,,DOS,", " ,Tools,,SWAP,", " ,SUBMENU,,,",
                         "CHK,Check,,CHKDSK.COM,", "RETURN TO MAIN ,Return To Main Menu,,SWAP"}));
    // Esc asks the menu password; the lead item reaches the submenu and back.
    auto shell = m.run(menuMain, {"MENU"}, "key Esc\nscreen\nkey Enter\nkey End Enter\nscreen\nkey Enter\nscreen\n");
    ASSERT_EQ(shell.screens.size(), 3u);
    EXPECT_NE(shell.screens[0].find("Password?"), std::string::npos);
    EXPECT_NE(shell.screens[1].find("CHK"), std::string::npos);
    EXPECT_NE(shell.screens[1].find("RETURN TO MAIN"), std::string::npos);
    // EXIT belongs to the main menu, so seeing it again shows that the Enter in the submenu led
    // back.
    EXPECT_NE(shell.screens[2].find("EXIT"), std::string::npos);
    // Going into a submenu and back starts no program, so the shell is still waiting for a key.
    EXPECT_FALSE(shell.ended);
}

TEST(RoundTrip, AMenuBuiltByTheBuilderRunsInTheShell) {
    Machine m;
    std::string pw = "pw", none = "";
    // Two main items, the second with a password, and a submenu with one item. The shell run needs
    // all three: one to pass over, one to ask for its password, one to be reached through the
    // lead.
    std::string script = "type office\nkey Enter\nkey y\ntype boss\nkey Enter\n" +
                         itemAnswers("wp", "word processor", "c:\\wp", "wp.exe", &none) +
                         itemAnswers("ledger", "the books", "d:\\books", "ledger.exe", &pw) + "key Enter\nkey y\n" +
                         "type tools\nkey Enter\ntype disk tools\nkey Enter\n" +
                         itemAnswers("chk", "check disk", "", "chkdsk.com(p)", &none) + "key Enter\nkey y\nkey n\n";
    m.run(kestrilMain, {"KESTRIL"}, script);
    // Starts the machine afresh in mode 3 so that the shell does not find the builder's screen.
    // The file just written stays on the drive.
    m.pc.powerOn(3);
    auto shown = m.run(menuMain, {"MENU"},
                       "screen\nkey End\nkey Enter\nscreen\nkey Enter\nkey Tab\nkey Enter\n"
                       "screen\ntype pw\nkey Enter\n");
    // The screens are the main menu, the submenu after End and Enter, and the password question.
    // Between the last two, Enter returns to the main menu and Tab moves to LEDGER.
    ASSERT_EQ(shown.screens.size(), 3u);
    EXPECT_NE(shown.screens[0].find("OFFICE"), std::string::npos);
    EXPECT_NE(shown.screens[0].find("LEDGER"), std::string::npos);
    EXPECT_NE(shown.screens[1].find("TOOLS"), std::string::npos);   // the submenu through SWAP
    EXPECT_NE(shown.screens[1].find("CHK"), std::string::npos);
    EXPECT_NE(shown.screens[2].find("Password?"), std::string::npos);
    // Choosing a program ends the shell, which leaves the work to the batch file checked next.
    EXPECT_TRUE(shown.ended);
    // CD with a drive sets that drive's directory without going there, so the drive letter follows
    // on a line of its own. After the program the same two steps lead back to C: and the menu is
    // started again. The two blanks after the command are part of the expected bytes.
    EXPECT_EQ(m.files.read("runit.bat"),
              crlfLines({"CD D:\\BOOKS", "D:", "LEDGER.EXE  ", "CD C:\\", "C:", "MENU.BAT"}));
}

}   // namespace

namespace {

// A menu as KESTRIL writes it, with passwords and the default submenu.
const std::string OfficeMenu =
    crlfLines({"OFFICE,,,,BOSS", "WP,Word Processor,C:\\WP,WP.EXE,", "CALC,Sums,,CALC.EXE,PW", "DB,Data,,DB.EXE,"}) +
    DefaultSubmenuLines;
// One Enter per question. With -E the old answer already stands in the line, so Enter takes it
// over unchanged.
std::string keep(int answers) {
    std::string keys;
    for (int i = 0; i < answers; i++) keys += "key Enter\n";
    return keys;
}
const std::string KeepTitle = keep(3);   // the title, passwords: yes, the menu password
const std::string KeepItem = keep(5);    // name, description, directory, command, password
// Enter at the submenu question keeps the kind of submenu the file has, y saves, and the last
// Enter declines to omit it.
const std::string SaveKeepingTheRest = "key Enter\nkey y\nkey Enter\n";   // the submenu question, save, omit

// Changes the first place where the text is found, on a copy. If it is not there, the result names
// the missing line, so the comparison fails with a readable reason instead of replace throwing.
std::string replaced(std::string menu, const std::string& line, const std::string& with) {
    size_t at = menu.find(line);
    return at == std::string::npos ? "(no line " + line + ")" : menu.replace(at, line.size(), with);
}

// The expected file is mostly the starting one with a single line replaced, so anything else that
// changed along the way fails too.
TEST(ChangingAMenu, EachEditWritesWhatWasChangedAndKeepsTheRest) {
    // Six erasures clear OFFICE exactly. For the password BOSS two of them fall on an empty line
    // and do no harm.
    const std::string erase6 = "key Backspace Backspace Backspace Backspace Backspace Backspace\n";
    struct Case {
        const char* what;
        // The number of Enters must match the questions asked. An added item, for example, is
        // typed without its password, so of the two Enters after it the first leaves that password
        // empty and the second ends the items.
        std::string keys;
        std::string written;
    } cases[] = {
        {"every answer kept", KeepTitle + KeepItem + KeepItem + KeepItem + "key Enter\n" + SaveKeepingTheRest,
         OfficeMenu},
        {"a new title",
         erase6 + "type work\nkey Enter Enter Enter\n" + KeepItem + KeepItem + KeepItem + "key Enter\n" +
             SaveKeepingTheRest,
         replaced(OfficeMenu, "OFFICE,,,,BOSS", "WORK,,,,BOSS")},
        {"a new menu password",
         "key Enter Enter\n" + erase6 + "type new\nkey Enter\n" + KeepItem + KeepItem + KeepItem + "key Enter\n" +
             SaveKeepingTheRest,
         replaced(OfficeMenu, "OFFICE,,,,BOSS", "OFFICE,,,,NEW")},
        {"one field of one item",
         KeepTitle + KeepItem + keep(3) + "key Backspace Backspace Backspace\ntype com\nkey Enter Enter\n" + KeepItem +
             "key Enter\n" + SaveKeepingTheRest,
         replaced(OfficeMenu, "CALC.EXE,PW", "CALC.COM,PW")},
        {"the first removed", KeepTitle + "key Del\n" + KeepItem + KeepItem + "key Enter\n" + SaveKeepingTheRest,
         replaced(OfficeMenu, "WP,Word Processor,C:\\WP,WP.EXE,\r\n", "")},
        {"a middle one removed", KeepTitle + KeepItem + "key Del\n" + KeepItem + "key Enter\n" + SaveKeepingTheRest,
         replaced(OfficeMenu, "CALC,Sums,,CALC.EXE,PW\r\n", "")},
        {"the last removed, its name erased",
         KeepTitle + KeepItem + KeepItem + "key Backspace Backspace\nkey Enter\nkey Enter\n" + SaveKeepingTheRest,
         replaced(OfficeMenu, "DB,Data,,DB.EXE,\r\n", "")},
        {"items added after the file's",
         KeepTitle + KeepItem + KeepItem + KeepItem + itemAnswers("new", "a new one", "", "new.exe") +
             "key Enter\nkey Enter\n" + SaveKeepingTheRest,
         replaced(OfficeMenu, "DB,Data,,DB.EXE,\r\n", "DB,Data,,DB.EXE,\r\nNEW,A New One,,NEW.EXE,\r\n")},
        {"the default submenu changed for an own one",
         KeepTitle + KeepItem + KeepItem + KeepItem +
             "key Enter\nkey y\ntype tools\nkey Enter\ntype disk tools\nkey Enter\n" +
             itemAnswers("chk", "check", "", "chkdsk") + "key Enter\nkey Enter\nkey y\nkey Enter\n",
         crlfLines({"OFFICE,,,,BOSS", "WP,Word Processor,C:\\WP,WP.EXE,", "CALC,Sums,,CALC.EXE,PW", "DB,Data,,DB.EXE,",
                    "EXIT,Leave Menu System,,DOS,", "TOOLS,Disk Tools,,SWAP,", "TOOLS,SUBMENU,,,", "CHK,Check,,CHKDSK,",
                    "RETURN TO MAIN ,Return To Main Menu,,SWAP"})},
        {"the submenu omitted", KeepTitle + KeepItem + KeepItem + KeepItem + "key Enter\nkey Enter\nkey y\nkey y\n",
         crlfLines({"OFFICE,,,,BOSS", "WP,Word Processor,C:\\WP,WP.EXE,", "CALC,Sums,,CALC.EXE,PW", "DB,Data,,DB.EXE,",
                    "EXIT,Leave Menu System,,DOS,"})},
    };
    for (auto& c : cases) {
        Machine m;
        m.files.write("MENU.DAT", OfficeMenu);
        auto run = m.run(kestrilMain, {"KESTRIL", "-E"}, c.keys);
        EXPECT_TRUE(run.ended) << c.what;
        EXPECT_EQ(m.files.read("MENU.DAT"), c.written) << c.what;
        // The file as it was becomes the backup even in the row where nothing was changed, because
        // y was answered there.
        EXPECT_EQ(m.files.read("MENU.OLD"), OfficeMenu) << c.what;
    }
    // And back: an own submenu comes back item by item, and can become the
    // default one again; the shell then shows what was written.
    Machine own;
    const std::string ownMenu =
        crlfLines({"T,,,", "A,B,,C", "EXIT,Leave Menu System,,DOS,", "TOOLS,Disk Tools,,SWAP", "TOOLS,SUBMENU,,",
                   "CHK,Check,,CHKDSK", "RETURN TO MAIN ,Return To Main Menu,,SWAP"});
    own.files.write("MENU.DAT", ownMenu);
    // Without passwords the title page takes two answers and an item four. The second keep(2) goes
    // through the lead's name and description, which are asked because this submenu is not the
    // default one.
    own.run(kestrilMain, {"KESTRIL", "/E"},
            keep(2) + keep(4) + "key Enter\nkey Enter\n" + keep(2) + keep(4) + "key Enter\nkey y\nkey Enter\n");
    EXPECT_EQ(own.files.read("MENU.DAT"), ownMenu) << "an own submenu kept";
    // Here n at the submenu question gives up the own submenu. No lead or item questions follow,
    // so the script goes straight on to saving.
    own.run(kestrilMain, {"KESTRIL", "-e"}, keep(2) + keep(4) + "key Enter\nkey n\nkey y\nkey Enter\n");
    EXPECT_EQ(own.files.read("MENU.DAT"), crlfLines({"T,,,", "A,B,,C"}) + DefaultSubmenuLines) << "back to the default";
    auto shell = own.run(menuMain, {"MENU"}, "screen\n");
    EXPECT_NE(shell.screens[0].find("UTILITIES"), std::string::npos);
}

TEST(ChangingAMenu, FilesTheBuilderCannotWriteAreRefusedBeforeTheFirstQuestion) {
    std::string items22 = "T,,,\r\n";
    for (int i = 0; i < 22; i++) items22 += "I" + std::to_string(i) + ",,,X\r\n";
    items22 += "EXIT,Leave Menu System,,DOS,\r\n";
    struct {
        const char* what;
        std::string file;
        const char* said;
    } cases[] = {
        {"22 main items", items22, "Cannot Change MENU.DAT: Line 23: More Than 21 Main Items: Remove Some"},
        {"22 items without KESTRIL's ending", "T,,,\r\n" + items22.substr(6, items22.find("EXIT") - 6),
         "Cannot Change MENU.DAT: Line 23: More Than 21 Main Items: Remove Some"},
        {"a 40-character title", std::string(40, 'T') + ",,,\r\nEXIT,Leave Menu System,,DOS,\r\n",
         "Cannot Change MENU.DAT: Line 1: Title Longer Than 30: Shorten It"},
        {"a 20-character name", "T,,,\r\n" + std::string(20, 'N') + ",,,X\r\n",
         "Cannot Change MENU.DAT: Line 2: Name Longer Than 19: Shorten It"},
        {"a submenu's item described as Submenu", "T,,,\r\nA,,,B\r\nS,SUBMENU\r\nC,Submenu,,D\r\n",
         "Cannot Change MENU.DAT: Line 4: Described As SUBMENU: Describe It Otherwise"},
        {"only empty lines", "\r\n\r\n\x1A", "Cannot Change MENU.DAT: Line 1: The File Is Empty"},
        {"a zero byte on line 3, after CR LF and a lone CR", std::string("T,,,\r\nA,,,B\rC,,,D") + '\0' + "\r\n",
         "Cannot Change MENU.DAT: Line 3: A Zero Byte In The File"},
        {"a zero byte on line 2, after LF", std::string("T,,,\nA,,") + '\0' + ",B\n",
         "Cannot Change MENU.DAT: Line 2: A Zero Byte In The File"},
    };
    for (auto& c : cases) {
        Machine m;
        m.files.write("MENU.DAT", c.file);
        auto run = m.run(kestrilMain, {"KESTRIL", "-E"}, "");
        EXPECT_TRUE(run.ended) << c.what;
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_NE(run.finalScreen.find(c.said), std::string::npos) << c.what << "\n" << run.finalScreen;
        EXPECT_EQ(m.files.read("MENU.DAT"), c.file) << c.what;
        EXPECT_EQ(m.files.names().size(), 1u) << c.what;
    }
    // -E with a file that does not exist starts a new menu, and says so.
    Machine fresh;
    auto run = fresh.run(kestrilMain, {"KESTRIL", "-E", "NEW.DAT"},
                         "screen\ntype t\nkey Enter\nkey n\nkey Enter\nkey Enter\nkey y\nkey y\n");
    EXPECT_NE(run.screens[0].find("There Is No NEW.DAT: A New Menu Is Started"), std::string::npos);
    EXPECT_EQ(fresh.files.read("NEW.DAT"), crlfLines({"T,,,", "EXIT,Leave Menu System,,DOS,"}));
}

// Menu files as the shell runs them, written by hand in any editor: KESTRIL
// -E opens each, and keeping every answer writes it back byte for byte.
TEST(ChangingAMenu, HandWrittenMenusComeBackByteForByte) {
    const std::string sample = virtualpc::hostFileBytes(std::string(MENU_SOURCE_DIR) + "/examples/MENU.DAT");
    struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"the sample's form, a trailing comma on each line",
         crlfLines({"MAIN MENU,,,", "DIRECTORY,The files,,DIR /W(P),", "EXIT,Leave,,DOS,"})},
        {"the field list of USING.TXT",
         crlfLines({"T,,,,PW", "LOTUS,Spread sheet,C:\\LOTUS,123.EXE,SECRET", "EXIT,Leave,,DOS,"})},
        {"no EXIT line", crlfLines({"T,,,", "A,,,B"})},
        {"a submenu without KESTRIL's lines around it",
         crlfLines({"T,,,", "A,,,B", "GO,More,,SWAP", "MORE,SUBMENU", "C,,,D", "BACK,,,SWAP"})},
        {"an extra line after KESTRIL's last", OfficeMenu + "EXTRA,,,\r\n"},
        {"the sample with its submenu", sample},
        {"empty lines between the items and at the end", crlfLines({"T,,,", "", "A,,,B", "", "C,,,D", "", ""})},
        {"LF line ends", "T,,,\nA,,,B\nEXIT,Leave Menu System,,DOS,\n"},
        {"CR line ends", "T,,,\rA,,,B\rEXIT,Leave Menu System,,DOS,\r"},
        {"every line end in one file", "T,,,\r\nA,,,B\nC,,,D\rE,,,F"},
        {"no line end on the last line", "T,,,\r\nA,,,B"},
        {"Ctrl+Z right after the last field", "T,,,\r\nEXIT,Leave,,DOS\x1A"},
        {"Ctrl+Z, then what the shell never reads", "T,,,\r\nA,,,B\r\n\x1Ajunk,,,\r\n\x1A"},
        {"a title line with more than a title", "T,Desc,C:\\,CMD,PW\r\nA,,,B\r\n"},
        {"a leading comma and a sixth field", "T,,,\r\n,A,B\r\nC,D,E,F,G,H,I\r\n"},
        {"five fields without passwords", "T,,,\r\nA,B,C,D,E\r\nEXIT,Leave Menu System,,DOS,\r\n"},
        {"passwords, and a line of 118 without a password field",
         "T,,,,PW\r\n" + std::string(19, 'N') + "," + std::string(54, 'D') + "," + std::string(39, 'R') + ",CMD\r\n"},
    };
    for (auto& c : cases) {
        Machine m;
        m.files.write("MENU.DAT", c.file);
        testing_support::KeepEveryAnswer keepAll;
        m.pc.setDriver(&keepAll);
        auto result = m.pc.run(kestrilMain, {"KESTRIL", "-E"});
        EXPECT_TRUE(result.ended && result.exitCode == 0 && keepAll.saved) << c.what;
        EXPECT_EQ(m.files.read("MENU.DAT"), c.file) << c.what;
    }
}

// In a hand-written file, a change rewrites that line alone, with its own
// line end and what it had after its fifth field; removing and adding
// items takes and gives only those lines.
TEST(ChangingAMenu, AChangeInAHandWrittenFileTouchesOnlyItsLine) {
    const std::string file = "T,,,\r\nA,Desc,,CMD,,extra\rB,,,X\n\r\nC,,,Y";
    struct {
        const char* what;
        std::string keys;
        std::string written;
    } cases[] = {
        {"a command changed",
         keep(2) + keep(4) + keep(4) + keep(3) + "key Backspace\ntype D\nkey Enter\n" + "key Enter\nkey Enter\n",
         "T,,,\r\nA,Desc,,CMD,,extra\rB,,,X\n\r\nC,,,D"},
        {"the first item's name changed",
         keep(1) + "key Enter\ntype Z\nkey Enter\n" + keep(3) + keep(4) + keep(4) + "key Enter\nkey Enter\n",
         "T,,,\r\nAZ,Desc,,CMD,,extra\rB,,,X\n\r\nC,,,Y"},
        {"an item removed", keep(2) + keep(4) + "key Del\n" + keep(4) + "key Enter\nkey Enter\n",
         "T,,,\r\nA,Desc,,CMD,,extra\r\r\nC,,,Y"},
        {"an item added after a last line without an end",
         keep(2) + keep(4) + keep(4) + keep(4) + itemAnswers("new", "", "", "n") + "key Enter\nkey Enter\n",
         "T,,,\r\nA,Desc,,CMD,,extra\rB,,,X\n\r\nC,,,Y\r\nNEW,,,N\r\n"},
    };
    for (auto& c : cases) {
        Machine m;
        m.files.write("MENU.DAT", file);
        auto run = m.run(kestrilMain, {"KESTRIL", "-E"}, c.keys);
        EXPECT_TRUE(run.ended) << c.what << run.finalScreen;
        EXPECT_EQ(m.files.read("MENU.DAT"), c.written) << c.what;
    }
}

// Changing a menu, F10 keeps every other answer and goes straight to "Save
// This Menu?" (one key from the first question), F9 goes to the questions
// of the item of the number typed (the submenu's counted after the main
// menu's); row 0 names both keys at every question.
TEST(ChangingAMenu, F10GoesToTheSaveQuestionAndF9ToAnItem) {
    const std::string erase6 = "key Backspace Backspace Backspace Backspace Backspace Backspace\n";
    const std::string ownMenu =
        crlfLines({"T,,,", "A,B,,C", "EXIT,Leave Menu System,,DOS,", "TOOLS,Disk Tools,,SWAP", "TOOLS,SUBMENU,,",
                   "CHK,Check,,CHKDSK", "RETURN TO MAIN ,Return To Main Menu,,SWAP"});
    struct {
        const char* what;
        std::string file;
        std::string keys;
        std::string written;
    } cases[] = {
        {"F10 at the first question, nothing changed", OfficeMenu, "key F10\nscreen\nkey Enter\n", OfficeMenu},
        {"F10 after a new title", OfficeMenu, erase6 + "type work\nkey Enter\nkey F10\nscreen\nkey Enter Enter\n",
         replaced(OfficeMenu, "OFFICE,,,,BOSS", "WORK,,,,BOSS")},
        {"F9 to the third item", OfficeMenu,
         "key F9\ntype 3\nkey Enter\nscreen\nkey Backspace Backspace\ntype xy\nkey Enter\nkey F10\nkey Enter Enter\n",
         replaced(OfficeMenu, "DB,Data", "XY,Data")},
        {"F9 to the submenu's first item", ownMenu,
         "key F9\ntype 2\nkey Enter\nscreen\ntype er\nkey Enter\nkey F10\nkey Enter Enter\n",
         replaced(ownMenu, "CHK,Check", "CHKER,Check")},
    };
    for (auto& c : cases) {
        Machine m;
        m.files.write("MENU.DAT", c.file);
        auto run = m.run(kestrilMain, {"KESTRIL", "-E"}, c.keys);
        EXPECT_TRUE(run.ended) << c.what << run.finalScreen;
        EXPECT_EQ(m.files.read("MENU.DAT"), c.written) << c.what;
        ASSERT_EQ(run.screens.size(), 1u) << c.what;
        bool toSave = c.keys.find("F9") == std::string::npos;
        EXPECT_NE(run.screens[0].find(toSave ? "Save This Menu?" : "Select Name?"), std::string::npos)
            << c.what << run.screens[0];
    }
    // The README's example: the sample's second item taken out.
    const std::string sample = virtualpc::hostFileBytes(std::string(MENU_SOURCE_DIR) + "/examples/MENU.DAT");
    Machine readme;
    readme.files.write("MENU.DAT", sample);
    readme.run(kestrilMain, {"KESTRIL", "-E"}, "key F9\ntype 2\nkey Enter\nkey Del\nkey F10\nkey y\nkey Enter\n");
    EXPECT_EQ(readme.files.read("MENU.DAT"), replaced(sample, "VERSION,Which DOS this is,,VER(P)\r\n", ""));
    // The keys are named on row 0 at each of the 20 questions before the
    // save, and not at the save.
    Machine m;
    m.files.write("MENU.DAT", OfficeMenu);
    std::string keys;
    for (int i = 0; i < 21; i++) keys += "screen\nkey Enter\n";
    auto run = m.run(kestrilMain, {"KESTRIL", "-E"}, keys);
    ASSERT_EQ(run.screens.size(), 21u);
    const char* hint = "     F9 Goes To An Item    F10 Keeps Every Other Answer: Save This Menu?";
    for (size_t i = 0; i < run.screens.size(); i++) {
        std::string first = run.screens[i].substr(run.screens[i].find('\n') + 1);
        EXPECT_EQ(trimRight(first.substr(0, first.find('\n'))) == hint, i < 20) << i << run.screens[i];
    }
    EXPECT_NE(run.screens[20].find("Save This Menu?"), std::string::npos);
}

// Lines -E cannot write back byte for byte are refused; a line as long as
// the shell reads, however its fields share it, is kept whole; a final
// Ctrl+Z is kept.
TEST(ChangingAMenu, LongLinesAndAFinalCtrlZ) {
    const std::string exitLine = "EXIT,Leave Menu System,,DOS,";
    // 19 + 54 + 39 + 3 and three commas make 118. The directory has 39 characters where a typed
    // one would be held to 30, to leave 12 for the command; an answer that came from the file must
    // not be cut to that.
    const std::string longest = std::string(19, 'N') + "," + std::string(54, 'D') + "," + std::string(39, 'R') + ",CMD";
    ASSERT_EQ(longest.size(), 118u);
    // 19 + 54 + 29 + 10 + 2 and four commas make 118. The password uses two places of the seven
    // that are kept free while typing, and the other fields have taken the rest.
    const std::string withPassword = std::string(19, 'N') + "," + std::string(54, 'D') + "," + std::string(29, 'R') +
                                     "," + std::string(10, 'C') + ",PW";
    ASSERT_EQ(withPassword.size(), 118u);
    struct {
        const char* what;
        std::string file;
        std::vector<std::string> args;
        // These files have no submenu, so the last y omits it again. Any other answer would add
        // the default one, and the bytes would differ.
        std::string keys;
    } kept[] = {
        {"118 characters, a long directory",
         crlfLines({"T,,,", longest, exitLine}),
         {"KESTRIL", "-E"},
         keep(2) + keep(4) + "key Enter\nkey Enter\nkey y\nkey y\n"},
        {"118 characters with a short password",
         crlfLines({"T,,,,", withPassword, exitLine}),
         {"KESTRIL", "-E"},
         keep(3) + keep(5) + "key Enter\nkey Enter\nkey y\nkey y\n"},
        {"a final Ctrl+Z",
         crlfLines({"T,,,", "A,B,,C", exitLine}) + "\x1A",
         {"KESTRIL", "-E"},
         keep(2) + keep(4) + "key Enter\nkey Enter\nkey y\nkey y\n"},
    };
    for (auto& c : kept) {
        Machine m;
        m.files.write("MENU.DAT", c.file);
        auto run = m.run(kestrilMain, c.args, c.keys);
        EXPECT_EQ(run.exitCode, 0) << c.what << run.finalScreen;
        EXPECT_EQ(m.files.read("MENU.DAT"), c.file) << c.what;
    }
    Machine tooLong;
    // One character more, 119 with the X, to show that the limit lies exactly at 118.
    const std::string file = crlfLines({"T,,,", longest + "X", exitLine});
    tooLong.files.write("MENU.DAT", file);
    auto run = tooLong.run(kestrilMain, {"KESTRIL", "-E"}, "");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.finalScreen.find("Cannot Change MENU.DAT: Line 2: Longer Than 118 Characters"), std::string::npos);
    EXPECT_EQ(tooLong.files.read("MENU.DAT"), file);
}

// The save question after -E: Enter saves a changed menu and leaves an
// unchanged one as it was, and the closing screen says which.
TEST(ChangingAMenu, TheSaveQuestionSaysWhatEnterDoes) {
    const std::string erase6 = "key Backspace Backspace Backspace Backspace Backspace Backspace\n";
    Machine changed;
    changed.files.write("MENU.DAT", OfficeMenu);
    // The script ends with two Enters, for the save question and for omitting the submenu. The
    // first counts as yes here because the title has changed.
    auto run = changed.run(kestrilMain, {"KESTRIL", "-E"},
                           erase6 + "type work\nkey Enter\n" + keep(2) + KeepItem + KeepItem + KeepItem +
                               "key Enter\nkey Enter\nscreen\n" + keep(2));
    EXPECT_NE(run.screens.at(0).find("Enter Saves: The Changes"), std::string::npos);
    EXPECT_EQ(changed.files.read("MENU.DAT"), replaced(OfficeMenu, "OFFICE,,,,BOSS", "WORK,,,,BOSS"));
    EXPECT_EQ(changed.files.read("MENU.OLD"), OfficeMenu);
    EXPECT_NE(run.finalScreen.find("done!!!"), std::string::npos);
    Machine same;
    same.files.write("MENU.DAT", OfficeMenu);
    auto left = same.run(kestrilMain, {"KESTRIL", "-E"},
                         KeepTitle + KeepItem + KeepItem + KeepItem + "key Enter\nkey Enter\nscreen\nkey Enter\n");
    EXPECT_NE(left.screens.at(0).find("Enter Leaves It: Nothing Has Changed"), std::string::npos);
    EXPECT_NE(left.finalScreen.find("Not Saved: MENU.DAT Is As It Was"), std::string::npos);
    // Leaving an unchanged menu makes no backup, in contrast to answering y.
    EXPECT_EQ(same.files.names().size(), 1u);
}

// On Linux KESTRIL asks Linux questions (a directory as a path, a command
// as a shell runs it) and its default submenu holds Linux utilities; -E
// takes either default submenu back as the default and writes it as it was.
TEST(HostDrive, LinuxQuestionsAndALinuxDefaultSubmenu) {
    Machine m;
    m.pc.openHostPaths();
    // The first screen is taken at the directory question and the second at the command question,
    // the two whose examples differ between DOS and Linux.
    auto run = m.run(kestrilMain, {"KESTRIL"},
                     "type T\nkey Enter\nkey n\ntype files\nkey Enter\ntype Lists\nkey Enter\nscreen\nkey Enter\n"
                     "screen\ntype ls -l(P)\nkey Enter\nkey Enter\nkey Enter\nkey y n\n");
    ASSERT_EQ(run.screens.size(), 2u) << run.finalScreen;
    EXPECT_NE(run.screens[0].find("Directory eg.. ~/projects"), std::string::npos) << run.screens[0];
    EXPECT_EQ(run.screens[0].find("C:\\LOTUS"), std::string::npos) << run.screens[0];
    EXPECT_NE(run.screens[1].find("The Command As A Shell Runs It"), std::string::npos) << run.screens[1];
    EXPECT_EQ(run.screens[1].find("123.EXE"), std::string::npos) << run.screens[1];
    std::string made = m.files.read("MENU.DAT");
    // The name is still put in capitals, but the command keeps its small letters, since Linux
    // tells them apart. The line ends in LF alone.
    EXPECT_NE(made.find("FILES,Lists,,ls -l(P)\n"), std::string::npos) << made;
    EXPECT_NE(made.find("DISK SPACE,Free Space On The File Systems,,df -h(P)\n"), std::string::npos) << made;
    EXPECT_EQ(made.find("FORMAT.COM"), std::string::npos) << made;

    Machine again;
    again.pc.openHostPaths();
    again.files.write("MENU.DAT", made);
    // The last three Enters end the items, keep the submenu and leave the unchanged file. If the
    // submenu were taken for an own one, they would go to its questions and the closing text would
    // not appear.
    auto changed = again.run(kestrilMain, {"KESTRIL", "-E"}, keep(2) + keep(4) + "key Enter\nkey Enter\nkey Enter\n");
    EXPECT_NE(changed.finalScreen.find("Is As It Was"), std::string::npos)
        << "the Linux default submenu comes back as the default: no questions of an own one\n"
        << changed.finalScreen;
    EXPECT_EQ(again.files.read("MENU.DAT"), made);
}

// On Linux a command takes commas: one that sh would read as the end of the
// field (outside quotes, after no backslash) is written as "\,", which sh
// reads as ",", so the shell hands the command off whole. On DOS a comma is
// not taken in a command, as before.
TEST(HostDrive, ACommaTypedInACommandIsWrittenAsShReadsIt) {
    struct {
        bool host;
        const char *typed, *written;
    } cases[] = {
        {true, "cut -d, -f1", "cut -d\\, -f1"},
        {true, "echo a,b,c", "echo a\\,b\\,c"},
        {true, "cut -d',' -f1", "cut -d',' -f1"},
        {true, "awk -F\"\\t|,\" '$1'", "awk -F\"\\t|,\" '$1'"},
        {true, "cut -d\\, -f1", "cut -d\\, -f1"},
        {true, "echo 'a\\',b", "echo 'a\\'\\,b"},   // a backslash is text in single quotes
        {false, "cut -d, -f1", "CUT -D -F1"},
    };
    for (const auto& c : cases) {
        Machine m;
        if (c.host) m.pc.openHostPaths();
        m.run(kestrilMain, {"KESTRIL"},
              std::string("type T\nkey Enter\nkey n\ntype files\nkey Enter\ntype Lists\nkey Enter\nkey Enter\ntype ") +
                  c.typed + "\nkey Enter\nkey Enter\nkey Enter\nkey y n\n");
        std::string made = m.files.read("MENU.DAT");
        EXPECT_NE(made.find(std::string("FILES,Lists,,") + c.written + (c.host ? "\n" : "\r\n")), std::string::npos)
            << c.typed << " made\n"
            << made;
        if (!c.host) continue;
        auto run = m.run(menuMain, {"MENU"}, "key Enter\n");
        EXPECT_TRUE(run.ended) << c.typed;
        std::string handedOff = "REM PLACE m1,MENU.DAT\r\n" + std::string(c.written) + "  \r\n";
        EXPECT_EQ(m.files.read("runit.bat").substr(0, handedOff.size()), handedOff) << c.typed;
    }
}

// KESTRIL -E reads a Linux command as the shell does: a comma inside quotes
// or after a backslash is the command's, so the command is edited whole
// and the password stays the password.
TEST(HostDrive, EditReadsTheCommandAsTheShellDoes) {
    for (const char* command : {"cut -d',' -f1", "cut -d\\, -f1", "awk -F\"|,\" '$1'"}) {
        Machine m;
        m.pc.openHostPaths();
        m.files.write("MENU.DAT", std::string("T,,,,BOSS\nCUT,Fields,,") + command + ",PW\n");
        m.run(kestrilMain, {"KESTRIL", "-E"}, keep(6) + "type  x\nkey Enter\n" + keep(1) + "key Enter\nkey y n\n");
        EXPECT_EQ(m.files.read("MENU.DAT"), std::string("T,,,,BOSS\nCUT,Fields,,") + command + " x,PW\n") << command;
    }
}

// A key past the end of a full answer: on DOS it takes the last character
// back (as it always has: 41 keys leave 29 of the 30); on Linux it is not
// taken, and a line says so.
TEST(HostDrive, AKeyPastAFullAnswerIsRefusedAndSaid) {
    for (bool host : {false, true}) {
        Machine m;
        if (host) m.pc.openHostPaths();
        // The script is the same for both kinds of drive, so a difference in the result comes from
        // the drive alone.
        auto run = m.run(kestrilMain, {"KESTRIL"},
                         "type " + std::string(41, 'T') + "\nscreen\nkey Enter\nkey n\nkey Enter Enter\nkey y n\n");
        std::string written = m.files.read("MENU.DAT");
        ASSERT_FALSE(run.screens.empty());
        // Of 41 keys 30 fill the line. On DOS the other eleven erase and refill by turns, and the
        // eleventh erases, so 29 are left.
        EXPECT_EQ(written.substr(0, written.find(',')), std::string(host ? 30 : 29, 'T')) << written;
        // Compared with host instead of with true, so the note is required on the host's drive and
        // forbidden on the other.
        EXPECT_EQ(run.screens[0].find("This Answer Is Full: 30 Characters") != std::string::npos, host)
            << run.screens[0];
    }
}

// On a host's own drive (Linux) a menu file with LF line ends, as an editor
// writes it, is changed and written back with LF, byte for byte where
// nothing changed; a new file gets LF; a file with both line ends is
// refused with the line. In the virtual PC's own drive (as on DOS) only
// CR LF is a line end.
TEST(HostDrive, MenuFilesWithLfLineEnds) {
    std::string lf = OfficeMenu;
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    const std::string keepAll = KeepTitle + KeepItem + KeepItem + KeepItem + "key Enter\nkey Enter\n";
    Machine same;
    same.pc.openHostPaths();
    same.files.write("MENU.DAT", lf);
    auto left = same.run(kestrilMain, {"KESTRIL", "-E"}, keepAll + "screen\nkey Enter\n");
    EXPECT_NE(left.screens.at(0).find("Enter Leaves It: Nothing Has Changed"), std::string::npos) << left.finalScreen;
    EXPECT_EQ(same.files.read("MENU.DAT"), lf);

    const std::string erase6 = "key Backspace Backspace Backspace Backspace Backspace Backspace\n";
    Machine changed;
    changed.pc.openHostPaths();
    changed.files.write("MENU.DAT", lf);
    auto saved = changed.run(kestrilMain, {"KESTRIL", "-E"},
                             erase6 + "type WORK\nkey Enter\n" + keep(2) + KeepItem + KeepItem + KeepItem +
                                 "key Enter\nkey Enter\n" + keep(2));
    EXPECT_NE(saved.finalScreen.find("done!!!"), std::string::npos) << saved.finalScreen;
    EXPECT_EQ(changed.files.read("MENU.DAT"), replaced(lf, "OFFICE,,,,BOSS", "WORK,,,,BOSS"));
    EXPECT_EQ(changed.files.read("MENU.OLD"), lf);

    Machine fresh;
    fresh.pc.openHostPaths();
    fresh.run(kestrilMain, {"KESTRIL"}, "type new\nkey Enter\nkey n\nkey Enter\nkey Enter\nkey y\nkey n\n");
    std::string made = fresh.files.read("MENU.DAT");
    EXPECT_EQ(made.rfind("NEW,,,\n", 0), 0u) << made;
    EXPECT_EQ(made.find('\r'), std::string::npos) << made;

    // Each line keeps its own end, on either drive, as the shell reads them all.
    struct {
        const char* what;
        bool host;
        std::string bytes;
    } kept[] = {{"CR LF, then LF", true, "OFFICE,,,,BOSS\r\n" + lf.substr(lf.find('\n') + 1)},
                {"LF on the virtual PC's drive", false, lf}};
    for (auto& c : kept) {
        Machine m;
        if (c.host) m.pc.openHostPaths();
        m.files.write("MENU.DAT", c.bytes);
        testing_support::KeepEveryAnswer keeper;
        m.pc.setDriver(&keeper);
        auto result = m.pc.run(kestrilMain, {"KESTRIL", "-E"});
        EXPECT_TRUE(result.ended && result.exitCode == 0 && keeper.saved) << c.what;
        EXPECT_EQ(m.files.read("MENU.DAT"), c.bytes) << c.what;
    }
}

// Over an answer the file gave, the hint says that Enter keeps it; over an
// empty one, what Enter means there.
TEST(ChangingAMenu, HintsOverKeptAnswersSayThatEnterKeepsThem) {
    Machine m;
    m.files.write("MENU.DAT", OfficeMenu);
    // The screens are taken at the menu password, at WP's directory, at WP's password and at DB's
    // directory. The first two have an answer in the file and the last two are empty, so both
    // wordings are seen for a password and for a directory.
    auto run = m.run(kestrilMain, {"KESTRIL", "-E"},
                     "key Enter Enter\nscreen\nkey Enter\nkey Enter Enter\nscreen\nkey Enter\nkey Enter\nscreen\n" +
                         keep(1) + keep(5) + "key Enter Enter\nscreen\n");
    ASSERT_EQ(run.screens.size(), 4u);
    EXPECT_NE(run.screens[0].find("Press RETURN To Keep The Password"), std::string::npos);
    EXPECT_NE(run.screens[1].find("Press RETURN To Keep This Drive & Directory"), std::string::npos);
    EXPECT_NE(run.screens[2].find("Press RETURN ONLY For No Password"), std::string::npos);   // WP has none
    EXPECT_NE(run.screens[3].find("Press RETURN ONLY For default Drive & Directory"),
              std::string::npos);   // DB has none
    EXPECT_EQ(run.screens[0].find("RETURN ONLY For No Password"), std::string::npos);
}

// Any menu the builder writes comes back byte for byte when every answer is
// kept (the fuzzer builderEdit does the same for random sessions).
TEST(ChangingAMenu, KeepingEveryAnswerWritesTheSameBytes) {
    std::string pw = "pw", none = "";
    // Three kinds of menu: passwords with an own submenu, an empty title with an empty submenu,
    // and one with the submenu omitted.
    const std::string sessions[] = {
        "type office\nkey Enter\nkey y\ntype boss\nkey Enter\n" +
            itemAnswers("wp", "word processor", "c:\\wp", "wp.exe", &none) +
            itemAnswers("ledger", "the books", "d:\\books", "ledger.exe", &pw) +
            "key Enter\nkey y\ntype tools\nkey Enter\n"
            "type disk tools\nkey Enter\n" +
            itemAnswers("chk", "check disk", "", "chkdsk.com(p)", &none) + "key Enter\nkey y\nkey n\n",
        "key Enter\nkey n\n" + itemAnswers("a", "b", "", "c") +
            "key Enter\nkey y\nkey Enter\nkey Enter\nkey Enter\nkey y\nkey n\n",
        "type t\nkey Enter\nkey n\nkey Enter\nkey Enter\nkey y\nkey y\n",
    };
    for (const std::string& session : sessions) {
        Machine m;
        m.run(kestrilMain, {"KESTRIL"}, session);
        const std::string written = m.files.read("MENU.DAT");
        // Without this, a builder that wrote nothing would pass, since two empty texts are equal.
        ASSERT_FALSE(written.empty());
        testing_support::KeepEveryAnswer keepAll;
        m.pc.setDriver(&keepAll);
        m.pc.powerOn(3);
        auto result = m.pc.run(kestrilMain, {"KESTRIL", "-E"});
        // The driver must also report a save. Otherwise the equal bytes below would just mean that
        // the file had not been touched.
        EXPECT_TRUE(result.ended && result.exitCode == 0 && keepAll.saved) << written;
        EXPECT_EQ(m.files.read("MENU.DAT"), written);
    }
    // Every shipped sample menu is one KESTRIL can change.
    for (const char* name : {"MENU.DAT", "APPS.DAT", "MORE.DAT"}) {
        Machine sample;
        // The sample is read from the source tree and copied to the machine's drive, so the
        // shipped file itself is not changed.
        const std::string shipped = virtualpc::hostFileBytes(std::string(MENU_SOURCE_DIR) + "/examples/" + name);
        sample.files.write(name, shipped);
        testing_support::KeepEveryAnswer keepAll;
        sample.pc.setDriver(&keepAll);
        auto result = sample.pc.run(kestrilMain, {"KESTRIL", "-E", name});
        EXPECT_TRUE(result.ended && result.exitCode == 0) << name;
        EXPECT_EQ(sample.files.read(name), shipped) << name;
    }
}

}   // namespace
