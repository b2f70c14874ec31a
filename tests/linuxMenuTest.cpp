// The Linux menu in a real terminal (tmux): it runs the items a user picks
// and comes back, in their directories, with their pauses, through signals
// and long paths, and gives a choice to a script.
#include <gtest/gtest.h>

#include "tests/support/machineHarness.h"
#include "tests/support/terminalHarness.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>
#include <unistd.h>

using testing_support::haveTmux;
using testing_support::lines;
using testing_support::PtyChild;
using testing_support::SmallMenu;
using testing_support::TmuxWindow;
namespace typed = testing_support::typed;

namespace {

// The Linux menu runs what the user picks: in the item's directory, with its
// pause, and the menu comes back; NEST by absolute and relative path; Esc
// ends the loop with 0.
TEST(LinuxMenu, RunsTheChosenItemAndComesBack) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    testing_support::ScratchDirectory place;
    place.write("NEXT.DAT", "NEXT,,,\r\nBACK,Back by a relative path,,(NEST)sub/../MENU.DAT\r\n");
    std::string menu = "LINUX,,,\r\nSHOW,Shows where it runs," + place.path() +
                       ",echo shown in; pwd(P)\r\n"
                       "QUIET,Runs without a pause,,echo quiet > quiet.txt\r\n"
                       "ABSOLUTE,Nests by a full path,,(NEST)" +
                       place.path() +
                       "/NEXT.DAT\r\n"
                       "EXIT,Leave,,DOS,\r\n";
    TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}, {"sub/x", ""}});
    window.waitFor("Shows where it runs");
    window.keys("Enter");
    std::string ran = window.waitFor("Press Enter to return to the menu");
    EXPECT_NE(ran.find("shown in\n" + place.path()), std::string::npos) << ran;
    window.keys("Enter");
    EXPECT_NE(window.waitFor("Shows where it runs").find("LINUX"), std::string::npos) << window.screen();
    window.keys("q");   // QUIET: its first letter, then Enter
    window.waitFor("Runs without a pause");
    window.keys("Enter");
    for (int i = 0; i < 100 && !window.dir.exists("quiet.txt"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(window.dir.read("quiet.txt"), "quiet\n");
    window.waitFor("Runs without a pause");   // back on the item that ran
    window.keys("a");
    window.waitFor("Nests by a full path");
    window.keys("Enter");
    EXPECT_NE(window.waitFor("Back by a relative path").find("NEXT"), std::string::npos) << window.screen();
    window.keys("Enter");
    EXPECT_NE(window.waitFor("Shows where it runs").find("LINUX"), std::string::npos) << window.screen();
    window.keys("Escape");
    EXPECT_NE(window.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << window.screen();
    EXPECT_FALSE(window.dir.exists("runit.bat")) << "the hand-off stays in a directory of its own";
}

// The terminal is put back as menu found it after an item, not before the
// first menu, where nothing has changed it yet (the first screen would
// show the cursor only to hide it again).
TEST(LinuxMenu, TheTerminalIsResetAfterAnItemNotBeforeTheFirstMenu) {
    const std::string reset = "\x1b(B\x0f\x1b[?25h";
    PtyChild child("T,,,\r\nONE,Fails,,exit 3\r\n", 25, 80, nullptr, "-S");
    ASSERT_TRUE(child.readUntil("ONE")) << child.output;
    EXPECT_EQ(child.output.find(reset), std::string::npos) << "a reset before the first menu";
    child.send(typed::Enter);
    ASSERT_TRUE(child.readUntil("Press Enter")) << child.output;
    child.send(typed::Enter);
    child.output.clear();
    ASSERT_TRUE(child.readUntil("ONE")) << child.output;
    EXPECT_NE(child.output.find(reset), std::string::npos) << "the terminal put back after the item";
    child.send(typed::Esc);
    EXPECT_EQ(child.waitExit(), 0);
}

// Items run as written and where written: the terminal's modes as found,
// whatever an item leaves (stty raw -echo), blanks kept, directories of any
// length with ~, how a failing item ended shown with a pause; at the end
// the shell has its modes back.
TEST(LinuxMenu, ItemsRunAsWrittenWhereWrittenAndSayHowTheyEnded) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::string menu =
        "LINUX,,,\r\nRAW,Leaves the terminal raw,,stty raw -echo\r\n"
        "PRINTF,Keeps two blanks,,printf '%s|\\n' \"two  spaces\"; echo end-p(P)\r\n"
        "SLASH,In the root,/,pwd; echo end-s(P)\r\nTILDE,At home,~/sub,pwd; echo end-t(P)\r\n"
        "UP,One up,..,pwd; echo end-u(P)\r\nFAIL,Exits with 3,,echo end-f; exit 3\r\n";
    TmuxWindow window(
        80, 25, "",
        std::string("HOME=\\$PWD; export HOME; stty -g > before.txt; ") + MENU_TERMINAL_PATH + "; stty -g > after.txt",
        {{"MENU.DAT", menu}, {"sub/x", ""}});
    ASSERT_NE(window.waitFor("Leaves the terminal raw").find("LINUX"), std::string::npos) << window.screen();
    window.keys("Enter");
    struct Step {
        const char* letter;
        const char* description;
        std::string shown;
    };
    std::string parent = window.dir.path().substr(0, window.dir.path().rfind('/'));
    for (const Step& step : {Step{"p", "Keeps two blanks", "two  spaces|"}, Step{"s", "In the root", "/\nend-s"},
                             Step{"t", "At home", window.dir.path() + "/sub\nend-t"},
                             Step{"u", "One up", parent + "\nend-u"}, Step{"f", "Exits with 3", "end-f\n[exit 3]"}}) {
        // The menu may still be coming back from the item before, and keys
        // typed until then are dropped, as they should be: the letter goes
        // again until the menu shows it took it.
        std::string shown;
        for (int i = 0; i < 10 && shown.find(step.description) == std::string::npos; i++) {
            window.keys(step.letter);
            shown = window.waitFor(step.description, 20);
        }
        ASSERT_NE(shown.find(step.description), std::string::npos) << shown;
        window.keys("Enter");
        // What this item printed, up to its pause (the screen may still
        // hold an earlier item's).
        std::string mark = std::string("end-") + step.letter, ran;
        for (int i = 0; i < 100; i++) {
            ran = window.screen();
            size_t end = ran.rfind(mark);
            if (end != std::string::npos && ran.find("Press Enter to return to the menu", end) != std::string::npos) {
                size_t start = ran.rfind("end-", end == 0 ? 0 : end - 1);
                ran = ran.substr(start == std::string::npos || start == end ? 0 : start);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_NE(ran.find(step.shown), std::string::npos) << step.description << "\n" << ran;
        window.keys("Enter");   // the terminal's own Enter: ICRNL is back after stty raw
        EXPECT_NE(window.waitFor(step.description).find("LINUX"), std::string::npos) << "back on the item\n"
                                                                                     << window.screen();
    }
    window.keys("Escape");
    EXPECT_NE(window.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << window.screen();
    EXPECT_EQ(window.dir.read("after.txt"), window.dir.read("before.txt"));
    EXPECT_NE(window.dir.read("before.txt"), "");
}

// Installed with any prefix, menu shows the sample installed beside it (a
// copy marked by the test), not the source tree's nor the configured one.
TEST(LinuxMenu, AnInstallAnywhereShowsItsOwnSample) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    testing_support::ScratchDirectory prefix;
    ASSERT_EQ(std::system(("cmake --install '" MENU_BUILD_DIR "' --prefix '" + prefix.path() + "' >/dev/null").c_str()),
              0);
    std::string sample = prefix.read("share/menushell/linux/MENU.DAT");
    ASSERT_FALSE(sample.empty());
    prefix.write("share/menushell/linux/MENU.DAT", "INSTALLED COPY" + sample.substr(sample.find(',')));
    TmuxWindow window(80, 25, "cd sub &&", prefix.path() + "/bin/menu", {{"sub/x", ""}});
    EXPECT_NE(window.waitFor("INSTALLED COPY").find("INSTALLED COPY"), std::string::npos) << window.screen();
    window.keys("Escape");
    window.waitFor("EXITCODE=");
}

// An installed menu looks for its sample beside its own bin only: with the
// sample gone it says so, and never falls back on the build or source tree;
// the build tree's menu shows the source tree's sample.
TEST(LinuxMenu, AnInstalledMenuNeverLooksIntoTheBuildTree) {
    testing_support::ScratchDirectory prefix, here;
    ASSERT_EQ(std::system(("cmake --install '" MENU_BUILD_DIR "' --prefix '" + prefix.path() + "' >/dev/null").c_str()),
              0);
    std::filesystem::remove_all(prefix.path() + "/share/menushell/linux");
    std::string installed = testing_support::commandOutput("cd '" + here.path() + "' && '" + prefix.path() +
                                                           "/bin/menu' --print < /dev/null 2>&1");
    EXPECT_NE(installed.find("menu: cannot open MENU.DAT: it is neither in"), std::string::npos) << installed;
    EXPECT_NE(installed.find(prefix.path() + "/bin/../share/menushell/linux"), std::string::npos) << installed;
    EXPECT_EQ(installed.find(MENU_SOURCE_DIR), std::string::npos) << installed;
    std::string built =
        testing_support::commandOutput("cd '" + here.path() + "' && " MENU_TERMINAL_PATH " --print < /dev/null 2>&1");
    EXPECT_EQ(built.find("cannot open"), std::string::npos) << built;
}

// The clock on the terminal shows the wall clock's second: read half a
// second after a second begins, the time on the screen is that second's.
TEST(LinuxMenu, TheClockShowsTheWallClocksSecond) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH);
    window.waitFor("MAIN MENU");
    for (int look = 0; look < 3; look++) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        long toHalf = (1500000000L - now.tv_nsec) % 1000000000L;   // to the next half second
        std::this_thread::sleep_for(std::chrono::nanoseconds(toHalf));
        clock_gettime(CLOCK_REALTIME, &now);
        std::tm local;
        localtime_r(&now.tv_sec, &local);
        char expected[16];
        (void)std::snprintf(expected, sizeof expected, "%d:%02d:%02d%s",
                            local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12, local.tm_min, local.tm_sec,
                            local.tm_hour < 12 ? "am" : "pm");
        std::string shown = window.screen();
        EXPECT_NE(shown.find(expected), std::string::npos) << "at " << expected << "\n" << shown;
    }
    window.keys("Escape");
    window.waitFor("EXITCODE=");
}

