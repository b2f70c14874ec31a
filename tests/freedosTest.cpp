// The DOS programs on a real DOS kernel and a real BIOS: FreeDOS under QEMU,
// with QEMU's default keyboard (a byte read from the controller makes room
// for the next at once) and with a paced one (as real hardware).
#include <gtest/gtest.h>

#include "builder/builder.h"
#include "shell/shell.h"
#include "tests/support/dosboxRunner.h"
#include "tests/support/freedosRunner.h"
#include "pc/virtual/hostFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using testing_support::FreeDosMachine;
using testing_support::Machine;

namespace {

// A tree without tests/freedos (a repack without FreeDOS's binaries) skips
// these tests whatever the test command asks, and says why.
#define REQUIRE_FREEDOS()                                                                              \
    do {                                                                                               \
        if (!testing_support::freedosFilesInTree())                                                    \
            GTEST_SKIP() << "tests/freedos/ is not in this tree: the FreeDOS tests are skipped";       \
        if (!testing_support::freedosAvailable()) {                                                    \
            if (std::getenv("MENU_REQUIRE_DOS")) FAIL() << "QEMU, mtools or the dos build is missing"; \
            GTEST_SKIP() << "QEMU, mtools or the dos build is missing";                                \
        }                                                                                              \
    } while (0)

std::string sample(const char* name) {
    return virtualpc::hostFileBytes(std::string(MENU_SOURCE_DIR) + "/examples/" + name);
}

const char* const Keyboards[] = {"default keyboard", "paced keyboard"};

// The descriptions of the sample's main menu, to tell which item is lit.
const char* const Descriptions[] = {"The files of the start directory",
                                    "Which DOS this is",
                                    "How much memory is free",
                                    "The environment: PATH and the rest",
                                    "KESTRIL builds a new menu file",
                                    "A second menu file",
                                    "Leave Menu System"};

std::string litDescription(const std::string& screen) {
    for (const char* d : Descriptions)
        if (screen.find(d) != std::string::npos) return d;
    return "(none)";
}

// The same keys in the virtual PC: the description they leave lit.
std::string virtualDescriptionAfter(const std::string& script) {
    Machine m;
    m.files.write("MENU.DAT", sample("MENU.DAT"));
    m.files.write("MORE.DAT", sample("MORE.DAT"));
    auto run = m.run(menuMain, {"MENU"}, script);
    return litDescription(virtualpc::screenDump(m.pc));
}

// Each gray arrow moves the highlight one step, Num Lock on and off, as in
// the virtual PC; keys typed in a burst each act once.
TEST(FreeDos, EveryArrowKeyMovesOneStep) {
    REQUIRE_FREEDOS();
    for (bool paced : {false, true}) {
        FreeDosMachine dos({{"MENU.DAT", sample("MENU.DAT")}, {"MORE.DAT", sample("MORE.DAT")}}, "@echo off\nMENUSH\n",
                           paced);
        ASSERT_TRUE(dos.waitFor("MAIN MENU", 60)) << dos.screen() << dos.log();
        struct Step {
            const char* keys;
            const char* script;
        };
        for (Step step : {Step{"right", "key Right"}, Step{"down", "key Right Down"},
                          Step{"left", "key Right Down Left"}, Step{"up", "key Right Down Left Up"}}) {
            std::string expected = virtualDescriptionAfter(std::string(step.script) + "\n");
            dos.press(step.keys);
            EXPECT_TRUE(dos.waitFor(expected, 5)) << Keyboards[paced] << ", after " << step.script << "\n"
                                                  << dos.screen();
        }
        dos.press("num_lock right down");
        std::string expected = virtualDescriptionAfter("key Right Down Left Up Right Down\n");
        EXPECT_TRUE(dos.waitFor(expected, 5)) << Keyboards[paced] << ", Num Lock on\n" << dos.screen();
        dos.press("num_lock");
    }
}

// Ctrl+C and Ctrl+Break in every form, and Ctrl+C characters typed into the
// buffer (Alt with keypad 3), BREAK ON and OFF, on the BIOS as it is and on
// one that seems to have no AH=4Fh intercept (a resident probe hides it, so
// the guard sits after the BIOS's keyboard handler): the menu stays, DOS
// draws no ^C, and on the way out every vector and the BREAK setting are back.
TEST(FreeDos, NoBreakReachesDosAndTheVectorsComeBack) {
    REQUIRE_FREEDOS();
    for (bool hidden : {false, true})
        for (bool paced : {false, true})
            for (const char* breakSetting : {"ON", "OFF"}) {
                std::string what =
                    std::string(Keyboards[paced]) + ", BREAK " + breakSetting + (hidden ? ", intercept hidden" : "");
                FreeDosMachine dos({{"MENU.DAT", sample("MENU.DAT")}, {"MORE.DAT", sample("MORE.DAT")}},
                                   std::string("@echo off\n") + (hidden ? "PROBE NOC0\n" : "") + "BREAK " +
                                       breakSetting +
                                       "\nBRKSTATE BEFORE.TXT\nMENUSH\nBRKSTATE AFTER.TXT\necho all done\n",
                                   paced);
                ASSERT_TRUE(dos.waitFor("MAIN MENU", 60)) << dos.screen() << dos.log();
                dos.press("ctrl-c ctrl-pause shift-ctrl-c alt-ctrl-c shift-ctrl-pause ctrl-scroll_lock");
                for (int i = 0; i < 20; i++) dos.press("alt-kp_3");
                dos.press("right");
                EXPECT_TRUE(dos.waitFor(Descriptions[1], 5)) << what << "\n" << dos.screen();
                EXPECT_EQ(dos.screen().find("^C"), std::string::npos) << what << "\n" << dos.screen();
                dos.press("esc");
                ASSERT_TRUE(dos.waitFor("all done", 10)) << what << "\n" << dos.screen();
                EXPECT_EQ(dos.screen().find("^C"), std::string::npos) << what << "\n" << dos.screen();
                std::string before = dos.file("BEFORE.TXT"), after = dos.file("AFTER.TXT");
                EXPECT_NE(before.find("int9="), std::string::npos) << what;
                EXPECT_NE(before.find(std::string("breakon=") + (breakSetting[1] == 'N' ? "1" : "0")),
                          std::string::npos)
                    << what << ": " << before;
                EXPECT_EQ(after, before) << what << ": the vectors and BREAK are back";
            }
}

// A resident program puts a Ctrl+C word into the BIOS buffer at every timer
// tick while the menu waits, for about two seconds (the test waits for four
// changes of the clock): DOS never sees one (no ^C on the menu), the arrows
// still act, and none is left for the prompt after the menu.
TEST(FreeDos, CtrlCWordsInTheBufferNeverReachDos) {
    REQUIRE_FREEDOS();
    for (bool paced : {false, true}) {
        FreeDosMachine dos({{"MENU.DAT", sample("MENU.DAT")}, {"MORE.DAT", sample("MORE.DAT")}},
                           "@echo off\nPROBE STUFF\nMENUSH\necho all done\n", paced);
        ASSERT_TRUE(dos.waitFor("MAIN MENU", 60)) << dos.screen() << dos.log();
        for (int change = 0; change < 4; change++) {
            std::string clock = dos.row(1);
            ASSERT_TRUE(dos.waitUntilRowChanges(1, clock, 5)) << Keyboards[paced] << "\n" << dos.screen();
        }
        dos.press("right");
        EXPECT_TRUE(dos.waitFor(Descriptions[1], 5)) << Keyboards[paced] << "\n" << dos.screen();
        EXPECT_EQ(dos.screen().find("^C"), std::string::npos) << Keyboards[paced] << "\n" << dos.screen();
        dos.press("esc");
        EXPECT_TRUE(dos.waitFor("all done", 10)) << Keyboards[paced] << "\n" << dos.screen();
    }
}

// The control: the shell built without its guard, where Ctrl+Break reaches
// DOS, which draws ^C and ends the program. So the test above can fail.
TEST(FreeDos, WithoutTheGuardABreakReachesDos) {
    REQUIRE_FREEDOS();
    FreeDosMachine dos({{"MENU.DAT", sample("MENU.DAT")}}, "@echo off\nNOGUARD\necho back at the prompt\n", true);
    ASSERT_TRUE(dos.waitFor("MAIN MENU", 60)) << dos.screen() << dos.log();
    dos.press("ctrl-pause");
    EXPECT_TRUE(dos.waitFor("^C", 10)) << dos.screen();
}

// The distribution as a user unpacks it into A:\MENU (the files of
// MENUDIST.ZIP).
std::vector<std::pair<std::string, std::string>> installed(const char* dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name : {"MENUSH.COM", "KESTRIL.COM", "MENU.BAT", "MENU.DAT", "MORE.DAT", "APPS.DAT", "README.TXT"})
        files.push_back({std::string(dir) + "\\" + name,
                         virtualpc::hostFileBytes(testing_support::dosBuildDirectory() + "/dist/" + name)});
    return files;
}

