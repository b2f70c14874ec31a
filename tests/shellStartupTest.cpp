// Start-up of the shell: the argument list, the options, the colour scheme.
#include <gtest/gtest.h>

#include "builder/builder.h"
#include "shell/shell.h"
#include "tests/support/machineHarness.h"

using testing_support::Machine;

namespace {

// Applies the words as start-up does after a colour display was detected.
void startWith(std::vector<const char*> words, const char* cmenu = nullptr) {
    // Index 0 is the program name, which the option loop below skips by starting at 1.
    std::vector<const char*> argv = {"MENU"};
    argv.insert(argv.end(), words.begin(), words.end());
    // startup and colours are globals, so they are put back to known values here; otherwise
    // options from the previous case would still be in force.
    startup = StartupState{};
    startup.secondsShown = true;
    (void)std::snprintf(startup.menuFileName, sizeof startup.menuFileName, "MENU.DAT");
    setColourDefaults(3);
    // As on DOS: the words are read in the machine, whose names say how long they may be.
    Machine dos;
    dos.runCode([&] {
        // The words of CMENU go in ahead of those of the command line. As the options are applied
        // in list order, a command line word overrides CMENU.
        buildArgumentList(cmenu, (int)argv.size(), argv.data());
        for (int i = 1; i < startup.argumentCount; i++) applyOption(startup.arguments[i]);
        // Has to follow the options, as it combines the colours they set: background 8 gives a
        // clearAttribute of 8 * 16 + 7 = 0x87.
        deriveAttributes();
    });
}

// The rows mark out where one option ends and another begins: -F5 sets the idle limit, but -Fr5
// sets the frame colour and leaves the limit alone; -R counts as an exact word, while -Re sets the
// highlight. Numbers are cut to 16 bits, so 65537 becomes 1. A word with a tab in it is not split,
// so the -S after the tab is lost and the seconds stay on.
TEST(Options, EachWordDoesWhatTheTableSays) {
    struct Case {
        std::vector<const char*> words;
        const char* cmenu;
        // Reads the globals that startWith has just left, so it must be called before the next
        // case resets them.
        std::function<bool()> holds;
        const char* what;
    };
    const Case cases[] = {
        {{"-B"},
         "-C",
         [] { return colours.displayMode == 7 && colours.title == 15; },
         "command line -B after CMENU -C"},
        {{"-Mt4", "-C"}, nullptr, [] { return colours.title == 2; }, "-C resets the title colour"},
        {{"-C", "-Mt4"}, nullptr, [] { return colours.title == 4; }, "a colour after -C holds"},
        {{"-Bk9"}, nullptr, [] { return colours.background == 0; }, "-Bk9 becomes 0"},
        {{"-Bk8"}, nullptr, [] { return colours.background == 8 && colours.clearAttribute == 0x87; }, "-Bk8 stays"},
        {{"-Bk-3"}, nullptr, [] { return colours.background == -3; }, "negative stays"},
        {{"-F5"}, nullptr, [] { return startup.idleLimit == 5; }, "-F5 is -I5"},
        {{"-I7", "-F"}, nullptr, [] { return startup.idleLimit == 0; }, "-F alone sets 0"},
        {{"-I7", "-Fr5"}, nullptr, [] { return startup.idleLimit == 7 && colours.frame == 5; }, "-Fr sets the frame"},
        {{"-R"}, nullptr, [] { return startup.quietNest && colours.highlight == 14; }, "-R exactly"},
        {{"-Re"}, nullptr, [] { return !startup.quietNest && colours.highlight == 0; }, "-Re without digits"},
        {{"-Rx"}, nullptr, [] { return !startup.quietNest && colours.highlight == 14; }, "-Rx does nothing"},
        {{"-bk3"}, nullptr, [] { return colours.background == 3; }, "-bk3"},
        {{"/BK3"}, nullptr, [] { return colours.background == 3; }, "/BK3"},
        {{"ONE.DAT", "TWO.DAT"},
         nullptr,
         [] { return std::string(startup.menuFileName) == "TWO.DAT"; },
         "last name wins"},
        {{"/MENUS/A.DAT"},
         nullptr,
         [] { return std::string(startup.menuFileName) == "MENU.DAT"; },
         "a /name is an option"},
        {{}, "-C\t-S", [] { return startup.secondsShown && colours.displayMode == 3; }, "a tab stays in the word"},
        {{"-S", "-E"}, nullptr, [] { return !startup.secondsShown && startup.escapeDisabled; }, "-S and -E"},
        {{"-Gs5,SUB,X.DAT"},
         nullptr,
         [] {
             // The split is at the first comma, so the rest of the word, its own comma included,
             // becomes the file. The word does not count as a menu file name, which stays
             // MENU.DAT.
             return startup.placeInSubmenu && startup.placeItem == 5 && std::string(startup.placeFile) == "SUB,X.DAT" &&
                    std::string(startup.menuFileName) == "MENU.DAT";
         },
         "-G: the place, the file after the first comma"},
        {{"-Gx5,A.DAT"}, nullptr, [] { return startup.placeFile[0] == 0; }, "-G with no view does nothing"},
        {{"-De9", "-La10", "-Lo11", "-Ti13"},
         nullptr,
         [] { return colours.description == 9 && colours.item == 10 && colours.notice == 11 && colours.clock == 13; },
         "colour roles"},
        {{"-Mt 12"}, nullptr, [] { return colours.title == 12; }, "blanks before the number"},
        {{"-Mt+65537"}, nullptr, [] { return colours.title == 1; }, "16-bit wrap"},
        {{"-Mtx"}, nullptr, [] { return colours.title == 0; }, "no digits gives 0"},
        {{"-Bx", "-Tx", "-Q"}, nullptr, [] { return colours.background == 1 && colours.clock == 2; }, "ignored words"},
    };
    for (const Case& c : cases) {
        startWith(c.words, c.cmenu);
        EXPECT_TRUE(c.holds()) << c.what;
    }
}

TEST(Options, TheListHoldsTwentyWords) {
    std::string cmenu;
    // With the program name at 0, these words take places 1 to 15, the three -E take 16 to 18, and
    // -Bk3 takes 19, the last place of the 20.
    for (int i = 0; i < 15; i++) cmenu += "-S ";
    startWith({"-E", "-E", "-E", "-Bk3", "-Bk4"}, cmenu.c_str());
    EXPECT_EQ(startup.argumentCount, 20);
    EXPECT_EQ(colours.background, 3);   // the 20th word is -Bk3; -Bk4 is lost
    EXPECT_STREQ(startup.arguments[16], "-E");
}

TEST(Startup, VersionWritesItsTextAndEndsWithZeroBeforeReadingAFile) {
    // -V has to work from either source, and in CMENU it stands behind another option.
    for (bool inCmenu : {false, true}) {
        Machine m;
        if (inCmenu) m.pc.setEnvironment("CMENU", "-S -V");
        std::vector<std::string> args = {"MENU"};
        if (!inCmenu) args.push_back("-V");
        auto run = m.run(menuMain, args, "");
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(testing_support::trimRight(testing_support::row(m.pc, 0)), "Version 4.0F  06-01-88");
        EXPECT_EQ(m.pc.cellAttribute(0, 0), 0x07);
        // This machine has no MENU.DAT, so a shell that looked for the file first would end with
        // code 1 instead of showing the version.
        EXPECT_EQ(m.pc.callCount(virtualpc::Call::Open), 0);
        EXPECT_TRUE(m.pc.cursorShown());
        EXPECT_FALSE(m.pc.breakGuardInstalled());
    }
}

TEST(Startup, AMissingMenuFileIsReportedWithExitCodeOne) {
    Machine m;
    auto run = m.run(menuMain, {"MENU", "NOFILE.DAT"}, "");
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(testing_support::trimRight(testing_support::row(m.pc, 0)), "Could Not Open  NOFILE.DAT");
    EXPECT_EQ(m.pc.cellAttribute(0, 0), 0x1C);    // item colour on blue
    // The words Could Not Open and their two blanks fill columns 0 to 15, so column 16 is the
    // first letter of the file name.
    EXPECT_EQ(m.pc.cellAttribute(0, 16), 0x12);   // title colour
    EXPECT_FALSE(m.pc.breakGuardInstalled());
    Machine mono;
    // Mode 7 is the monochrome text mode, where the message is plain 0x07 and the name stands out
    // by brightness, 0x0F, instead of by colour.
    mono.pc.powerOn(7);
    mono.run(menuMain, {"MENU"}, "");
    EXPECT_EQ(mono.pc.cellAttribute(0, 0), 0x07);
    EXPECT_EQ(mono.pc.cellAttribute(0, 16), 0x0F);
}

TEST(Startup, RecordsTheStartDirectory) {
    struct {
        const char* dir;
        const char* expected;
    } cases[] = {{"C:\\", "C:\\"}, {"D:\\UTIL\\MENUS", "D:\\UTIL\\MENUS"}};
    for (auto& c : cases) {
        Machine m;
        m.pc.setCurrentDirectory(c.dir);
        m.files.write("MENU.DAT", "T,,,\r\nA,,,CMD\r\n");
        m.run(menuMain, {"MENU"}, "key Enter\n");
        // startup is a global and can still be read after the run. The root keeps its backslash,
        // while a deeper directory has none at its end.
        EXPECT_STREQ(startup.startDirectory, c.expected);
    }
}

TEST(Startup, TheGuardIsInPlaceWhileTheMenuRunsAndGoneAfter) {
    Machine m;
    m.files.write("MENU.DAT", "T,,,\r\nA,,,DOS\r\n");
    bool duringRun = false;
    // Ctrl+C as a key word of its own (Alt with keypad 3), which DOS would
    // act on, also leaves the menu running, with nothing drawn over it.
    auto run = m.run(menuMain, {"MENU"},
                     "screen\nkey Ctrl+C\nkey Ctrl+Break\nkey Shift+Ctrl+C\nkey Down\nkey 0x0003\n"
                     "key 0x0003 0x0003\nwait 1\nscreen\n");
    // Two screens mean that the script was carried through to its last line; a break that ended
    // the shell would have stopped it before the second.
    duringRun = run.screens.size() == 2 && !run.ended;
    EXPECT_TRUE(duringRun);
    EXPECT_FALSE(m.pc.endedByBreak);
    EXPECT_TRUE(m.pc.breakGuardInstalled());   // still running: the guard holds
    EXPECT_TRUE(m.pc.breakIgnored());
    // screens[1] may be read only when both screens were captured.
    if (duringRun) {
        // DOS echoes a break as ^C, which would be drawn over the menu.
        EXPECT_EQ(run.screens[1].find("^C"), std::string::npos) << run.screens[1];
    }
    // The first machine is still in its menu, so a second one is needed to see the guard removed
    // on the way out.
    Machine fresh;
    fresh.files.write("MENU.DAT", "T,,,\r\nA,,,DOS\r\n");
    auto second = fresh.run(menuMain, {"MENU"}, "key Enter\n");
    EXPECT_TRUE(second.ended);
    EXPECT_FALSE(fresh.pc.breakGuardInstalled());
    // Vector 9 is the keyboard interrupt. Both vectors must point at their first handlers again,
    // or a key pressed after the exit would jump into memory the shell has given up.
    EXPECT_EQ(fresh.pc.dosGetVector(9), virtualpc::BiosKeyboardHandler);
    EXPECT_EQ(fresh.pc.dosGetVector(DosBreakVector), virtualpc::DosBreakHandler);
}

}   // namespace