// A (NEST) item whose file is missing or cannot be read: a notice with the
// reason, and the menu stays (on DOS the shell ends, as for its first file).
TEST(LinuxMenu, ANestedFileThatDoesNotOpenIsSaidAndTheMenuStays) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::string menu =
        "LINUX,,,\r\nFIRST,The first one,,true\r\nTYPO,A mistyped file,,(NEST)NOFILE.DAT\r\n"
        "NEXT,The next one,,true\r\n";
    TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}});
    window.waitFor("The first one");
    window.keys("Tab");
    window.waitFor("A mistyped file");
    window.keys("Enter");
    std::string notice = window.waitFor("Press A Key");
    EXPECT_NE(notice.find("Cannot Open  NOFILE.DAT"), std::string::npos) << notice;
    EXPECT_NE(notice.find("No Such File"), std::string::npos) << notice;
    window.keys("Space");
    // Back on the item that named the file, not on the first.
    EXPECT_NE(window.waitFor("A mistyped file").find("A mistyped file"), std::string::npos) << window.screen();
    window.keys("Tab");
    EXPECT_NE(window.waitFor("The next one").find("LINUX"), std::string::npos) << "the menu stays\n" << window.screen();
    window.keys("Escape");
    EXPECT_NE(window.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << window.screen();
}