// MENU typed in another directory, found through PATH: an item runs, its
// pause is answered, and the menu comes back; NEST and SWAP and back; Esc
// leaves with the prompt whole.
TEST(FreeDos, MenuThroughPathRunsItemsAndComesBack) {
    REQUIRE_FREEDOS();
    auto files = installed("MENU");
    files.push_back({"WORK\\NOTE.TXT", "a file to list\r\n"});
    FreeDosMachine dos(files, "@echo off\nPATH A:\\MENU;A:\\\ncd \\WORK\necho ready\n", false);
    ASSERT_TRUE(dos.waitFor("ready", 60)) << dos.screen() << dos.log();
    dos.type("MENU\r");
    ASSERT_TRUE(dos.waitFor("MAIN MENU", 20)) << dos.screen();
    dos.press("ret");   // DIRECTORY: DIR /W, then a pause
    ASSERT_TRUE(dos.waitFor("NOTE.TXT", 20)) << dos.screen();
    dos.press("spc");
    ASSERT_TRUE(dos.waitFor("MAIN MENU", 20)) << "the menu comes back\n" << dos.screen();
    dos.type("m");   // MEMORY, then MORE: the nested menu
    dos.type("m");
    dos.press("ret");
    EXPECT_TRUE(dos.waitFor("MORE: DATE AND TIME", 20)) << dos.screen();
    dos.press("esc");
    ASSERT_TRUE(dos.waitFor("A:\\WORK>", 20)) << dos.screen();
    EXPECT_EQ(dos.screen().find("^C"), std::string::npos);
}

// A stale RUNIT.BAT that cannot be deleted (read-only, as DOS keeps the
// attribute) and a shell that cannot start: MENU.BAT says why and stops;
// the stale file never runs. MENU /? shows the shell's usage only.
TEST(FreeDos, MenuBatNeverLoopsOnAStaleHandOff) {
    REQUIRE_FREEDOS();
    auto files = installed("MENU");
    files.erase(files.begin());   // no MENUSH.COM
    files.push_back({"WORK\\RUNIT.BAT", "@ECHO STALE>> A:\\TRACE.TXT\r\nMENU.BAT\r\n"});
    FreeDosMachine dos(files, "@echo off\nPATH A:\\MENU;A:\\\ncd \\WORK\ncls\necho ready\n", false,
                       {"WORK\\RUNIT.BAT"});
    ASSERT_TRUE(dos.waitFor("ready", 60)) << dos.screen() << dos.log();
    dos.type("MENU\r");
    EXPECT_TRUE(dos.waitFor("cannot be deleted", 20)) << dos.screen();
    dos.type("echo at the prompt\r");
    ASSERT_TRUE(dos.waitFor("\nat the prompt", 20)) << dos.screen();
    dos.stop();
    EXPECT_EQ(dos.file("TRACE.TXT"), "") << "the stale RUNIT.BAT ran";
}