namespace {

// A bare menu file name not in the current directory is looked for beside
// the menu file that names it, then beside the shell's own program file.
TEST(MenuFiles, ABareNameIsFoundBesideTheMenuAndBesideTheProgram) {
    // The directory in this path is the one searched last, and MENU/MENU.DAT in the file lists
    // below lies in it. The last case passes a bare program name instead, so there is no such
    // directory to search.
    const std::string program = "C:\\MENU\\MENUSH.COM";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> args;
        std::string keys;
        const char* shown;
    } cases[] = {
        {"beside the program", {{"MENU/MENU.DAT", "INSTALLED,,,\r\nA,,,X\r\n"}}, {program}, "", "INSTALLED"},
        {"the current directory first",
         {{"MENU/MENU.DAT", "INSTALLED,,,\r\n"}, {"MENU.DAT", "HERE,,,\r\n"}},
         {program},
         "",
         "HERE"},
        {"a named file beside the program",
         {{"MENU/WORK.DAT", "WORK MENU,,,\r\n"}},
         {program, "WORK.DAT"},
         "",
         "WORK MENU"},
        {"a nested file beside the menu that names it",
         {{"MENU/MENU.DAT", "INSTALLED,,,\r\nMORE,,,(NEST)MORE.DAT\r\n"},
          {"MENU/MORE.DAT", "NESTED MENU,,,\r\nB,,,BACK\r\n"}},
         {program},
         "key Enter\n",
         "NESTED MENU"},
        {"a nested file with a directory is not looked for elsewhere",
         {{"MENU/MENU.DAT", "INSTALLED,,,\r\nMORE,,,(NEST)SUB\\MORE.DAT\r\n"}, {"MENU/MORE.DAT", "NESTED MENU,,,\r\n"}},
         {program},
         "key Enter\n",
         "Could Not Open  SUB\\MORE.DAT"},
        {"a program named without a directory looks nowhere else",
         {{"MENU/MENU.DAT", "INSTALLED,,,\r\n"}},
         {"MENU"},
         "",
         "Could Not Open  MENU.DAT"},
    };
    for (auto& c : cases) {
        Machine m;
        for (auto& f : c.files) m.files.write(f.first, f.second);
        auto run = m.run(menuMain, c.args, c.keys + "screen\n");
        // A run that ends before the screen line of its script has captured nothing; the message
        // is then on the final screen.
        std::string screen = run.screens.empty() ? run.finalScreen : run.screens[0];
        EXPECT_NE(screen.find(c.shown), std::string::npos) << c.what << "\n" << screen;
    }
}