// After an item the menu comes back where it was: on the item that ran, in
// the submenu, and in a nested menu file. (Each item pauses, so that the
// menu read afterwards is the one drawn again, not the one before.)
TEST(LinuxMenu, TheMenuComesBackOnTheItemThatRan) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::string menu =
        "LINUX,,,\r\nONE,Main one,,true\r\nNEST,To the next file,,(NEST)NEXT.DAT\r\n"
        "SUB,To the submenu,,SWAP\r\nTOOLS,SUBMENU,,\r\nS1,Sub one,,true\r\nS2,Sub two,,true\r\n"
        "S3,Sub three,,true\r\nS4,Sub four,,true\r\nS5,Sub five,,echo ran-s5(P)\r\nS6,Sub six,,true\r\n";
    std::string next = "NEXT,,,\r\nN1,Next one,,true\r\nN2,Next two,,true\r\nN3,Next three,,echo ran-n3(P)\r\n";
    TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}, {"NEXT.DAT", next}});
    window.waitFor("Main one");
    window.keys("s");   // SUB, then into the submenu
    window.waitFor("To the submenu");
    window.keys("Enter");
    window.waitFor("Sub six");
    for (const char* key : {"Home", "Right", "Right", "Right", "Right"}) window.keys(key);
    ASSERT_NE(window.waitFor("Sub five").find("Sub five"), std::string::npos) << window.screen();
    window.keys("Enter");
    window.waitFor("ran-s5");
    window.keys("Enter");   // the pause: the menu comes next
    std::string back = window.waitFor("Sub five");
    EXPECT_NE(back.find("TOOLS"), std::string::npos) << "back in the submenu on S5\n" << back;
    EXPECT_NE(back.find("Sub five"), std::string::npos) << back;

    TmuxWindow nested(80, 25, "", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}, {"NEXT.DAT", next}});
    nested.waitFor("Main one");
    nested.keys("n");
    nested.waitFor("To the next file");
    nested.keys("Enter");
    nested.waitFor("Next one");
    nested.keys("End");
    ASSERT_NE(nested.waitFor("Next three").find("Next three"), std::string::npos) << nested.screen();
    nested.keys("Enter");
    nested.waitFor("ran-n3");
    nested.keys("Enter");
    back = nested.waitFor("Next three");
    EXPECT_NE(back.find("NEXT"), std::string::npos) << "back in NEXT.DAT on N3\n" << back;
    EXPECT_NE(back.find("Next three"), std::string::npos) << back;
}

// A (NEST) path on Linux: in any characters, from ~ (HOME), and, relative
// with a directory in it, from the naming file's own directory (the menu
// started from elsewhere, a file of that path there too); the nested menu
// opens, and after an item it comes back on the item that ran.
TEST(LinuxMenu, NestedPathsOpenFromHomeAndFromTheNamingFile) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::string menu =
        "PATHS,,,\r\nSUB,Beside the naming file,,(NEST)sub/SUB.DAT\r\n"
        "HOME,From home,,(NEST)~/home/H.DAT\r\nCAFE,Accented,,(NEST)café.DAT\r\n"
        "RUSSIAN,Cyrillic directory,,(NEST)Меню/PH.DAT\r\n";
    // Where the menu started, and beside the naming file's path again (where
    // the place after an item must not be looked for): other files.
    std::string wrong = "WRONG SUB,,,\r\nW,Wrong,,true\r\n";
    struct Case {
        const char* letter;
        const char* file;   // under the scratch directory, where menu starts
        const char* title;
    };
    for (const Case& c : {Case{"s", "menus/sub/SUB.DAT", "NESTED SUB"}, Case{"h", "home/H.DAT", "NESTED HOME"},
                          Case{"c", "menus/café.DAT", "NESTED CAFÉ"}, Case{"r", "menus/Меню/PH.DAT", "ФОТО"}}) {
        SCOPED_TRACE(c.file);
        std::string nested =
            std::string(c.title) + ",,,\r\nONE,First nested,,true\r\nTWO,Second nested,,echo ran-two(P)\r\n";
        TmuxWindow window(
            80, 25, "HOME=\\$PWD; export HOME; LANG=C.UTF-8", std::string(MENU_TERMINAL_PATH) + " menus/N.DAT",
            {{"menus/N.DAT", menu}, {c.file, nested}, {"sub/SUB.DAT", wrong}, {"menus/menus/sub/SUB.DAT", wrong}});
        window.waitFor("Beside the naming file");
        window.keys(c.letter);
        window.keys("Enter");
        std::string opened = window.waitFor("First nested");
        if (opened.find(c.title) == std::string::npos) {
            ADD_FAILURE() << c.file << " did not open\n" << opened;
            continue;
        }
        window.keys("End");
        ASSERT_NE(window.waitFor("Second nested").find("Second nested"), std::string::npos) << window.screen();
        window.keys("Enter");
        window.waitFor("ran-two");
        window.keys("Enter");
        std::string back = window.waitFor("Second nested");
        EXPECT_NE(back.find(c.title), std::string::npos) << "back in " << c.file << " on TWO\n" << back;
        EXPECT_NE(back.find("Second nested"), std::string::npos) << back;
    }
}