TEST(FreeDos, MenuHelpIsTheShellsUsageOnly) {
    REQUIRE_FREEDOS();
    FreeDosMachine dos(installed("MENU"), "@echo off\ncd \\MENU\ncls\necho ready\n", false);
    ASSERT_TRUE(dos.waitFor("ready", 60)) << dos.screen() << dos.log();
    dos.type("MENU /?\r");
    ASSERT_TRUE(dos.waitFor("MENU [options] [menu file]", 20)) << dos.screen();
    std::string screen = dos.screen();
    EXPECT_EQ(screen.find("SET"), std::string::npos) << screen;
    EXPECT_FALSE(dos.fileExists("MENU\\RUNIT.BAT"));
}

// An environment of several KiB: the menu file beside the program and CMENU
// are still found (the program's own path comes after all the strings).
TEST(FreeDos, ALargeEnvironmentKeepsTheLookUps) {
    REQUIRE_FREEDOS();
    auto files = installed("MENU");
    files.push_back({"CONFIG.SYS", "FILES=20\r\nBUFFERS=20\r\nSHELL=A:\\COMMAND.COM /E:4096 /P\r\n"});
    files.push_back({"WORK\\NOTE.TXT", "x\r\n"});
    std::string autoexec = "@echo off\n";
    for (int i = 0; i < 40; i++) autoexec += "SET FILLER" + std::to_string(i) + "=" + std::string(60, 'x') + "\n";
    autoexec += "SET CMENU=MORE.DAT\nPATH A:\\MENU;A:\\\ncd \\WORK\ncls\necho ready\n";
    FreeDosMachine dos(files, autoexec, false);
    ASSERT_TRUE(dos.waitFor("ready", 60)) << dos.screen() << dos.log();
    dos.type("MENUSH\r");
    EXPECT_TRUE(dos.waitFor("MORE: DATE AND TIME", 20)) << dos.screen();
    dos.press("esc");
    ASSERT_TRUE(dos.waitFor("A:\\WORK>", 20)) << dos.screen();
    dos.type("SET CMENU=\r");
    dos.type("MENUSH\r");
    EXPECT_TRUE(dos.waitFor("MAIN MENU", 20)) << "MENU.DAT beside the program\n" << dos.screen();
}

// MENU /?, MENU -V and KESTRIL /? typed on the bottom row of a full screen:
// the whole text shows, scrolled as DOS scrolls, and the next prompt is whole.
TEST(FreeDos, TextsAtThePromptScrollFromTheBottomRow) {
    REQUIRE_FREEDOS();
    auto files = installed("MENU");
    // FILL N: a screenful of lines, the last one naming the step, so that a
    // test waits for this step's filling and not for what an earlier left.
    std::string fill = "@echo off\r\n";
    for (int i = 0; i < 26; i++) fill += "echo filler line " + std::to_string(i) + "\r\n";
    fill += "echo filled for step %1\r\n";
    files.push_back({"MENU\\FILL.BAT", fill});
    FreeDosMachine dos(files, "@echo off\ncd \\MENU\nPROMPT $P$G\necho ready\n", false);
    ASSERT_TRUE(dos.waitFor("ready", 60)) << dos.screen() << dos.log();
    struct Case {
        const char* command;
        const char* first;
        const char* last;
    };
    const Case steps[] = {Case{"MENUSH -V", "Version 4.0F", "Version 4.0F"},
                          Case{"MENUSH /?", "MENU [options] [menu file]", "More:"},
                          Case{"KESTRIL /?", "KESTRIL [-B|-C] [-E] [menu file]", "More:"}};
    for (const Case& c : steps) {
        std::string step = std::to_string(&c - &steps[0]);
        dos.type("FILL " + step + "\r");
        ASSERT_TRUE(dos.waitForRow(23, "filled for step " + step, 30)) << dos.screen() << dos.log();
        dos.type(std::string(c.command) + "\r");
        ASSERT_TRUE(dos.waitFor(c.last, 20)) << c.command << "\n" << dos.screen();
        EXPECT_NE(dos.screen().find(c.first), std::string::npos) << c.command << "\n" << dos.screen();
        EXPECT_TRUE(dos.waitForRow(24, "A:\\MENU>", 10)) << c.command << ": the next prompt is whole\n" << dos.screen();
    }
}

