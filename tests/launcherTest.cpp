// Launching a selection: the hand-off batch file, SWAP, (NEST), the password gate.
#include <gtest/gtest.h>

#include "shell/shell.h"
#include "screen/text.h"
#include "tests/support/machineHarness.h"

#include <sys/stat.h>

using testing_support::crlfLines;
using testing_support::Machine;
using testing_support::matchesGolden;
using testing_support::row;
using testing_support::trimRight;
using virtualpc::FileOperation;

namespace {

// Picks the only item of a menu (with Enter) from C:\MENU.
struct Picked {
    bool ended;
    int exitCode;
    // Kept apart from bytes because an empty batch file is a result of its own: leaving with DOS
    // writes one.
    bool written;
    std::string bytes;
};
// Runs the launcher once on a new machine and copies out what it left, since the machine and its
// files are gone when this returns.
Picked pick(const std::string& directory, const std::string& command, const char* extraKeys = "") {
    Machine m;
    // The lines that lead back to the menu are made from the current directory, which is why the
    // cases expect CD C:\MENU and C: before MENU.BAT.
    m.pc.setCurrentDirectory("C:\\MENU");
    m.files.write("MENU.DAT", "T,,,\r\nITEM,Desc," + directory + "," + command + "\r\n");
    auto run = m.run(menuMain, {"MENU"}, std::string(extraKeys) + "key Enter\n");
    return {run.ended, run.exitCode, m.files.exists("runit.bat"), m.files.read("runit.bat")};
}

// A command is followed by the way back to the menu. Leaving for DOS has no way back: the file is
// empty, or holds just the change of directory. The command line itself ends in two blanks.
TEST(HandOff, TheBatchFileOfEachKindOfItem) {
    struct {
        const char* what;
        // A path with a drive gives two lines, CD and the drive, since CD alone does not change
        // drives in DOS. \UTIL has no drive and gives CD only, C: gives the drive only, and a
        // single character such as X gives neither.
        const char* directory;
        // Words are joined again with one blank, up to the fourteenth; what follows is copied as
        // it stands, so the two blanks between 14 and 15 survive. From (P) on the text is dropped,
        // which makes DIR (P) /W run as DIR and pause.
        const char* command;
        std::string bytes;
    } cases[] = {
        {"the worked example", "C:\\LOTUS", "123.EXE",
         crlfLines({"CD C:\\LOTUS", "C:", "123.EXE  ", "CD C:\\MENU", "C:", "MENU.BAT"})},
        {"(P) pauses", "", "DIR A:/W(P)", crlfLines({"DIR A:/W  ", "pause", "CD C:\\MENU", "C:", "MENU.BAT"})},
        {"blanks between words become one", "", "FORMAT.COM  A:/S",
         crlfLines({"FORMAT.COM A:/S  ", "CD C:\\MENU", "C:", "MENU.BAT"})},
        {"DOS leaves", "", "DOS", ""},
        {"DOS with a directory", "D:\\WORK", "DOS", crlfLines({"CD D:\\WORK", "D:"})},
        {"empty command", "\\UTIL", "", crlfLines({"CD \\UTIL"})},
        {"a drive alone", "C:", "WP", crlfLines({"C:", "WP  ", "CD C:\\MENU", "C:", "MENU.BAT"})},
        {"DOS X is the word DOS", "", "DOS X", ""},
        {"DOS(P)", "", "DOS(P)", ""},
        {"(P) alone leaves", "", "(P)", ""},
        {"SWAP with a blank is a command", "", "SWAP ", crlfLines({"SWAP  ", "CD C:\\MENU", "C:", "MENU.BAT"})},
        {"(P) in the middle", "", "DIR (P) /W", crlfLines({"DIR  ", "pause", "CD C:\\MENU", "C:", "MENU.BAT"})},
        {"leading blanks dropped", "", "   EDIT X", crlfLines({"EDIT X  ", "CD C:\\MENU", "C:", "MENU.BAT"})},
        {"a tab stays inside a word", "", "A\tB C", crlfLines({"A\tB C  ", "CD C:\\MENU", "C:", "MENU.BAT"})},
        {"a directory of one character", "X", "GO", crlfLines({"GO  ", "CD C:\\MENU", "C:", "MENU.BAT"})},
        {"lower case is capitalised at load", "c:\\wp", "wp.exe",
         crlfLines({"CD C:\\WP", "C:", "WP.EXE  ", "CD C:\\MENU", "C:", "MENU.BAT"})},
        {"more than 14 words keep the rest", "", "1 2 3 4 5 6 7 8 9 10 11 12 13 14  15 16",
         crlfLines({"1 2 3 4 5 6 7 8 9 10 11 12 13 14  15 16  ", "CD C:\\MENU", "C:", "MENU.BAT"})},
    };
    for (auto& c : cases) {
        Picked p = pick(c.directory, c.command);
        EXPECT_TRUE(p.ended) << c.what;
        EXPECT_EQ(p.exitCode, 0) << c.what;
        // Checked for the empty results too: even when there is nothing to run, the hand-off must
        // be there.
        EXPECT_TRUE(p.written) << c.what;
        EXPECT_EQ(p.bytes, c.bytes) << c.what;
    }
}

// On Linux the command field is read as sh reads it: a comma inside quotes
// or after a backslash is the command's, a quote left open takes the rest of
// the line, and (P) is the pause only at the end. DOS reads the same lines as
// it always has: every comma ends a field, and (P) anywhere is the pause.
TEST(HandOff, OnLinuxTheCommandIsReadAsShReadsItAndOnDosAsBefore) {
    struct Reading {
        const char* password;   // what the field after the command asks, typed
        const char* commandLine;
        bool pause;
    };
    struct {
        const char* what;
        const char* fields;   // the command field and what follows it
        // The same line read twice. For cut -d',' -f1 Linux keeps the quoted comma and finds no
        // password, while DOS ends the command at the comma, as CUT -D', and takes the rest, '
        // -F1, as the password.
        Reading onLinux, onDos;
    } cases[] = {
        {"a comma in single quotes", "cut -d',' -f1", {"", "cut -d',' -f1", false}, {"' -F1", "CUT -D'", false}},
        {"a comma in double quotes",
         "awk -F\"\\t|,\" '$1'",
         {"", "awk -F\"\\t|,\" '$1'", false},
         {"\" '$1'", "AWK -F\"\\T|", false}},
        {"a comma after a backslash", "cut -d\\, -f1", {"", "cut -d\\, -f1", false}, {" -F1", "CUT -D\\", false}},
        {"a comma outside quotes ends it", "cut -d, -f1", {" -f1", "cut -d", false}, {" -F1", "CUT -D", false}},
        {"the password after a quoted comma", "echo 'a,b',pw", {"pw", "echo 'a,b'", false}, {"b'", "ECHO 'A", false}},
        {"a backslash is text in single quotes",
         "echo 'a\\',pw",
         {"pw", "echo 'a\\'", false},
         {"pw", "ECHO 'A\\'", false}},
        {"an escaped quote stays inside",
         "echo \"a\\\",b\",pw",
         {"pw", "echo \"a\\\",b\"", false},
         {"b\"", "ECHO \"A\\\"", false}},
        {"an unclosed quote takes the rest", "echo \"a,b,pw", {"", "echo \"a,b,pw", false}, {"b", "ECHO \"A", false}},
        {"(P) in the middle is text",
         "echo \"(P) is the pause\"",
         {"", "echo \"(P) is the pause\"", false},
         {"", "ECHO \"", true}},
        {"(P) at the end pauses", "ls -l(P)  ", {"", "ls -l", true}, {"", "LS -L", true}},
        {"(P) twice: the last pauses", "echo (P) x(P)", {"", "echo (P) x", true}, {"", "ECHO", true}},
    };
    for (auto& c : cases) {
        for (bool onLinux : {true, false}) {
            const Reading& r = onLinux ? c.onLinux : c.onDos;
            Machine m;
            // This call is what makes the machine read the menu as on Linux, so it comes before
            // the run.
            if (onLinux) m.pc.openHostPaths();
            m.files.write("MENU.DAT", std::string("T,,,\r\nITEM,Desc,,") + c.fields + "\r\n");
            std::string keys = "key Enter\n";
            // A password field that is not empty brings up the prompt. The reading's password has
            // to be typed there, or the run would stop at the prompt and write nothing.
            if (*r.password) keys += std::string("type ") + r.password + "\nkey Enter\n";
            auto run = m.run(menuMain, {"MENU"}, keys);
            std::string what = std::string(c.what) + (onLinux ? " on Linux" : " on DOS");
            EXPECT_TRUE(run.ended) << what;
            std::string bytes = m.files.read("runit.bat");
            std::string expected = std::string(r.commandLine) + "  \r\n" + (r.pause ? "pause\r\n" : "");
            // On Linux a REM line comes before the command in the batch file.
            if (onLinux) expected = "REM PLACE m1,MENU.DAT\r\n" + expected;
            // Compares the beginning only: the lines that lead back to the menu follow and are not
            // part of this test.
            EXPECT_EQ(bytes.substr(0, expected.size()), expected) << what;
        }
    }
}

TEST(HandOff, TheScreenIsClearedAndTheCursorShownAtTheTop) {
    Machine m;
    m.files.write("MENU.DAT", "T,,,\r\nA,,,CMD\r\n");
    m.run(menuMain, {"MENU"}, "key Enter\n");
    // All 25 rows must be blank, so that the program started next finds nothing of the menu. The
    // colour of a cell and the cursor are checked as well, since blank text alone does not show
    // them.
    for (int r = 0; r < 25; r++) EXPECT_EQ(trimRight(row(m.pc, r)), "") << r;
    EXPECT_EQ(m.pc.cellAttribute(10, 10), 0x17);
    EXPECT_EQ(m.pc.cursorRow(), 0);
    EXPECT_EQ(m.pc.cursorColumn(), 0);
    EXPECT_TRUE(m.pc.cursorShown());
    // The guard must be taken off before the launcher ends, or it would still be in place for
    // whatever runs next.
    EXPECT_FALSE(m.pc.breakGuardInstalled());
}

// An old hand-off that DOS will not delete is emptied; one that can be
// neither deleted nor emptied is named on the screen.
TEST(HandOff, AnOldBatchFileThatCannotBeRemovedIsEmptiedOrNamed) {
    const std::string menu = "T,,,\r\nA,,C:\\APP,RUN.EXE\r\n";
    const std::string old = "CD C:\\OLD\r\nOLDCMD  \r\n";
    Machine readOnly;
    readOnly.files.write("MENU.DAT", menu);
    readOnly.files.write("runit.bat", old);
    // Read-only on the host, so the file can be neither deleted nor written over. The user is then
    // told in two lines that the old one remains, and the cursor is left on the line below them.
    chmod((readOnly.files.path() + "/runit.bat").c_str(), 0444);
    auto run = readOnly.run(menuMain, {"MENU"}, "key Enter\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(trimRight(row(readOnly.pc, 0)), "Could Not Write  runit.bat");
    EXPECT_EQ(trimRight(row(readOnly.pc, 1)), "The Old runit.bat Remains");
    EXPECT_EQ(readOnly.pc.cursorRow(), 2);
    EXPECT_EQ(readOnly.pc.cursorColumn(), 0);
    // DOS refuses every delete and the first create: the old file is emptied.
    bool sawCreate = false;
    // The number of the first create among the file operations is not fixed here, so each is tried
    // in turn. The right one is known by an exit code of 1 and two creates: the one that failed
    // and the one that emptied the old file.
    for (int n = 1; n < 40 && !sawCreate; n++) {
        Machine m;
        m.files.write("MENU.DAT", menu);
        m.files.write("runit.bat", old);
        m.pc.faults.failAlways = {FileOperation::Delete};
        m.pc.faults.failFileOperationNumber = n;
        auto failed = m.run(menuMain, {"MENU"}, "key Enter\n");
        if (failed.exitCode != 1 || m.pc.callCount(virtualpc::Call::Create) != 2) continue;   // not the first create
        sawCreate = true;
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_TRUE(m.files.exists("runit.bat"));
        EXPECT_EQ(m.files.read("runit.bat"), "") << "emptied, so nothing old can run";
        // No second line on the screen: the old file is still there but empty, so there is nothing
        // to warn of.
        EXPECT_EQ(trimRight(row(m.pc, 1)), "");
    }
    // Without this the test would pass if no round of the loop ever reached the first create.
    EXPECT_TRUE(sawCreate);
}

TEST(HandOff, AFailureLeavesNoBatchFileToRunAndEndsWithOne) {
    const std::string menu = "T,,,\r\nA,,C:\\APP,RUN.EXE\r\n";
    const std::string old = "CD C:\\OLD\r\nOLDCMD  \r\n";   // the previous selection's
    // The three failures come at different stages. With Create failing, the old file must have
    // gone already; with Write or Close failing, a new file exists and has to be removed again.
    for (FileOperation op : {FileOperation::Create, FileOperation::Write, FileOperation::Close}) {
        Machine m;
        m.files.write("MENU.DAT", menu);
        m.files.write("runit.bat", old);
        m.pc.faults.failAlways = {op};
        auto run = m.run(menuMain, {"MENU"}, "key Enter\n");
        const char* what = virtualpc::fileOperationName(op);
        EXPECT_TRUE(run.ended) << what;
        EXPECT_EQ(run.exitCode, 1) << what;
        EXPECT_FALSE(m.files.exists("runit.bat")) << what;
        EXPECT_EQ(trimRight(row(m.pc, 0)), "Could Not Write  runit.bat") << what;
    }
    // A disk that fills: DOS reports the short write, DOSBox reports every
    // byte as written; both end with 1 and leave nothing to run.
    for (bool reportsAll : {false, true})
        for (long room : {0L, 5L, 20L}) {
            Machine m;
            m.files.write("MENU.DAT", menu);
            // The file would start with CD C:\APP, 11 bytes with its line end, then C:, 4 more. So
            // 5 bytes end inside the first line and 20 inside RUN.EXE, where half a command would
            // be left to run.
            m.pc.faults.diskRoomBytes = room;
            // When every byte is reported as written, the count returned by the write cannot show
            // the loss, and the launcher has to find it in another way.
            m.pc.faults.fullDiskReportsAll = reportsAll;
            auto run = m.run(menuMain, {"MENU"}, "key Enter\n");
            std::string what = std::string(reportsAll ? "all reported, " : "short count, ") + std::to_string(room);
            EXPECT_EQ(run.exitCode, 1) << what;
            EXPECT_EQ(trimRight(row(m.pc, 0)), "Could Not Write  runit.bat") << what;
            EXPECT_FALSE(m.files.exists("runit.bat")) << what;
        }
    // Every single operation failed in turn: either the right file or none at all.
    Machine dry;
    dry.files.write("MENU.DAT", menu);
    // A run without failures, which gives both the right contents and the number of file
    // operations to fail in turn below.
    dry.run(menuMain, {"MENU"}, "key Enter\n");
    const std::string right = dry.files.read("runit.bat");
    for (int n = 1; n <= dry.pc.counted.fileOperations; n++) {
        Machine m;
        m.files.write("MENU.DAT", menu);
        // Written for each round, so that a file left untouched can be told from one that was
        // deleted or replaced.
        m.files.write("runit.bat", old);
        m.pc.faults.failFileOperationNumber = n;
        auto run = m.run(menuMain, {"MENU"}, "key Enter\n");
        // A failed hand-off leaves no file; a failure before it (the menu file
        // unreadable: exit 1, or empty: still running) leaves the old one
        // untouched, and MENU.BAT runs nothing after an exit code of 1.
        bool handOffStarted = m.pc.callCount(virtualpc::Call::Delete) + m.pc.callCount(virtualpc::Call::Create) > 0;
        if (run.ended && run.exitCode == 0)
            EXPECT_EQ(m.files.read("runit.bat"), right) << "operation " << n;
        else if (handOffStarted)
            EXPECT_FALSE(m.files.exists("runit.bat")) << "operation " << n;
        else
            EXPECT_EQ(m.files.read("runit.bat"), old) << "operation " << n;
    }
}

// An item with its own password asks for that one alone. Without one, DOS and an empty command ask
// the menu's, if it has one, but DOS X and a lone (P) do not, though they leave as DOS does.
TEST(Passwords, TheGateAsksTheRightPassword) {
    struct {
        const char* what;
        const char* menuPassword;
        const char* itemPassword;
        const char* command;
        // At most eight characters are taken and the whole is compared. So abcdefghX is cut to
        // abcdefgh and matches that password, while a password of nine letters can never be
        // matched.
        const char* typed;
        bool prompted;
        bool handedOff;
    } cases[] = {
        {"own password, right", "", "pw", "RUN", "PW", true, true},
        {"own password, any case", "", "abc", "RUN", "aBc", true, true},
        {"own password, wrong", "", "abc", "RUN", "ab", true, false},
        {"a fourth letter", "", "abc", "RUN", "abcd", true, false},
        {"a blank inside", "", "abc", "RUN", "a bc", true, false},
        {"trailing blanks cut", "", "abc", "RUN", "abc  ", true, true},
        {"a leading blank kept", "", "abc", "RUN", " abc", true, false},
        {"DOS asks the menu password", "menu", "", "DOS", "MENU", true, true},
        {"DOS with its own asks only that", "menu", "own", "DOS", "OWN", true, true},
        {"DOS X asks nothing", "menu", "", "DOS X", nullptr, false, true},
        {"(P) alone asks nothing", "menu", "", "(P)", nullptr, false, true},
        {"empty command asks the menu password", "menu", "", "", "wrong", true, false},
        {"nine letters never match", "", "abcdefghi", "RUN", "abcdefghi", true, false},
        {"the ninth letter is ignored", "", "abcdefgh", "RUN", "abcdefghX", true, true},
    };
    for (auto& c : cases) {
        Machine m;
        // The password is the fifth field on both lines: on the title line it is the menu's, on an
        // item's line the item's own.
        m.files.write("MENU.DAT", std::string("T,,,,") + c.menuPassword + "\r\nITEM,,," + c.command + "," +
                                      c.itemPassword + "\r\n");
        // The screen is taken before anything is typed, to see whether the prompt came up.
        std::string script = "key Enter\nscreen\n";
        if (c.typed) script += std::string("type ") + c.typed + "\nkey Enter\n";
        auto run = m.run(menuMain, {"MENU"}, script);
        // An item that asks nothing has already ended the run before the screen line, so there may
        // be no screen to look at.
        bool prompted = !run.screens.empty() && run.screens[0].find("Password?") != std::string::npos;
        EXPECT_EQ(prompted, c.prompted) << c.what;
        EXPECT_EQ(m.files.exists("runit.bat"), c.handedOff) << c.what;
        // A refused password leaves the shell running at its menu, so the run has ended just when
        // there was a hand-off.
        EXPECT_EQ(run.ended, c.handedOff) << c.what;
    }
}

// On Linux a password written by hand longer than DOS's eight can be typed
// whole (DOS takes eight, and such a password never matches there).
TEST(Passwords, OnLinuxALongerWrittenPasswordCanBeTyped) {
    struct {
        const char *stored, *typed;
        bool handedOff;
    } cases[] = {
        {"abcdefghi", "abcdefghi", true},  {"abcdefghi", "ABCDEFGHI", true}, {"abcdefghij", "abcdefghi", false},
        {"abcdefghi", "abcdefghiX", true},   // a key past its length is not taken, as past eight on DOS
        {"abcdefgh", "abcdefghX", true},
    };
    for (auto& c : cases) {
        Machine m;
        // Needed before the run: it lifts the limit of eight to the length of the stored password.
        // With nine letters stored, the X typed as a tenth is not taken and the password still
        // matches.
        m.pc.openHostPaths();
        m.files.write("MENU.DAT", std::string("T,,,\r\nITEM,,,echo x,") + c.stored + "\r\n");
        auto run = m.run(menuMain, {"MENU"}, std::string("key Enter\ntype ") + c.typed + "\nkey Enter\n");
        EXPECT_EQ(run.ended, c.handedOff) << c.stored << " typed " << c.typed;
    }
}

TEST(Passwords, EscAsksTheMenuPasswordWhenThereIsOne) {
    Machine m;
    m.files.write("MENU.DAT", "T,,,,secret\r\nA,,,CMD\r\n");
    auto refused = m.run(menuMain, {"MENU"}, "key Esc\ntype nope\nkey Enter\nscreen\n");
    EXPECT_FALSE(refused.ended);
    EXPECT_FALSE(m.files.exists("runit.bat"));
    ASSERT_EQ(refused.screens.size(), 1u);
    EXPECT_EQ(refused.screens[0].find("Password?"), std::string::npos);   // back at the menu
    // The second run uses the same machine. The refusal left no batch file, so the empty one read
    // below can only come from this run.
    auto accepted = m.run(menuMain, {"MENU"}, "key Esc\ntype Secret\nkey Enter\n");
    EXPECT_TRUE(accepted.ended);
    EXPECT_EQ(m.files.read("runit.bat"), "");
}

TEST(Passwords, TheInputLineEchoesFullStops) {
    Machine m;
    m.files.write("MENU.DAT", "T,,,\r\nA,,,CMD,xyz\r\n");
    // The first Backspace meets an empty line and must change nothing. After abc and a Backspace
    // two full stops are left; nine more letters would make eleven, but the line stops at eight,
    // and F1 is then not taken either.
    auto run = m.run(menuMain, {"MENU"},
                     "key Enter\nkey Backspace\nscreen\ntype abc\nkey Backspace\nscreen\ntype defghijkl\nscreen\n"
                     "key F1\nscreen\n");
    ASSERT_EQ(run.screens.size(), 4u);
    EXPECT_TRUE(matchesGolden(run.screens[0], "passwordPrompt.screen"));
    // Picks the fourteenth line of the screen's text, the one with the prompt.
    auto echo = [](const std::string& s) {
        std::istringstream in(s);
        std::string line;
        for (int i = 0; i <= 13; i++) std::getline(in, line);
        return line;
    };
    // The blank after the two full stops is part of the check: it shows that the third was wiped
    // from the screen.
    EXPECT_NE(echo(run.screens[1]).find("Password?.. "), std::string::npos);
    EXPECT_NE(run.screens[1].find("cursor 12 43"), std::string::npos);
    EXPECT_NE(echo(run.screens[2]).find("Password?........ "), std::string::npos);   // eight at most
    EXPECT_NE(echo(run.screens[3]).find("Password?........ "), std::string::npos);
}

TEST(Passwords, AnExtendedKeyIsStoredAsItsCodeAndACodeZeroEndsTheText) {
    struct {
        const char* keys;
        // The key F1 is kept as the one byte 0x80, so a password can contain it. A code of 0 ends
        // the text when it is compared: A, 0, B matches the password A.
        const char* password;
        bool accepted;
    } cases[] = {
        {"key F1\n", "\x80", true},
        {"key A\n", "\x80", false},
        {"key A 0x0300 B\n", "A", true},   // Ctrl+2 gives code 0: the B is not compared
    };
    for (auto& c : cases) {
        Machine m;
        m.files.write("MENU.DAT", std::string("T,,,\r\nITEM,,,RUN,") + c.password + "\r\n");
        auto run = m.run(menuMain, {"MENU"}, std::string("key Enter\n") + c.keys + "key Enter\n");
        EXPECT_EQ(run.ended, c.accepted) << c.keys;
    }
}

TEST(Passwords, KeysAtThePromptCountAsActivityAndAPromptEndingBlankRedrawsTheMenu) {
    // The waits add up to 200 seconds, the same as in the idle case below, but no gap between two
    // keys is longer than 50.
    Machine typing;
    typing.files.write("MENU.DAT", "T,,,\r\nA,,,CMD,pw\r\nB,,,CMD\r\n");
    // Keys every 50 seconds keep the screen awake through three minutes of prompt.
    auto run = typing.run(menuMain, {"MENU", "-I1"},
                          "key Enter\nwait 50\nkey x\nwait 50\nkey Backspace\nwait 50\nkey y\nwait 50\nscreen\n");
    ASSERT_EQ(run.screens.size(), 1u);
    EXPECT_NE(run.screens[0].find("Password?."), std::string::npos);

    Machine idle;
    idle.files.write("MENU.DAT", "T,,,\r\nA,,,CMD,pw\r\nB,,,CMD\r\n");
    // The x only wakes the screen and is not taken as a letter: pw typed after it is accepted,
    // which xpw would not be.
    auto blanked = idle.run(menuMain, {"MENU", "-I1"},
                            "key Enter\nwait 200\nscreen\nkey x\nscreen\ntype pw\nkey Enter\nwait 1\nscreen\n");
    ASSERT_EQ(blanked.screens.size(), 2u);   // the last screen line never comes: the shell has ended
    EXPECT_EQ(blanked.screens[0].find("Password?"), std::string::npos);   // blanked while waiting
    EXPECT_NE(blanked.screens[1].find("Password?"), std::string::npos);   // a key brings the menu and the prompt back
    EXPECT_TRUE(blanked.ended);
    Machine refusedBlank;
    refusedBlank.files.write("MENU.DAT", "T,,,\r\nA,,,CMD,pw\r\nB,,,CMD\r\n");
    // Here the prompt stands for some 230 seconds, with Num Lock switched on and off after the
    // first 100, and ends in a refusal. The menu must then be whole again, so two corners of its
    // frame and the border are checked.
    auto r = refusedBlank.run(
        menuMain, {"MENU", "-I3"},
        "key Enter\nwait 100\nnumlock on\nwait 0.1\nnumlock off\nwait 130\ntype no\nkey Enter\nwait 1\nscreen\n");
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_EQ(refusedBlank.pc.cellChar(4, 5), 0xC9);   // the frame is there after a refusal
    EXPECT_EQ(refusedBlank.pc.cellChar(21, 5), 0xC8);
    EXPECT_EQ(refusedBlank.pc.border(), 1);
}

TEST(Nest, LoadsAnotherMenuOrTheStartingOne) {
    Machine m;
    // The item names second.dat in small letters and the file is SECOND.DAT; the menu must be
    // found all the same.
    m.files.write("MENU.DAT", "FIRST,,,\r\nGO SECOND,,,(NEST)second.dat\r\nX,,,\r\n");
    // A (NEST) with no file name goes back to the menu the shell was started with.
    m.files.write("SECOND.DAT", "SECOND,,,\r\nBACK,,,(NEST)\r\n");
    auto run = m.run(menuMain, {"MENU"}, "key Enter\nscreen\nkey Enter\nscreen\n");
    ASSERT_EQ(run.screens.size(), 2u);
    EXPECT_NE(run.screens[0].find("SECOND"), std::string::npos);
    EXPECT_NE(run.screens[1].find("FIRST"), std::string::npos);
    EXPECT_FALSE(run.ended);
}

TEST(Nest, TheNoticeIsCentredAndAMissingFileEndsTheShell) {
    struct {
        const char* name;
        // The name is centred together with the notice, so a longer one starts further left: nine
        // letters move it by half their number, rounded up, from column 33 to 28.
        int column;
    } cases[] = {{"UTILITIES", 28}, {"", 33}};
    for (auto& c : cases) {
        Machine m;
        // A line that starts with a comma loses its first field: an empty name needs one more.
        std::string line = *c.name ? std::string(c.name) + ",,,(NEST)M.DAT" : ",,,,(NEST)M.DAT";
        m.files.write("MENU.DAT", "T,,,\r\n" + line + "\r\n");
        auto run = m.run(menuMain, {"MENU"}, "key Enter\n");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(row(m.pc, 12).substr(c.column, 13), "Changing To  ") << c.name;
        // M.DAT is never written, so the load fails. The message goes on where the notice stopped,
        // straight after the name, with no blank between.
        std::string after = std::string(c.name) + "Could Not Open  M.DAT";
        EXPECT_EQ(trimRight(row(m.pc, 12).substr(c.column + 13, 75 - (c.column + 13))), after);
    }
    Machine quiet;
    quiet.files.write("MENU.DAT", "T,,,\r\nUTILITIES,,,(NEST)M.DAT\r\n");
    // With -R the notice is left out, and the failure does not wipe the menu: the U of UTILITIES
    // is still in its place.
    quiet.run(menuMain, {"MENU", "-R"}, "key Enter\n");
    EXPECT_EQ(row(quiet.pc, 12).find("Changing"), std::string::npos);
    EXPECT_EQ(quiet.pc.cellChar(13, 15), 'U');   // the menu is still on the screen
}

// Gives the position counted from 0, or -1: in DIR A:/W(P) eight characters come before the
// bracket. A text that ends in the middle of a match is no match, and an empty search text gives
// -1, where strstr would find it at the start.
TEST(FindText, Cases) {
    EXPECT_EQ(findText("DIR A:/W(P)", "(P)"), 8);
    EXPECT_EQ(findText("(P)", "(P)"), 0);
    EXPECT_EQ(findText("(P", "(P)"), -1);
    EXPECT_EQ(findText("ABC", ""), -1);
    EXPECT_EQ(findText("ABAB(P", "(P)"), -1);
}

}   // namespace