// Paths as long as Linux allows: a menu file 450 characters down and a
// nested one named by such a path open, and nothing is cut.
TEST(LinuxMenu, MenuFilesDeepDownOpen) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    testing_support::ScratchDirectory top;
    std::string deep = top.path() + "/" + std::string(200, 'd') + "/" + std::string(200, 'e');
    testing_support::commandOutput("mkdir -p '" + deep + "'");
    testing_support::commandOutput("printf 'LONG,,,\\nDEEP,Deeper,,(NEST)" + deep + "/SUB.DAT\\n' >'" + deep +
                                   "/MENU.DAT' && printf 'DEEP SUB,,,\\nONE,The one,,true\\n' >'" + deep + "/SUB.DAT'");
    TmuxWindow menu(80, 25, "", std::string(MENU_TERMINAL_PATH) + " '" + deep + "/MENU.DAT'");
    EXPECT_NE(menu.waitFor("Deeper").find("DEEP"), std::string::npos) << menu.screen();
    menu.keys("Enter");
    EXPECT_NE(menu.waitFor("DEEP SUB").find("The one"), std::string::npos) << menu.screen();
}

// Messages a Linux user can act on: a menu file that will not open is said
// with its path as given and the reason, before any screen, and a control
// byte in a name never reaches the terminal.
TEST(LinuxMenu, AMenuFileThatWillNotOpenIsSaidPlainly) {
    std::string missing =
        testing_support::commandOutput(std::string(MENU_TERMINAL_PATH) + " /nonexistent/x.dat 2>&1; echo status=$?");
    EXPECT_NE(missing.find("menu: cannot open /nonexistent/x.dat: No such file or directory\nstatus=1"),
              std::string::npos)
        << missing;
    std::string printed = testing_support::commandOutput(
        std::string(MENU_TERMINAL_PATH) + " --print \"$(printf '/tmp/\\033[31mred')\" 2>&1; echo status=$?");
    EXPECT_NE(printed.find("menu: cannot open /tmp/?[31mred: No such file or directory\nstatus=2"), std::string::npos)
        << printed;
    std::string longPath;
    while (longPath.size() < 4100) longPath += "/" + std::string(200, 'd');
    std::string cut =
        testing_support::commandOutput(std::string(MENU_TERMINAL_PATH) + " " + longPath + " 2>&1; echo status=$?");
    EXPECT_NE(cut.find("menu: cannot open " + longPath +
                       ": the path is longer than the 4095 characters menu holds\nstatus=1"),
              std::string::npos)
        << cut.substr(0, 200);
    testing_support::ScratchDirectory empty;
    std::string bare = testing_support::commandOutput("cd '" + empty.path() + "' && " + MENU_TERMINAL_PATH +
                                                      " NOPE.DAT 2>&1; echo status=$?");
    EXPECT_NE(bare.find("menu: cannot open NOPE.DAT: it is neither in " + empty.path() + " nor in "), std::string::npos)
        << bare;
    // A directory is no menu file, by path or by a bare name.
    std::filesystem::create_directory(empty.path() + "/SUB");
    for (const char* words : {"/etc", "--print /etc", "SUB"}) {
        std::string said = testing_support::commandOutput("cd '" + empty.path() + "' && " + MENU_TERMINAL_PATH + " " +
                                                          words + " < /dev/null 2>&1; echo status=$?");
        std::string name = std::string(words).substr(std::string(words).rfind(' ') + 1);
        std::string status = std::string(words).find("--print") == 0 ? "2" : "1";
        EXPECT_EQ(said, "menu: cannot open " + name + ": Is a directory\nstatus=" + status + "\n") << words;
    }
}

// With no menu file named and none in the current directory, the user's
// own default, $XDG_CONFIG_HOME/menushell/MENU.DAT or else
// ~/.config/menushell/MENU.DAT, comes before the sample; one here comes first.
TEST(LinuxMenu, TheUsersOwnDefaultMenuComesBeforeTheSample) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* environment;
        const char* shown;
    };
    // clang-format off
    const Case cases[] = {
        {"cd sub && XDG_CONFIG_HOME=\\$PWD/../cfg",                       "XDG OWN"},
        {"cd sub && unset XDG_CONFIG_HOME; HOME=\\$PWD/../home",          "HOME OWN"},
        {"cd sub && XDG_CONFIG_HOME=cfg HOME=\\$PWD/../home",             "HOME OWN"},
        {"cd here && XDG_CONFIG_HOME=\\$PWD/../cfg",                      "HERE"},
    };
    // clang-format on
    for (const Case& c : cases) {
        TmuxWindow window(80, 25, c.environment, MENU_TERMINAL_PATH,
                          {{"sub/x", ""},
                           {"here/MENU.DAT", "HERE,,,\r\nONE,First,,true\r\n"},
                           {"cfg/menushell/MENU.DAT", "XDG OWN,,,\r\nONE,First,,true\r\n"},
                           {"home/.config/menushell/MENU.DAT", "HOME OWN,,,\r\nONE,First,,true\r\n"}});
        EXPECT_NE(window.waitFor(c.shown).find(c.shown), std::string::npos) << c.environment << "\n" << window.screen();
        window.keys("Escape");
        window.waitFor("EXITCODE=");
    }
}