// Ten cycles of the menu, an item and back: DOS has as much conventional
// memory free afterwards as before.
TEST(FreeDos, TenCyclesLeaveTheMemoryAsItWas) {
    REQUIRE_FREEDOS();
    auto files = installed("MENU");
    files.push_back({"MENU\\MENU.DAT", "CYCLES,,,\r\nVERSION,Which DOS this is,,VER(P)\r\n"});
    FreeDosMachine dos(files, "@echo off\nPATH A:\\MENU;A:\\\ncd \\MENU\nBRKSTATE A:\\BEFORE.TXT\ncls\necho ready\n",
                       true);
    ASSERT_TRUE(dos.waitFor("ready", 60)) << dos.screen() << dos.log();
    dos.type("MENU\r");
    for (int i = 0; i < 10; i++) {
        ASSERT_TRUE(dos.waitFor("Which DOS this is", 20)) << "cycle " << i << "\n" << dos.screen();
        dos.press("ret");
        ASSERT_TRUE(dos.waitFor("FreeCom version", 20)) << "cycle " << i << "\n" << dos.screen();
        dos.press("spc");
    }
    ASSERT_TRUE(dos.waitFor("Which DOS this is", 20)) << dos.screen();
    dos.press("esc");
    ASSERT_TRUE(dos.waitFor("A:\\MENU>", 20)) << dos.screen();
    dos.type("BRKSTATE A:\\AFTER.TXT\r");
    dos.type("echo written\r");
    ASSERT_TRUE(dos.waitFor("\nwritten", 20)) << dos.screen();
    dos.stop();
    std::string before = dos.file("BEFORE.TXT"), after = dos.file("AFTER.TXT");
    ASSERT_NE(before.find("free="), std::string::npos) << before;
    EXPECT_EQ(after.substr(after.find("free=")), before.substr(before.find("free="))) << before << after;
}

// KESTRIL on a real DOS: a menu built by its questions is the one the
// virtual PC builds, and -E with Enter for every answer leaves it as it is.
TEST(FreeDos, TheBuilderBuildsAndKeepsAMenu) {
    REQUIRE_FREEDOS();
    auto files = installed("MENU");
    files.push_back({"WORK\\NOTE.TXT", "x\r\n"});
    FreeDosMachine dos(files, "@echo off\ncd \\WORK\ncls\necho ready\n", true);
    ASSERT_TRUE(dos.waitFor("ready", 60)) << dos.screen() << dos.log();
    dos.type("A:\\MENU\\KESTRIL\r");
    ASSERT_TRUE(dos.waitFor("MENU TITLE?", 20)) << dos.screen();
    // T Enter n | Enter (no items) | Enter (default submenu) | y n
    dos.press("shift-t ret n ret ret y n");
    ASSERT_TRUE(dos.waitFor("done!!!", 20)) << dos.screen();
    Machine m;
    m.run(kestrilMain, {"KESTRIL"}, "type T\nkey Enter\ntype n\nkey Enter Enter\ntype yn\n");
    std::string built = m.files.read("MENU.DAT");
    ASSERT_FALSE(built.empty());
    dos.type("cls\r");
    dos.type("A:\\MENU\\KESTRIL -E\r");
    for (int i = 0; i < 40 && !dos.waitFor("Nothing Has Changed", 0.3); i++) dos.press("ret");
    dos.press("ret");
    ASSERT_TRUE(dos.waitFor("Is As It Was", 20)) << dos.screen();
    dos.stop();
    EXPECT_EQ(dos.file("WORK\\MENU.DAT"), built);
}

// The smallest block a DOS program runs in, in paragraphs, as its link map
// gives it (__need_paragraphs).
unsigned needParagraphs(const char* elf) {
    std::string map = virtualpc::hostFileBytes(testing_support::dosBuildDirectory() + "/" + elf + ".map");
    size_t at = map.find("__need_paragraphs = ");
    if (at == std::string::npos) return 0;
    size_t start = map.rfind("0x", at);
    return start == std::string::npos ? 0 : (unsigned)std::stoul(map.substr(start, at - start), nullptr, 16);
}

