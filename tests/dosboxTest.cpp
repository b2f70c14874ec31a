// The DOS programs in DOSBox, against the same programs in the virtual PC.
#include <gtest/gtest.h>

#include "builder/builder.h"
#include "shell/shell.h"
#include "tests/support/dosboxRunner.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using testing_support::DosMachine;
using testing_support::Machine;
using testing_support::savedScreenDump;

int screenTestMain(int, const char* const*);

namespace {

// The DOS tests need the dos preset built and DOSBox installed; the project's
// test command provides both and sets MENU_REQUIRE_DOS, so that there they fail
// rather than skip.
#define REQUIRE_DOS()                                                                          \
    do {                                                                                       \
        if (testing_support::dosBuildDirectory().empty() || !testing_support::dosboxAvailable()) { \
            if (std::getenv("MENU_REQUIRE_DOS")) FAIL() << "the dos build or DOSBox is missing"; \
            GTEST_SKIP() << "the dos build or DOSBox is missing";                             \
        }                                                                                      \
    } while (0)

// The virtual PC's dump without the border, which SCRSAVE cannot read.
std::string withoutBorder(std::string dump) {
    size_t at = dump.rfind(" border ");
    if (at != std::string::npos) dump = dump.substr(0, at) + "\n";
    return dump;
}

// Blanks the given cells of row R in both the text and the attribute part.
std::string maskRow(std::string dump, int r, int from, int to) {
    std::vector<std::string> lines;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    // Row text is UTF-8: rebuild it cell by cell is not needed; mask by replacing the whole row.
    lines[1 + r] = "<masked " + std::to_string(from) + ".." + std::to_string(to) + ">";
    lines[27 + r] = lines[27 + r].substr(0, from * 2) + std::string((to - from + 1) * 2, '.') + lines[27 + r].substr((to + 1) * 2);
    std::string out;
    for (auto& l : lines) out += l + "\n";
    return out;
}

TEST(DosBox, TheScreenServicesDrawTheSameScreenAsTheVirtualPc) {
    REQUIRE_DOS();
    DosMachine dos;
    ASSERT_TRUE(dos.runBatch("@echo off\nSCRTEST\nSCRSAVE T.SCR\n")) << dos.log;
    Machine virtualMachine;
    virtualMachine.run(screenTestMain, {"SCRTEST"}, "", 0);
    EXPECT_EQ(savedScreenDump(dos.drive.read("T.SCR")), withoutBorder(virtualpc::screenDump(virtualMachine.pc)));
}

TEST(DosBox, VersionAndAMissingFile) {
    REQUIRE_DOS();
    DosMachine dos;
    ASSERT_TRUE(dos.runBatch("@echo off\ncls\nMENU -V\nif errorlevel 1 goto bad\nSCRSAVE V.SCR\ncls\n"
                             "MENU NOFILE.DAT\nif errorlevel 1 SCRSAVE N.SCR\n:bad\n"))
        << dos.log;
    std::string version = savedScreenDump(dos.drive.read("V.SCR"));
    std::string missing = savedScreenDump(dos.drive.read("N.SCR"));
    for (auto& pair : {std::make_pair(&version, std::vector<std::string>{"MENU", "-V"}),
                       std::make_pair(&missing, std::vector<std::string>{"MENU", "NOFILE.DAT"})}) {
        Machine m;
        m.pc.powerOn(3);
        m.run(menuMain, pair.second, "", 0);
        EXPECT_EQ(*pair.first, withoutBorder(virtualpc::screenDump(m.pc))) << pair.second[1];
    }
    EXPECT_NE(version.find("Version 4.0F  06-01-88"), std::string::npos);
    EXPECT_NE(missing.find("Could Not Open  NOFILE.DAT"), std::string::npos);
}

// The menu screen drawn by MENU.COM equals the virtual PC's, but for the
// clock: an item "(NEST)" of a missing file under -R ends the shell with its
// menu still on the screen.
TEST(DosBox, TheMenuScreenIsTheVirtualPcsScreen) {
    REQUIRE_DOS();
    const std::string menu = "DOS AND VIRTUAL,,,\r\nSTOP HERE,Ends the shell with the menu shown,,(NEST)NOFILE.DAT\r\n"
                             "SECOND,Another item,C:\\X,X.EXE\r\nTHIRD,,,\r\nFOURTH,,,\r\nFIFTH,,,\r\n";
    for (const char* options : {"-R", "-R -B", "-R -Bk2 -Mt14"}) {
        DosMachine dos;
        dos.drive.write("MENU.DAT", menu);
        ASSERT_TRUE(dos.runBatch(std::string("@echo off\nKEYSTUFF 4D00 4B00 1C0D\nMENU ") + options + "\nSCRSAVE M.SCR\n")) << dos.log;
        Machine m;
        m.files.write("MENU.DAT", menu);
        std::vector<std::string> args = {"MENU"};
        std::istringstream words(options);
        std::string w;
        while (words >> w) args.push_back(w);
        auto run = m.run(menuMain, args, "key Right Left Enter\n");
        EXPECT_EQ(run.exitCode, 1);
        std::string dosScreen = savedScreenDump(dos.drive.read("M.SCR"));
        EXPECT_EQ(maskRow(dosScreen, 1, 0, 79), maskRow(withoutBorder(virtualpc::screenDump(m.pc)), 1, 0, 79)) << options;
        EXPECT_NE(dosScreen.find("DOS AND VIRTUAL"), std::string::npos) << options;
    }
}

// The whole cycle: MENU.BAT starts MENU.COM, the hand-off runs each command
// in its directory, pauses when asked, comes back, and Esc leaves.
TEST(DosBox, TheHandOffCycleRunsCommandsWhereTheyBelongAndComesBack) {
    REQUIRE_DOS();
    DosMachine dos;
    std::ifstream bat(std::string(MENU_SOURCE_DIR) + "/examples/MENU.BAT", std::ios::binary);
    std::stringstream batText;
    batText << bat.rdbuf();
    dos.drive.write("MENU.BAT", batText.str());
    dos.drive.write("MENU.DAT",
                    "CYCLE,,,\r\nPROBE,Runs the probe,C:\\WORK,CALL PROBE.BAT\r\n"
                    "PAUSED,Runs it and pauses,C:\\WORK\\DEEP,CALL C:\\WORK\\PROBE.BAT(P)\r\n"
                    "NEST,Another menu,,(NEST)SECOND.DAT\r\nTOOLS,To the submenu,,SWAP\r\nEXIT,Leave,,DOS\r\n"
                    "TOOLS,SUBMENU,,,\r\nSUBPROBE,From the submenu,C:\\WORK\\DEEP,CALL C:\\WORK\\PROBE.BAT\r\n"
                    "BACK,Back,,SWAP\r\n");
    dos.drive.write("SECOND.DAT", "SECOND,,,\r\nNESTPROBE,Probe from the nested menu,C:\\WORK,CALL PROBE.BAT\r\n");
    mkdir((dos.drive.path() + "/WORK").c_str(), 0777);
    mkdir((dos.drive.path() + "/WORK/DEEP").c_str(), 0777);
    dos.drive.write("WORK/PROBE.BAT", "@ECHO OFF\r\nCD >> C:\\TRACE.TXT\r\nTYPE C:\\RUNIT.BAT >> C:\\TRACE.TXT\r\n");
    // Round 1: Enter. Round 2: Right, Enter, a key for the pause. Round 3:
    // Right Right Enter into the nested menu, Enter there. Round 4: Left Left
    // to TOOLS, Enter, Left to SUBPROBE, Enter. Round 5: Esc.
    ASSERT_TRUE(dos.runBatch("@echo off\nKEYSTUFF 1C0D 4D00 1C0D 3920 4D00 4D00 1C0D 1C0D 4B00 4B00 1C0D 4B00 1C0D 011B\n"
                             "MENU.BAT\n", 90))
        << dos.log;
    std::string trace = dos.drive.read("TRACE.TXT");
    // Removing the whole trace piece by piece shows each round ran once, in order.
    std::string expected =
        testing_support::crlfLines({"C:\\WORK", "CD C:\\WORK", "C:", "CALL PROBE.BAT  ", "CD C:\\", "C:", "MENU.BAT"}) +
        testing_support::crlfLines({"C:\\WORK\\DEEP", "CD C:\\WORK\\DEEP", "C:", "CALL C:\\WORK\\PROBE.BAT  ", "pause", "CD C:\\", "C:", "MENU.BAT"}) +
        testing_support::crlfLines({"C:\\WORK", "CD C:\\WORK", "C:", "CALL PROBE.BAT  ", "CD C:\\", "C:", "MENU.BAT"}) +
        testing_support::crlfLines({"C:\\WORK\\DEEP", "CD C:\\WORK\\DEEP", "C:", "CALL C:\\WORK\\PROBE.BAT  ", "CD C:\\", "C:", "MENU.BAT"});
    EXPECT_EQ(trace, expected) << dos.log;
    EXPECT_EQ(dos.drive.read("RUNIT.BAT"), "");   // Esc: the last hand-off leaves the menu system

    // The same keys in the virtual PC write the same hand-off files, round by round.
    Machine m;
    m.files.write("MENU.DAT", dos.drive.read("MENU.DAT"));
    m.files.write("SECOND.DAT", dos.drive.read("SECOND.DAT"));
    const char* rounds[] = {"key Enter\n", "key Right Enter\n", "key Right Right Enter Enter\n", "key Left Left Enter Left Enter\n"};
    std::string virtualTrace;
    std::string directories[] = {"C:\\WORK", "C:\\WORK\\DEEP", "C:\\WORK", "C:\\WORK\\DEEP"};
    for (int i = 0; i < 4; i++) {
        auto run = m.run(menuMain, {"MENU"}, rounds[i]);
        ASSERT_TRUE(run.ended) << i;
        virtualTrace += directories[i] + "\r\n" + m.files.read("runit.bat");
    }
    EXPECT_EQ(virtualTrace, trace);
}

// KESTRIL.COM driven by stuffed keys writes the same bytes as in the virtual
// PC, and MENU.COM runs the menu it wrote.
TEST(DosBox, TheBuilderWritesTheSameMenuAndTheShellRunsIt) {
    REQUIRE_DOS();
    DosMachine dos;
    dos.drive.write("MENU.DAT", "PREVIOUS,,,\r\n");
    // T Enter n | A Enter B Enter Enter C Enter | Enter (page ends) | Enter (default submenu) y n
    const char* keys = "1454 1C0D 316E 1E61 1C0D 3062 1C0D 1C0D 2E63 1C0D 1C0D 1C0D 1579 316E";
    ASSERT_TRUE(dos.runBatch(std::string("@echo off\nKEYSTUFF ") + keys + "\nKESTRIL\nSCRSAVE K.SCR\n"
                             "KEYSTUFF 011B\nMENU -R\n")) << dos.log;
    Machine m;
    m.files.write("MENU.DAT", "PREVIOUS,,,\r\n");
    m.run(kestrilMain, {"KESTRIL"}, "type T\nkey Enter\ntype na\nkey Enter\ntype b\nkey Enter Enter\ntype c\n"
                                    "key Enter Enter Enter\ntype yn\n");
    ASSERT_TRUE(m.files.exists("MENU.DAT"));
    EXPECT_EQ(dos.drive.read("MENU.DAT"), m.files.read("MENU.DAT"));
    EXPECT_EQ(dos.drive.read("MENU.OLD"), "PREVIOUS,,,\r\n");
    EXPECT_EQ(savedScreenDump(dos.drive.read("K.SCR")), withoutBorder(virtualpc::screenDump(m.pc)));
    EXPECT_EQ(dos.drive.read("RUNIT.BAT"), "");   // the shell ran the new menu and Esc left it
}

// The builder's file names on real DOS: what is on the disk afterwards, and
// the refusals, which come before the first question.
TEST(DosBox, TheBuilderKeepsBackupsBesideTheMenuAndNeverTouchesOtherFiles) {
    REQUIRE_DOS();
    DosMachine dos;
    const std::string oldMenu = "OLD,,,\r\n", older = "OLDER,,,\r\n", mine = "mine\r\n";
    dos.drive.write("A/MENU.DAT", oldMenu);
    dos.drive.write("A/MENU.OLD", older);
    dos.drive.write("A/KESTRIL.$$$", mine);
    dos.drive.write("A/KESTRIL.OL$", mine);
    dos.drive.write("A/KESTRIL.$00", mine);
    dos.drive.write("B/MENU.OLD", oldMenu);
    dos.drive.write("MY.DIR/MENU.DAT", oldMenu);
    dos.drive.write("MY.OLD", mine);
    dos.drive.write("C/KESTRIL.$$$", oldMenu);
    dos.drive.write("D/MENU.DAT", oldMenu);
    dos.drive.write("D/MENU.OLD/X", mine);
    // T Enter n | Enter (no items) | Enter (default submenu) | y n
    const std::string session = "C:\\KEYSTUFF 1454 1C0D 316E 1C0D 1C0D 1579 316E\n";
    ASSERT_TRUE(dos.runBatch("@echo off\nCD \\A\n" + session + "C:\\KESTRIL\nCD \\B\ncls\nC:\\KESTRIL MENU.OLD\n"
                             "C:\\SCRSAVE C:\\B.SCR\nCD \\\n" + session + "KESTRIL MY.DIR\\MENU.DAT\nCD \\C\n" + session +
                             "C:\\KESTRIL KESTRIL.$$$\nCD \\D\ncls\nC:\\KESTRIL\nC:\\SCRSAVE C:\\D.SCR\nCD \\\ncls\n"
                             "KESTRIL NODIR\\MENU.DAT\nSCRSAVE N.SCR\n"))
        << dos.log;
    auto isNew = [&](const std::string& name) { return dos.drive.read(name).rfind("T,,,\r\n", 0) == 0; };
    EXPECT_TRUE(isNew("A/MENU.DAT"));
    EXPECT_EQ(dos.drive.read("A/MENU.OLD"), oldMenu);
    for (const char* other : {"A/KESTRIL.$$$", "A/KESTRIL.OL$", "A/KESTRIL.$00"}) EXPECT_EQ(dos.drive.read(other), mine) << other;
    EXPECT_EQ(dos.drive.read("B/MENU.OLD"), oldMenu);
    EXPECT_NE(savedScreenDump(dos.drive.read("B.SCR")).find("Cannot Save MENU.OLD: It Would Be Its Own Backup"), std::string::npos);
    EXPECT_TRUE(isNew("MY.DIR/MENU.DAT"));
    EXPECT_EQ(dos.drive.read("MY.DIR/MENU.OLD"), oldMenu);
    EXPECT_EQ(dos.drive.read("MY.OLD"), mine);
    EXPECT_TRUE(isNew("C/KESTRIL.$$$"));
    EXPECT_EQ(dos.drive.read("C/KESTRIL.OLD"), oldMenu);
    EXPECT_EQ(dos.drive.read("D/MENU.DAT"), oldMenu);
    EXPECT_EQ(dos.drive.read("D/MENU.OLD/X"), mine);
    EXPECT_NE(savedScreenDump(dos.drive.read("D.SCR")).find("Cannot Save MENU.DAT: Its Backup Is A Directory: MENU.OLD"),
              std::string::npos);
    EXPECT_NE(savedScreenDump(dos.drive.read("N.SCR")).find("Cannot Save NODIR\\MENU.DAT: Path Not Found"), std::string::npos);
    // Nothing else was made anywhere.
    std::vector<std::string> builderFiles;
    for (auto& f : dos.drive.tree())
        if (f.first.find("KESTRIL.$") != std::string::npos && f.first != "A/KESTRIL.$$$" && f.first != "A/KESTRIL.$00" &&
            f.first != "C/KESTRIL.$$$")
            builderFiles.push_back(f.first);
    EXPECT_TRUE(builderFiles.empty()) << builderFiles[0];
}

// The distribution zip: 8.3 names, CR LF texts, and it runs as unpacked.
TEST(DosBox, TheDistributionUnpacksAndRuns) {
    REQUIRE_DOS();
    DosMachine dos;
    std::string zip = testing_support::dosBuildDirectory() + "/MENUDIST.ZIP";
    ASSERT_EQ(std::system(("cd '" + dos.drive.path() + "' && rm -f MENU.COM KESTRIL.COM && cmake -E tar xf '" + zip + "'").c_str()), 0);
    for (const char* name : {"MENU.COM", "KESTRIL.COM", "MENU.DAT", "GAMES.DAT", "MENU.BAT", "README.TXT"})
        EXPECT_TRUE(dos.drive.exists(name)) << name;
    for (const std::string& name : dos.drive.names()) {
        size_t dot = name.find('.');
        EXPECT_TRUE(dot != std::string::npos && dot <= 8 && name.size() - dot - 1 <= 3) << name << " is not an 8.3 name";
    }
    std::string readme = dos.drive.read("README.TXT");
    EXPECT_NE(readme.find("MENU.BAT"), std::string::npos);
    for (size_t i = 0; i < readme.size(); i++)
        if (readme[i] == '\n') ASSERT_TRUE(i > 0 && readme[i - 1] == '\r') << "a line without CR at byte " << i;
    // Round 1: DIRECTORY (DIR /W, then pause: Space). Round 2: Esc. That the
    // second hand-off is the last one shows the menu came back after the first.
    ASSERT_TRUE(dos.runBatch("@echo off\nKEYSTUFF 5000 1C0D 3920 011B\nMENU.BAT\n")) << dos.log;
    EXPECT_EQ(dos.drive.read("RUNIT.BAT"), "");
}

}  // namespace