// On Linux a line of up to 1,022 characters is read whole: a command of 300
// runs as written. A longer one is never run cut with its tail as an
// invented item: the file is refused, naming the line, and --print prints
// nothing; a nested one is said and the menu stays. (DOS reads 118 and the
// rest as the next line, as it always has.)
TEST(LinuxMenu, ALineTheShellCannotReadWholeIsRefusedNotCut) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string rsync = "rsync -av --delete \"$HOME/Documents/\" /media/backup/";
    std::string command300 = rsync + std::string(300 - rsync.size(), 'x');
    TmuxWindow whole(80, 25, "", std::string(MENU_TERMINAL_PATH) + " --print >choice.txt; echo CODE=\\$?",
                     {{"MENU.DAT", "LINUX,,,\r\nSYNC,Copies,," + command300 + "\r\n"}});
    whole.waitFor("Copies");
    whole.keys("Enter");
    EXPECT_NE(whole.waitFor("CODE=").find("CODE=0"), std::string::npos) << whole.screen();
    EXPECT_EQ(whole.dir.read("choice.txt"), command300 + "\n");

    std::string longLine = "SYNC,Copies,," + rsync + std::string(1500, 'x') + "\r\n";
    std::string menu = "LINUX,,,\r\n" + longLine;
    TmuxWindow printing(80, 25, "",
                        std::string("c=\\$(") + MENU_TERMINAL_PATH + " --print); echo CODE=\\$? CHOICE=[\\$c]; true",
                        {{"MENU.DAT", menu}});
    std::string after = printing.waitFor("CODE=");
    EXPECT_NE(after.find("Line 2 Of  MENU.DAT  Is Longer Than 1022 Characters"), std::string::npos) << after;
    EXPECT_NE(after.find("CODE=2 CHOICE=[]"), std::string::npos) << after;

    TmuxWindow nesting(80, 25, "", MENU_TERMINAL_PATH,
                       {{"MENU.DAT", "LINUX,,,\r\nLONG,Nests a long file,,(NEST)LONG.DAT\r\n"}, {"LONG.DAT", menu}});
    nesting.waitFor("Nests a long file");
    nesting.keys("Enter");
    EXPECT_NE(nesting.waitFor("Press A Key").find("Line 2 Is Longer Than 1022 Characters"), std::string::npos)
        << nesting.screen();
    nesting.keys("Space");
    nesting.keys("Escape");
    EXPECT_NE(nesting.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << nesting.screen();

    // A zero byte ends the text of a line where the shell keeps it: the
    // command before it would run alone.
    std::string zero = std::string("LINUX,,,\r\nA,Safe,,echo safe") + '\0' + "; echo more\r\nB,Other,,echo b\r\n";
    TmuxWindow zeroByte(80, 25, "",
                        std::string("c=\\$(") + MENU_TERMINAL_PATH + " --print); echo CODE=\\$? CHOICE=[\\$c]; true",
                        {{"MENU.DAT", zero}});
    after = zeroByte.waitFor("CODE=");
    EXPECT_NE(after.find("Line 2 Of  MENU.DAT  Holds A Zero Byte"), std::string::npos) << after;
    EXPECT_NE(after.find("CODE=2 CHOICE=[]"), std::string::npos) << after;
    TmuxWindow nestingZero(
        80, 25, "", MENU_TERMINAL_PATH,
        {{"MENU.DAT", "LINUX,,,\r\nZERO,Nests a file with a zero,,(NEST)ZERO.DAT\r\n"}, {"ZERO.DAT", zero}});
    nestingZero.waitFor("Nests a file with a zero");
    nestingZero.keys("Enter");
    EXPECT_NE(nestingZero.waitFor("Press A Key").find("Line 2 Holds A Zero Byte"), std::string::npos)
        << nestingZero.screen();
    nestingZero.keys("Space");
    nestingZero.keys("Escape");
    EXPECT_NE(nestingZero.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << nestingZero.screen();
}

// Under GNU screen, whose default has no alternate screen, an item's output
// starts on a clean screen, not over the menu.
TEST(LinuxMenu, UnderGnuScreenAnItemAndTheShellStartOnACleanScreen) {
    if (testing_support::commandOutput("command -v screen").empty()) GTEST_SKIP() << "GNU screen is not installed";
    testing_support::ScratchDirectory dir;
    dir.write("MENU.DAT", "LINUX,,,\r\nHELLO,Says hello,,echo hello from the item(P)\r\n");
    dir.write("screenrc", "altscreen off\n");
    std::string name = "menuscreen" + std::to_string(getpid());
    std::string screen = "cd '" + dir.path() + "' && screen -c screenrc -S " + name + " ";
    testing_support::commandOutput(screen + "-d -m sh -c 'TERM=screen " + MENU_TERMINAL_PATH +
                                   "; echo MENU LEFT; sleep 60'");
    auto hardcopy = [&] {
        (void)std::remove((dir.path() + "/copy.txt").c_str());
        testing_support::commandOutput(screen + "-X hardcopy '" + dir.path() + "/copy.txt'");
        for (int i = 0; i < 50 && !dir.exists("copy.txt"); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return dir.read("copy.txt");
    };
    auto waitFor = [&](const std::string& text) {
        std::string shown;
        for (int i = 0; i < 100; i++) {
            shown = hardcopy();
            if (shown.find(text) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return shown;
    };
    ASSERT_NE(waitFor("Says hello").find("LINUX"), std::string::npos) << hardcopy();
    testing_support::commandOutput(screen + "-X stuff '\r'");
    std::string ran = waitFor("Press Enter to return");
    EXPECT_NE(ran.find("hello from the item"), std::string::npos) << ran;
    EXPECT_EQ(ran.find("Enter Runs"), std::string::npos) << "the menu is not under the output\n" << ran;
    EXPECT_EQ(ran.find("LINUX"), std::string::npos) << ran;
    // Leaving: GNU screen offers an alternate screen that is not there, so
    // what the menu drew is cleared, not left under the shell's prompt.
    testing_support::commandOutput(screen + "-X stuff '\r'");
    waitFor("Says hello");
    testing_support::commandOutput(screen + "-X stuff '\033'");
    std::string left = waitFor("MENU LEFT");
    EXPECT_NE(left.find("MENU LEFT"), std::string::npos) << left;
    EXPECT_EQ(left.find("Enter Runs"), std::string::npos) << "the menu is not left on the screen\n" << left;
    EXPECT_EQ(left.find("LINUX"), std::string::npos) << left;
    testing_support::commandOutput(screen + "-X quit");
}

// At the pause Ctrl+C and Ctrl+\ are no ways out of the menu: Enter then
// returns to it.
TEST(LinuxMenu, CtrlCAtThePauseDoesNotEndTheMenu) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH, {{"MENU.DAT", "LINUX,,,\r\nWAIT,Pauses,,echo paused(P)\r\n"}});
    window.waitFor("Pauses");
    window.keys("Enter");
    window.waitFor("Press Enter to return to the menu");
    window.keys("C-c");
    window.keys("C-\\\\");
    window.keys("Enter");
    EXPECT_NE(window.waitFor("Pauses").find("LINUX"), std::string::npos) << window.screen();
    EXPECT_EQ(window.screen().find("EXITCODE="), std::string::npos) << window.screen();
    window.keys("Escape");
    EXPECT_NE(window.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << window.screen();
}

// Keys typed while an item runs are not the menu's: an impatient Enter does
// not run the next item.
TEST(LinuxMenu, KeysTypedWhileAnItemRunsAreDropped) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::string menu = "LINUX,,,\r\nSLOW,Takes a second,,echo ran >> runs.txt; sleep 1\r\nNEXT,The next one,,true\r\n";
    TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}});
    window.waitFor("Takes a second");
    window.keys("Enter");
    for (int i = 0; i < 100 && !window.dir.exists("runs.txt"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    window.keys("Enter");   // typed while it runs
    window.waitFor("Takes a second");
    window.keys("Right");
    EXPECT_NE(window.waitFor("The next one").find("The next one"), std::string::npos) << window.screen();
    EXPECT_EQ(window.dir.read("runs.txt"), "ran\n");
    window.keys("Escape");
    window.waitFor("EXITCODE=");
}

// SIGTERM or SIGHUP to menu while an item runs: the item's group gets it,
// nothing of the item is left, the terminal is back, no scratch directory
// stays. An item with job control killed with SIGKILL: menu comes back.
TEST(LinuxMenu, SignalsWhileAnItemRunsEndItAndLeaveNothing) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::string menu =
        "LINUX,,,\r\nLONG,Sleeps long,,echo $PPID > menu.pid; echo $$ > item.pid; exec sleep 100\r\n"
        "BASH,A shell with job control,,echo $$ > bash.pid; exec bash --norc -i\r\n";
    for (int sig : {SIGTERM, SIGHUP}) {
        TmuxWindow window(80, 25, "",
                          std::string("mkdir -p tmp; TMPDIR=\\$PWD/tmp; export TMPDIR; stty -g > before.txt; ") +
                              MENU_TERMINAL_PATH + "; echo CODE=\\$?; stty -g > after.txt",
                          {{"MENU.DAT", menu}});
        window.waitFor("Sleeps long");
        window.keys("Enter");
        for (int i = 0; i < 200 && window.dir.read("item.pid").empty(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pid_t menuPid = std::atoi(window.dir.read("menu.pid").c_str()),
              item = std::atoi(window.dir.read("item.pid").c_str());
        ASSERT_GT(menuPid, 0);
        ASSERT_GT(item, 0);
        kill(menuPid, sig);
        std::string after = window.waitFor("EXITCODE=");
        EXPECT_NE(after.find("CODE=" + std::to_string(128 + sig)), std::string::npos) << after;
        EXPECT_NE(kill(item, 0), 0) << "the item is gone";
        EXPECT_EQ(window.dir.read("after.txt"), window.dir.read("before.txt"));
        EXPECT_TRUE(std::filesystem::is_empty(window.dir.path() + "/tmp")) << "no scratch directory left";
    }
    TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}});
    window.waitFor("Sleeps long");
    window.keys("b");
    window.waitFor("A shell with job control");
    window.keys("Enter");
    for (int i = 0; i < 200 && window.dir.read("bash.pid").empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pid_t bash = std::atoi(window.dir.read("bash.pid").c_str());
    ASSERT_GT(bash, 0);
    window.waitFor("bash-");
    kill(bash, SIGKILL);
    EXPECT_NE(window.waitFor("[killed by signal 9]").find("[killed by signal 9]"), std::string::npos)
        << window.screen();
    window.keys("Enter");
    EXPECT_NE(window.waitFor("Sleeps long").find("LINUX"), std::string::npos) << "menu is back\n" << window.screen();
    window.keys("Escape");
    EXPECT_NE(window.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << window.screen();
}

// The run's scratch directory is made when the first item is handed over,
// not before the first screen, and is gone at the end; where none can be
// made the item is not run, the reason is said, and no runit.bat appears
// anywhere else.
TEST(LinuxMenu, TheScratchDirectoryComesWithTheFirstItem) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string menu = "T,,,\nONE,The one,,echo RAN-ONE(P)\n";
    TmuxWindow window(80, 25, "mkdir -p tmp; TMPDIR=\\$PWD/tmp", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}});
    window.waitFor("The one");
    EXPECT_TRUE(std::filesystem::is_empty(window.dir.path() + "/tmp")) << "nothing made before the first item";
    window.keys("Enter");
    window.waitFor("RAN-ONE");
    EXPECT_FALSE(std::filesystem::is_empty(window.dir.path() + "/tmp"));
    window.keys("Enter");
    window.waitFor("The one");
    window.keys("Escape");
    EXPECT_NE(window.waitFor("EXITCODE=").find("EXITCODE=0"), std::string::npos) << window.screen();
    EXPECT_TRUE(std::filesystem::is_empty(window.dir.path() + "/tmp"));

    TmuxWindow nowhere(80, 25, "TMPDIR=/nonexistent", MENU_TERMINAL_PATH, {{"MENU.DAT", menu}});
    nowhere.waitFor("The one");
    nowhere.keys("Enter");
    std::string s = nowhere.waitFor("EXITCODE=");
    EXPECT_NE(s.find("Could Not Write  runit.bat"), std::string::npos) << s;
    EXPECT_EQ(s.find("Remains"), std::string::npos) << s;
    EXPECT_NE(s.find("menu: no scratch directory in /nonexistent/menu.XXXXXX"), std::string::npos) << s;
    EXPECT_NE(s.find("EXITCODE=1"), std::string::npos) << s;
    EXPECT_EQ(s.find("RAN-ONE"), std::string::npos) << s;
    EXPECT_FALSE(nowhere.dir.exists("runit.bat"));
}