std::string hex4(unsigned value) {
    char text[8];
    (void)std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// A program started by SMALLRUN, a program's DOS shell of the tests' own,
// in a block of PARAGRAPHS paragraphs; its report says what it saw.
struct SmallBlock {
    const char* program;
    unsigned paragraphs;
    std::string what() const { return std::string(program) + " in " + std::to_string(paragraphs * 16) + " bytes"; }
};

// The blocks too small for each program (TOO_SMALL), or large enough; empty
// where a link map gives no figure.
std::vector<SmallBlock> smallBlocks(bool tooSmall) {
    std::vector<SmallBlock> blocks;
    for (auto program : {std::make_pair("MENUSH.COM", "menucom"), std::make_pair("KESTRIL.COM", "kestrilcom")}) {
        unsigned need = needParagraphs(program.second);
        if (need == 0) return {};
        for (unsigned kib : {24u, 40u, 56u, 63u})
            if ((kib * 64 < need) == tooSmall) blocks.push_back({program.first, kib * 64});
        blocks.push_back({program.first, tooSmall ? need - 1 : need});
    }
    return blocks;
}

// Started by a program's DOS shell in every block too small for it (24,
// 40, 56 and 63 KiB where they are, and one paragraph short of what it
// needs), each program says "Not enough memory" and ends with exit code 1
// at once: nothing past its block is written, the prompt comes back, and
// the vectors and the free memory are as before.
TEST(FreeDos, EveryBlockTooSmallEndsWithNotEnoughMemory) {
    REQUIRE_FREEDOS();
    std::vector<SmallBlock> blocks = smallBlocks(true);
    ASSERT_GE(blocks.size(), 6u) << "the link maps give what each program needs";
    std::string autoexec = "@echo off\nBRKSTATE A:\\BEFORE.TXT\ncls\n";
    for (size_t i = 0; i < blocks.size(); i++)
        autoexec += "SMALLRUN " + std::to_string(blocks[i].paragraphs) + " R" + std::to_string(i) + ".TXT A:\\" +
                    blocks[i].program + "\n";
    autoexec += "BRKSTATE A:\\AFTER.TXT\necho all done\n";
    FreeDosMachine dos({}, autoexec, false);
    bool done = dos.waitFor("all done", 60);
    std::string shown = dos.screen();
    dos.stop();
    for (size_t i = 0; i < blocks.size(); i++) {
        std::string report = dos.file("R" + std::to_string(i) + ".TXT");
        EXPECT_EQ(report, "free=" + hex4(blocks[i].paragraphs) + " exit=0001 kept=1\r\n") << blocks[i].what();
    }
    ASSERT_TRUE(done) << "a program did not end\n" << shown << dos.log();
    size_t messages = 0;
    for (size_t at = shown.find("Not enough memory"); at != std::string::npos;
         at = shown.find("Not enough memory", at + 1))
        messages++;
    EXPECT_EQ(messages, blocks.size()) << shown;
    std::string before = dos.file("BEFORE.TXT"), after = dos.file("AFTER.TXT");
    ASSERT_NE(before.find("free="), std::string::npos) << before;
    EXPECT_EQ(after, before) << "the vectors, BREAK and the free memory are back";
}

// In a block of the size the build gives for it, and in the larger ones
// of the sizes above, each program runs and ends as in a whole segment,
// with its stack inside the block.
TEST(FreeDos, ABlockOfTheSizeItNeedsRunsTheProgramInsideIt) {
    REQUIRE_FREEDOS();
    std::vector<SmallBlock> blocks = smallBlocks(false);
    ASSERT_GE(blocks.size(), 2u) << "the link maps give what each program needs";
    FreeDosMachine dos({{"MENU.DAT", sample("MENU.DAT")}}, "@echo off\nBRKSTATE A:\\BEFORE.TXT\ncls\necho ready\n",
                       false);
    ASSERT_TRUE(dos.waitFor("ready", 60)) << dos.screen() << dos.log();
    for (size_t i = 0; i < blocks.size(); i++) {
        const SmallBlock& b = blocks[i];
        bool shell = std::string(b.program) == "MENUSH.COM";
        dos.type("SMALLRUN " + std::to_string(b.paragraphs) + " R" + std::to_string(i) + ".TXT A:\\" + b.program +
                 "\r");
        ASSERT_TRUE(dos.waitFor(shell ? "MAIN MENU" : "MENU TITLE?", 20)) << b.what() << "\n" << dos.screen();
        dos.press("esc");
        if (!shell) {
            ASSERT_TRUE(dos.waitFor("Leave Without Saving?", 10)) << b.what() << "\n" << dos.screen();
            dos.type("y");
        }
        dos.type("cls\recho ended " + std::to_string(i) + "\r");
        ASSERT_TRUE(dos.waitFor("\nended " + std::to_string(i), 20)) << b.what() << "\n" << dos.screen();
    }
    dos.type("BRKSTATE A:\\AFTER.TXT\recho all done\r");
    ASSERT_TRUE(dos.waitFor("\nall done", 20)) << dos.screen();
    dos.stop();
    for (size_t i = 0; i < blocks.size(); i++) {
        std::string report = dos.file("R" + std::to_string(i) + ".TXT");
        std::string ran = "free=" + hex4(blocks[i].paragraphs) + " exit=00";   // ended normally
        EXPECT_EQ(report.substr(0, ran.size()), ran) << blocks[i].what() << ": " << report;
        EXPECT_NE(report.find(" kept=1"), std::string::npos) << blocks[i].what() << ": " << report;
    }
    std::string before = dos.file("BEFORE.TXT"), after = dos.file("AFTER.TXT");
    ASSERT_NE(before.find("free="), std::string::npos) << before;
    EXPECT_EQ(after, before) << "the vectors, BREAK and the free memory are back";
}

// A resident program leaves 39,312 bytes free: MENU and KESTRIL typed at
// the prompt each say "Not enough memory" and end with exit code 1, and the
// vectors and the free memory are as before.
TEST(FreeDos, WithLittleMemoryFreeBothProgramsSayNotEnoughMemory) {
    REQUIRE_FREEDOS();
    FreeDosMachine dos({},
                       "@echo off\nSMALLRUN 2457\nBRKSTATE A:\\BEFORE.TXT\ncls\n"
                       "MENUSH\nif errorlevel 1 if not errorlevel 2 echo MENUSH ended with 1\n"
                       "KESTRIL\nif errorlevel 1 if not errorlevel 2 echo KESTRIL ended with 1\n"
                       "BRKSTATE A:\\AFTER.TXT\necho all done\n",
                       false);
    ASSERT_TRUE(dos.waitFor("all done", 60)) << "a program did not end\n" << dos.screen() << dos.log();
    const char* const lines[] = {"Not enough memory", "MENUSH ended with 1", "Not enough memory",
                                 "KESTRIL ended with 1", "all done"};
    for (int r = 0; r < 5; r++) EXPECT_EQ(dos.row(r), lines[r]) << dos.screen();
    dos.stop();
    std::string before = dos.file("BEFORE.TXT"), after = dos.file("AFTER.TXT");
    ASSERT_NE(before.find("free="), std::string::npos) << before;
    EXPECT_EQ(after, before) << "the vectors, BREAK and the free memory are back";
}

}   // namespace