TEST(Help, BothProgramsPrintTheirUsageAndTouchNoFile) {
    for (const char* word : {"/?", "-?", "--help", "--HELP"}) {
        Machine shell;
        shell.files.write("MENU.DAT", "T,,,\r\nA,,,X\r\n");
        // The help word follows another option, and Enter is queued so that a menu opened by
        // mistake would run its item and leave a runit.bat.
        auto run = shell.run(menuMain, {"MENU", "-B", word}, "key Enter\n");
        EXPECT_TRUE(run.ended) << word;
        EXPECT_EQ(run.exitCode, 0) << word;
        EXPECT_NE(run.finalScreen.find("MENU [options] [menu file]"), std::string::npos) << word;
        EXPECT_FALSE(shell.files.exists("runit.bat")) << word;
        // MENU.DAT is there to be read, so a count of 0 shows that the help comes before any file
        // is touched.
        EXPECT_EQ(shell.pc.counted.fileOperations, 0) << word;
        EXPECT_FALSE(shell.pc.breakGuardInstalled()) << word;
        EXPECT_EQ(shell.pc.cursorColumn(), 0) << word;

        Machine builder;
        // A file name follows the help word, and the check for an empty file list below shows that
        // it was not created.
        auto built = builder.run(kestrilMain, {"KESTRIL", word, "NEW.DAT"}, "");
        EXPECT_TRUE(built.ended) << word;
        EXPECT_EQ(built.exitCode, 0) << word;
        EXPECT_NE(built.finalScreen.find("KESTRIL [-B|-C] [-E] [menu file]"), std::string::npos) << word;
        EXPECT_EQ(builder.pc.counted.fileOperations, 0) << word;
        EXPECT_TRUE(builder.files.names().empty()) << word;
    }
}