// An item that leaves the menu system ends the menu as Esc does, also where
// it names a directory (the hand-off then holds only the change of it).
TEST(LinuxMenu, AnItemThatLeavesEndsTheMenuWhereverItPoints) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string menu = "T,,,\nEXIT,Leaves,/tmp,DOS\n";
    struct {
        const char* mode;
        const char* result;
    } cases[] = {{"", "EXITCODE=0"}, {" --print", "EXITCODE=1"}};
    for (auto& c : cases) {
        TmuxWindow window(80, 25, "", MENU_TERMINAL_PATH + std::string(c.mode), {{"MENU.DAT", menu}});
        window.waitFor("Leaves");
        window.keys("Enter");
        std::string s = window.waitFor("EXITCODE=");
        EXPECT_NE(s.find(c.result), std::string::npos) << c.mode << "\n" << s;
        EXPECT_EQ(s.find("menu:"), std::string::npos) << c.mode << "\n" << s;
    }
}

// The script mode: the command of the chosen item on standard output, the
// menu on the terminal; 0 chosen, 1 Esc; a menu file by absolute path and
// by ../ from another directory.
TEST(LinuxMenu, PrintModeGivesTheChoiceToAScript) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    struct {
        const char* key;
        const char* result;
    } cases[] = {{"Enter", "CODE=0 CHOICE=[DIR /W]"}, {"Escape", "CODE=1 CHOICE=[]"}};
    for (auto& c : cases) {
        TmuxWindow window(
            80, 25, "cd sub &&",
            std::string("c=\\$(") + MENU_TERMINAL_PATH + " --print ../MENU.DAT); echo CODE=\\$? CHOICE=[\\$c]; true",
            {{"sub/x", ""}});
        window.waitFor("The files of the start directory");
        window.keys(c.key);
        std::string after = window.waitFor("CODE=");
        EXPECT_NE(after.find(c.result), std::string::npos) << c.key << "\n" << after;
    }
    TmuxWindow absolute(80, 25, "cd / &&", std::string("true; ") + MENU_TERMINAL_PATH + " --print");
    std::string path = absolute.dir.path() + "/MENU.DAT";
    TmuxWindow byPath(80, 25, "cd / &&", std::string(MENU_TERMINAL_PATH) + " --print " + path);
    EXPECT_NE(byPath.waitFor("The files of the start directory").find("MAIN MENU"), std::string::npos)
        << byPath.screen();
}