// A DOS critical error while the shell runs: a nested menu file on a drive
// with no diskette, and the hand-off on a write-protected one. The shell
// answers Fail and its own error path runs; where DOS's own question stays
// (a resident probe keeps vector 24h, as on a DOS without Fail), Abort ends
// the shell through DOS. Either way the next MENU works, and every vector is
// as it was before the first.
TEST(FreeDos, CriticalErrorsNeverLeaveTheVectorsBehind) {
    REQUIRE_FREEDOS();
    using testing_support::SecondDrive;
    struct Case {
        const char* what;
        SecondDrive driveB;
        const char* start;   // typed at A:\ once the state is recorded
        const char* keys;    // in the menu
        const char* failText;
    };
    const char* const menu = "CRITICAL,,,\r\nSUB,A menu on B,,(NEST)B:\\SUB.DAT\r\nVERSION,Which DOS,,VER(P)\r\n";
    for (Case c : {Case{"no diskette", SecondDrive::NoDiskette, "MENUSH\r", "ret", "Could Not Open"},
                   Case{"write-protected", SecondDrive::WriteProtected, "B:\rA:\\MENUSH A:\\MENU.DAT\r", "right ret",
                        "Could Not Write  runit.bat"}})
        for (bool abort : {false, true}) {
            std::string what = std::string(c.what) + (abort ? ", Abort" : ", Fail");
            std::string autoexec = std::string("@echo off\n") + (abort ? "PROBE NO24\n" : "") +
                                   "BRKSTATE A:\\BEFORE.TXT\ncls\necho ready\n";
            FreeDosMachine dos({{"MENU.DAT", menu}}, autoexec, false, {}, c.driveB);
            ASSERT_TRUE(dos.waitFor("ready", 60)) << what << "\n" << dos.screen() << dos.log();
            dos.type(c.start);
            ASSERT_TRUE(dos.waitFor("A menu on B", 20)) << what << "\n" << dos.screen();
            dos.press(c.keys);
            if (abort) {
                ASSERT_TRUE(dos.waitFor("(A)bort", 20)) << what << "\n" << dos.screen();
                dos.type("a");
            } else {
                ASSERT_TRUE(dos.waitFor(c.failText, 20)) << what << "\n" << dos.screen();
                EXPECT_EQ(dos.screen().find("(A)bort"), std::string::npos) << what << "\n" << dos.screen();
            }
            dos.type("A:\rcd \\\rcls\recho ended\r");
            ASSERT_TRUE(dos.waitFor("\nended", 20)) << what << "\n" << dos.screen();
            dos.type("BRKSTATE A:\\AFTER.TXT\rMENUSH\r");
            EXPECT_TRUE(dos.waitFor("A menu on B", 20)) << what << ": the next MENU\n" << dos.screen();
            dos.press("esc");
            dos.type("echo second done\r");
            ASSERT_TRUE(dos.waitFor("\nsecond done", 20)) << what << "\n" << dos.screen();
            dos.stop();
            std::string before = dos.file("BEFORE.TXT"), after = dos.file("AFTER.TXT");
            ASSERT_NE(before.find("int24="), std::string::npos) << what << ": " << before;
            EXPECT_EQ(after, before) << what << ": the vectors, BREAK and the free memory are back";
        }
}

// The pointer of a real mouse driver (CuteMouse, on QEMU's PS/2 mouse): the
// cell it stands on keeps its character, and its attribute is the one
// before with the colours turned round ((a & 77h) ^ 77h). It is found by
// what a move changes, and brought to a cell by moves and looks.
class MousePointer {
public:
    // Made once the menu shows: the first press, too, waits for the shell's
    // sign that it is looking at the mouse.
    explicit MousePointer(FreeDosMachine& machine) : dos(machine), clockAtRelease(machine.row(1)) {}

    // Where the pointer stands on CELLS, compared with the cells BEFORE it
    // moved (or before it showed); false where no cell fits.
    bool findIn(const std::string& before, const std::string& cells) {
        for (int i = 0; i < 2000; i++) {
            const size_t at = 2 * (size_t)i;
            unsigned char old = before[at + 1], now = cells[at + 1];
            if (cells[at] != before[at] || now == old || now != ((old & 0x77) ^ 0x77)) continue;
            if (i / 80 == row && i % 80 == column) continue;   // the cell it left
            row = i / 80;
            column = i % 80;
            return true;
        }
        return false;
    }

    // Moves until the pointer stands on ROW, COLUMN; false after 40 moves.
    bool moveTo(int targetRow, int targetColumn) {
        for (int step = 0; step < 40; step++) {
            if (row == targetRow && column == targetColumn) return true;
            std::string before = dos.cells();
            int dx = row < 0 ? 4 : (targetColumn - column) * 8 / 3;
            int dy = row < 0 ? 4 : (targetRow - row) * 5;
            if (row >= 0 && dx == 0 && targetColumn != column) dx = targetColumn > column ? 1 : -1;
            if (row >= 0 && dy == 0 && targetRow != row) dy = targetRow > row ? 1 : -1;
            dos.moveMouse(dx, dy);
            // A move of less than a cell shows nothing: then the next move.
            dos.waitUntil([&] { return findIn(before, dos.cells()); }, 1);
        }
        return row == targetRow && column == targetColumn;
    }

    // The shell looks at the buttons as they are held, so a press lasts
    // until the screen below the clock shows the shell's answer to it. A
    // release and the next press that both fall between two of the shell's
    // looks (a guest slowed down by a loaded host) are no press to it: so a
    // press waits for the shell's sign that it has looked since the last
    // release, and where no answer comes the press comes again.
    bool click(const std::string& button = "left") {
        std::string before = belowTheClock();
        for (int press = 0; press < 3; press++) {
            waitForALookSinceTheRelease();
            dos.mouseButton(button, true);
            bool answered = dos.waitUntil([&] { return belowTheClock() != before; }, 3);
            dos.mouseButton(button, false);
            clockAtRelease = dos.row(1);
            if (answered) return true;
        }
        return false;
    }