// Typed on the bottom row, as after a screenful of work: the texts scroll
// the screen like DOS's own output, so every line shows and the prompt that
// follows starts on a line of its own.
TEST(Help, TextsAtThePromptScrollFromTheBottomRow) {
    struct Case {
        std::vector<std::string> args;
        bool shell;
        const char* first;
        const char* last;
    };
    for (const Case& c : {Case{{"MENU", "-V"}, true, "Version 4.0F  06-01-88", "Version 4.0F  06-01-88"},
                          Case{{"MENU", "/?"}, true, "MENU [options] [menu file]", "More:"},
                          Case{{"KESTRIL", "/?"}, false, "KESTRIL [-B|-C] [-E] [menu file]", "More:"}}) {
        Machine m;
        m.pc.biosSetCursorPos(0, 24, 0);   // the prompt's line is the last
        auto run = m.run(c.shell ? menuMain : kestrilMain, c.args, "");
        std::string what = c.args[0] + " " + c.args[1];
        EXPECT_EQ(run.exitCode, 0) << what;
        EXPECT_EQ(m.pc.cursorRow(), 24) << what;
        EXPECT_EQ(m.pc.cursorColumn(), 0) << what;
        EXPECT_EQ(testing_support::trimRight(testing_support::row(m.pc, 24)), "") << what << "\n" << run.finalScreen;
        // first keeps the topmost row with the opening text and last the lowest row with the
        // closing one. A first still at -1 means that the opening text was not written or has
        // scrolled off the top.
        int first = -1, last = -1;
        for (int r = 0; r < 25; r++) {
            std::string line = testing_support::row(m.pc, r);
            if (first < 0 && line.find(c.first) != std::string::npos) first = r;
            if (line.find(c.last) != std::string::npos) last = r;
        }
        EXPECT_GE(first, 0) << what << "\n" << run.finalScreen;
        // The line end after the closing text scrolls the screen once more, which lifts that text
        // from row 24 to 23 and leaves 24 blank for the prompt.
        EXPECT_EQ(last, 23) << what << "\n" << run.finalScreen;
    }
}

}   // namespace

namespace {

// A menu file name from the environment with control characters in it is
// shown with "?" for them: the message stays on its line.
TEST(MenuFiles, ControlCharactersInAMissingNameStayOnTheLine) {
    Machine m;
    m.pc.setEnvironment("CMENU", "A\n\n\nB\tC");
    auto run = m.run(menuMain, {"MENU"}, "");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(testing_support::trimRight(testing_support::row(m.pc, 0)), "Could Not Open  A???B?C");
    EXPECT_EQ(m.pc.counted.droppedWrites, 0);
    // The one line end after the message puts the cursor on row 1; line feeds in the name, if
    // acted on, would have left it lower.
    EXPECT_EQ(m.pc.cursorRow(), 1);
}

}   // namespace