// The notice of a small window in the terminal's own colours, wrapped to it;
// q leaves with nothing printed that does not fit.
TEST(LinuxMenu, TheSmallWindowNoticeIsReadable) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxWindow window(40, 12, "", MENU_TERMINAL_PATH);
    std::string shown = window.waitFor("press q to leave");
    EXPECT_NE(shown.find("This screen needs a terminal of at"), std::string::npos) << shown;
    std::string coloured = window.screenWithColours();
    EXPECT_EQ(coloured.find("\x1b[30m"), std::string::npos) << coloured;
    EXPECT_EQ(coloured.find("\x1b[40m"), std::string::npos) << coloured;
    window.keys("q");
    std::string after = window.waitFor("EXITCODE=");
    EXPECT_NE(after.find("EXITCODE=1"), std::string::npos) << after;
    for (auto& line : lines(after)) EXPECT_LE(line.size(), 40u) << line;
}

// Without an alternate screen (vt100) nothing of the menu stays behind.
TEST(LinuxMenu, WithoutAnAlternateScreenTheScreenIsLeftClean) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxWindow window(80, 25, "TERM=vt100", std::string("env TERM=vt100 ") + MENU_TERMINAL_PATH);
    window.waitFor("Enter Runs");
    window.keys("Escape");
    std::string after = window.waitFor("EXITCODE=");
    EXPECT_EQ(after.find("DIRECTORY"), std::string::npos) << after;
    EXPECT_EQ(after.find("Enter Runs"), std::string::npos) << after;
}