    int row = -1, column = -1;

private:
    // The shell draws its clock in the loop that looks at the mouse, each
    // second: a clock drawn after the release is its sign that the driver
    // has the release and the shell has looked at it (and at the start,
    // that the shell is in that loop). A blanked screen shows no clock; the
    // wait for the blanking was longer than any.
    void waitForALookSinceTheRelease() {
        if (clockAtRelease.empty()) return;
        EXPECT_TRUE(dos.waitUntil([&] { return dos.row(1) != clockAtRelease; }, 10)) << "the clock stopped\n"
                                                                                     << dos.screen();
        clockAtRelease.clear();
    }

    std::string belowTheClock() {
        std::string shown = dos.screen();
        return shown.substr(shown.find('\n', shown.find('\n') + 1));
    }
    FreeDosMachine& dos;
    std::string clockAtRelease;   // row 1 as the last release (or the start) left it
};

// Where TEXT first stands on the screen: row * 80 + column, or -1.
int cellOf(FreeDosMachine& dos, const std::string& text) {
    std::string shown = dos.screen();
    size_t at = shown.find(text);
    if (at == std::string::npos) return -1;
    int row = (int)std::count(shown.begin(), shown.begin() + (long)at, '\n');
    size_t start = shown.rfind('\n', at);
    std::string line =
        shown.substr(start == std::string::npos ? 0 : start + 1, at - (start == std::string::npos ? 0 : start + 1));
    int column = 0;
    for (unsigned char c : line) column += (c & 0xC0) != 0x80;   // UTF-8 of the box characters
    return row * 80 + column;
}

// The mouse on a real driver: the pointer shows only once the mouse is
// used; a click makes an item current and a click on the current item
// runs it; a double click runs the item under it; a right click answers
// the password prompt with nothing and is Esc in the menu; on a blanked
// screen a click only wakes it.
TEST(FreeDos, TheMouseOnARealDriver) {
    REQUIRE_FREEDOS();
    const char* const menu =
        "MOUSE,,,\r\nONE,First item,,echo ran one\r\nTWO,Second item,,echo ran two\r\n"
        "LOCKED,Needs a word,,echo ran locked,SECRET\r\n";
    FreeDosMachine dos({{"MENU.DAT", menu}, {"CTMOUSE.EXE", testing_support::freedosTool("CTMOUSE.EXE")}},
                       "@echo off\nCTMOUSE\ncls\nMENUSH -I1\ncopy RUNIT.BAT FIRST.BAT\nMENUSH\n"
                       "copy RUNIT.BAT SECOND.BAT\nMENUSH\nif errorlevel 1 goto end\necho left the third\n:end\n",
                       false);
    ASSERT_TRUE(dos.waitFor("First item", 60)) << dos.screen() << dos.log();
    MousePointer pointer(dos);
    std::string untouched = dos.cells();
    int two = cellOf(dos, "TWO"), locked = cellOf(dos, "LOCKED"), one = cellOf(dos, "ONE");
    ASSERT_TRUE(two > 0 && locked > 0 && one > 0) << dos.screen();

    ASSERT_TRUE(pointer.moveTo(two / 80, two % 80 + 1)) << "the pointer shows once moved\n" << dos.screen();
    // Before the mouse was used no pointer stood anywhere: the one cell
    // that differs below the clock is where it stands now.
    std::string moved = dos.cells();
    for (int i = 2 * 80; i < 2000; i++)
        if (i != pointer.row * 80 + pointer.column) {
            EXPECT_EQ(moved.substr(2 * (size_t)i, 2), untouched.substr(2 * (size_t)i, 2))
                << "row " << i / 80 << " column " << i % 80;
        }
    ASSERT_TRUE(pointer.click()) << dos.screen();
    EXPECT_NE(dos.screen().find("Second item"), std::string::npos) << "a click makes TWO current\n" << dos.screen();

    ASSERT_TRUE(pointer.moveTo(locked / 80, locked % 80 + 1)) << dos.screen();
    ASSERT_TRUE(pointer.click()) << dos.screen();
    ASSERT_NE(dos.screen().find("Needs a word"), std::string::npos) << dos.screen();
    ASSERT_TRUE(pointer.click()) << dos.screen();   // the current item: its password is asked
    ASSERT_NE(dos.screen().find("Password?"), std::string::npos) << dos.screen();
    ASSERT_TRUE(pointer.click("right")) << dos.screen();
    EXPECT_EQ(dos.screen().find("Password?"), std::string::npos) << "a right click answers nothing\n" << dos.screen();
    EXPECT_TRUE(dos.waitFor("LOCKED", 10)) << "the menu again\n" << dos.screen();

    // Blanked with -I1 once two minute changes pass without a key (one to
    // two minutes): a click wakes the screen and does nothing else.
    ASSERT_TRUE(dos.waitUntil([&] { return dos.screen().find("LOCKED") == std::string::npos; }, 130)) << dos.screen();
    ASSERT_TRUE(pointer.click()) << "a click wakes the screen\n" << dos.screen();
    ASSERT_TRUE(dos.waitFor("LOCKED", 10)) << dos.screen();
    EXPECT_EQ(dos.screen().find("Password?"), std::string::npos) << dos.screen();

    // A click on the current item runs it (TWO, made current again).
    ASSERT_TRUE(pointer.moveTo(two / 80, two % 80 + 1)) << dos.screen();
    ASSERT_TRUE(pointer.click()) << dos.screen();
    ASSERT_NE(dos.screen().find("Second item"), std::string::npos) << dos.screen();
    ASSERT_TRUE(pointer.click()) << dos.screen();
    ASSERT_TRUE(dos.waitFor("First item", 20)) << "the second menu\n" << dos.screen();

    // A double click on an item that is not current runs it.
    pointer.row = pointer.column = -1;
    ASSERT_TRUE(pointer.moveTo(two / 80, two % 80 + 1)) << dos.screen();
    ASSERT_TRUE(pointer.click()) << dos.screen();
    ASSERT_TRUE(pointer.click()) << dos.screen();
    ASSERT_TRUE(dos.waitFor("First item", 20)) << "the third menu\n" << dos.screen();

    // A right click in the menu is Esc: the shell ends without a hand-off.
    pointer.row = pointer.column = -1;
    ASSERT_TRUE(pointer.moveTo(one / 80, one % 80 + 1)) << dos.screen();
    dos.mouseButton("right", true);
    ASSERT_TRUE(dos.waitFor("left the third", 20)) << dos.screen();
    dos.mouseButton("right", false);
    dos.stop();
    EXPECT_NE(dos.file("FIRST.BAT").find("ECHO RAN TWO"), std::string::npos) << dos.file("FIRST.BAT");
    EXPECT_NE(dos.file("SECOND.BAT").find("ECHO RAN TWO"), std::string::npos) << dos.file("SECOND.BAT");
}

// The FreeDOS package as a FreeDOS user installs it: FDINST unpacks it into
// %DOSDIR%, MENU typed at the root finds the shell through PATH and shows
// the package's sample (BIN\MENUSHEL.DAT, there being no MENU.DAT of the
// user's), runs an item and comes back, and FDINST REMOVE takes every file
// of the package away again, but not the user's own BIN\MENU.DAT. (The
// test diskette's own MENUSH.COM in the root goes first: DOS would run
// that one from the root.)
TEST(FreeDos, FdinstInstallsAndRemovesThePackage) {
    REQUIRE_FREEDOS();
    std::string package = virtualpc::hostFileBytes(testing_support::dosBuildDirectory() + "/MENUSHEL.ZIP");
    ASSERT_FALSE(package.empty());
    FreeDosMachine dos(
        {{"PKG\\MENUSHEL.ZIP", package},
         {"TOOLS\\FDINST.EXE", testing_support::freedosTool("FDINST.EXE")},
         {"TOOLS\\FDNPKG16.CFG", testing_support::freedosTool("FDNPKG16.CFG")}},
        "@echo off\ndel \\MENUSH.COM\nSET DOSDIR=A:\\FDOS\nSET TEMP=A:\\TEMP\nmd \\FDOS\nmd \\TEMP\nPATH "
        "A:\\FDOS\\BIN;A:\\TOOLS;A:\\\ncls\necho ready\n",
        false);
    ASSERT_TRUE(dos.waitFor("ready", 60)) << dos.screen() << dos.log();
    dos.type("FDINST INSTALL A:\\PKG\\MENUSHEL.ZIP\recho installed\r");
    ASSERT_TRUE(dos.waitFor("\ninstalled", 60)) << dos.screen();
    for (const char* name : {"FDOS\\BIN\\MENUSH.COM", "FDOS\\BIN\\MENU.BAT", "FDOS\\BIN\\MENUSHEL.DAT",
                             "FDOS\\DOC\\MENUSHEL\\LICENSE.TXT", "FDOS\\APPINFO\\MENUSHEL.LSM"})
        EXPECT_TRUE(dos.fileExists(name)) << name << "\n" << dos.screen();
    EXPECT_FALSE(dos.fileExists("FDOS\\BIN\\MENU.DAT"));

    dos.type("cd \\\rcls\rMENU\r");
    ASSERT_TRUE(dos.waitFor("MAIN MENU", 20)) << dos.screen();
    dos.type("v");   // VERSION, then its pause
    dos.press("ret");
    ASSERT_TRUE(dos.waitFor("FreeCom version", 20)) << dos.screen();
    dos.press("spc");
    ASSERT_TRUE(dos.waitFor("MAIN MENU", 20)) << "the menu comes back\n" << dos.screen();
    dos.press("esc");
    dos.type("echo menu left\r");
    ASSERT_TRUE(dos.waitFor("\nmenu left", 20)) << dos.screen();

    // The user's own menu beside the program: the shell shows it, and the
    // removal leaves it.
    dos.type("echo MY OWN MENU,,,> A:\\FDOS\\BIN\\MENU.DAT\r");
    dos.type("echo EXIT,Leave,,DOS>> A:\\FDOS\\BIN\\MENU.DAT\rcls\rMENU\r");
    ASSERT_TRUE(dos.waitFor("MY OWN MENU", 20)) << dos.screen();
    dos.press("esc");
    dos.type("echo own left\r");
    ASSERT_TRUE(dos.waitFor("\nown left", 20)) << dos.screen();
    dos.type("FDINST REMOVE MENUSHEL\recho removed\r");
    ASSERT_TRUE(dos.waitFor("\nremoved", 60)) << dos.screen();
    dos.stop();
    for (const char* name :
         {"FDOS\\BIN\\MENUSH.COM", "FDOS\\BIN\\KESTRIL.COM", "FDOS\\BIN\\MENU.BAT", "FDOS\\BIN\\MENUSHEL.DAT",
          "FDOS\\BIN\\MORE.DAT", "FDOS\\BIN\\APPS.DAT", "FDOS\\DOC\\MENUSHEL\\README.TXT",
          "FDOS\\DOC\\MENUSHEL\\LICENSE.TXT", "FDOS\\SOURCE\\MENUSHEL\\SOURCES.ZIP", "FDOS\\APPINFO\\MENUSHEL.LSM"})
        EXPECT_FALSE(dos.fileExists(name)) << name;
    EXPECT_NE(dos.file("FDOS\\BIN\\MENU.DAT").find("MY OWN MENU"), std::string::npos) << "the user's menu is kept";
}