// Help and the version need no terminal.
TEST(LinuxMenu, HelpAndVersionNeedNoTerminal) {
    // The help words in any case, with no terminal: the usage and 0.
    for (const char* word : {"--help", "--HELP", "--HeLp", "-h", "-H", "-?", "/?"}) {
        for (const char* program : {MENU_TERMINAL_PATH, KESTRIL_TERMINAL_PATH}) {
            std::string help = testing_support::commandOutput("{ " + std::string(program) + " '" + word +
                                                              "' < /dev/null; echo status=$?; } | cat");
            std::string usage = std::string(program) == MENU_TERMINAL_PATH ? "usage: menu" : "usage: KESTRIL";
            EXPECT_NE(help.find(usage), std::string::npos) << program << " " << word << "\n" << help;
            EXPECT_NE(help.find("status=0"), std::string::npos) << program << " " << word << "\n" << help;
        }
    }
    EXPECT_NE(testing_support::commandOutput(std::string(MENU_TERMINAL_PATH) + " --help").find("man menu"),
              std::string::npos);
    EXPECT_NE(testing_support::commandOutput(std::string(MENU_TERMINAL_PATH) + " -V | cat").find("Version"),
              std::string::npos);
}

// A long word each program does not know is refused, never ignored: the
// usage line on standard error, nothing on standard output, exit 2 (a menu
// run without the word would be worse than none, --restricted above all);
// --version prints the name and the version.
TEST(LinuxCommandLine, EveryLongWordIsKnownOrRefused) {
    struct Case {
        const char* program;
        const char* words;
        int status;
        const char* out;   // on standard output; "" for nothing at all
        const char* err;   // on standard error
    };
    const std::string menu = MENU_TERMINAL_PATH, kestril = KESTRIL_TERMINAL_PATH, vpc = VPC_PATH;
    // clang-format off
    const Case cases[] = {
        {"menu",    "--version",              0, "menu (menushell) ",    ""},
        {"menu",    "--prnit",                2, "",                     "menu: unknown option --prnit\nusage: menu "},
        {"menu",    "--restrcted",            2, "",                     "menu: unknown option --restrcted\nusage: menu "},
        {"menu",    "--Restricted",           2, "",                     "menu: unknown option --Restricted\n"},
        {"menu",    "--restricted=yes",       2, "",                     "menu: unknown option --restricted=yes\n"},
        {"menu",    "--print --hand-of",      2, "",                     "menu: unknown option --hand-of\n"},
        {"menu",    "--version=2",            2, "",                     "menu: unknown option --version=2\n"},
        {"menu",    "--print --hash-password", 2, "",                    "menu: --hash-password takes no other word\n"},
        {"KESTRIL", "--version",              0, "KESTRIL (menushell) ", ""},
        {"KESTRIL", "--edit",                 2, "",                     "KESTRIL: unknown option --edit\nusage: KESTRIL "},
        {"KESTRIL", "-B --colour",            2, "",                     "KESTRIL: unknown option --colour\n"},
        {"vpc",     "--version",              0, "vpc (menushell) ",     ""},
        {"vpc",     "--verison menu",         2, "",                     "vpc: unknown option --verison\nusage: vpc "},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string program = c.program == std::string("menu") ? menu : c.program == std::string("vpc") ? vpc : kestril;
        std::string run = program + " " + c.words + " < /dev/null";
        std::string out = testing_support::commandOutput(run + " 2>/dev/null; echo status=$?");
        std::string err = testing_support::commandOutput(run + " 2>&1 >/dev/null");
        std::string where = std::string(c.program) + " " + c.words;
        EXPECT_EQ(out.substr(0, std::strlen(c.out)), c.out) << where << "\n" << out;
        if (!*c.out) {
            EXPECT_EQ(out.rfind("status=", 0), 0u) << where << ": printed something\n" << out;
        }
        EXPECT_NE(out.find("status=" + std::to_string(c.status) + "\n"), std::string::npos) << where << "\n" << out;
        EXPECT_EQ(err.substr(0, std::strlen(c.err)), c.err) << where << "\n" << err;
    }
}

// -N sends no mouse sequence at all.
TEST(LinuxMenu, NoMouseWithN) {
    PtyChild child(SmallMenu, 25, 80, nullptr, "-N");
    ASSERT_TRUE(child.readUntil("ONE")) << child.output;
    child.send(typed::Esc);
    child.waitExit();
    EXPECT_EQ(child.output.find("\x1b[?100"), std::string::npos) << "no mouse mode at all";
}

}   // namespace
