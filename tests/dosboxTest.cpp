// The DOS programs in DOSBox, against the same programs in the virtual PC.
#include <gtest/gtest.h>

#include "builder/builder.h"
#include "shell/shell.h"
#include "tests/support/dosboxRunner.h"
#include "pc/virtual/hostFile.h"

#include <cstdlib>
#include <array>
#include <functional>
#include <fstream>
#include <sys/stat.h>

using testing_support::DosMachine;
using testing_support::Machine;
using testing_support::savedScreenDump;

int screenTestMain(int, const char* const*);
int dosServicesProbeMain(int, const char* const*);

namespace {

// The DOS tests need the dos preset built and DOSBox installed; the project's
// test command provides both and sets MENU_REQUIRE_DOS, so that there they fail
// rather than skip.
#define REQUIRE_DOS()                                                                              \
    do {                                                                                           \
        if (testing_support::dosBuildDirectory().empty() || !testing_support::dosboxAvailable()) { \
            if (std::getenv("MENU_REQUIRE_DOS")) FAIL() << "the dos build or DOSBox is missing";   \
            GTEST_SKIP() << "the dos build or DOSBox is missing";                                  \
        }                                                                                          \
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
    lines[27 + r] = lines[27 + r].substr(0, 2 * (size_t)from) + std::string(2 * (size_t)(to - from + 1), '.') +
                    lines[27 + r].substr(2 * (size_t)(to + 1));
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

// The DOS services of screen/ answer on DOS as in the virtual PC: DOSSERV
// writes what each call answered, a line each, in DOSBox and in the virtual
// PC, and the lines are the same.
TEST(DosBox, TheDosServicesAnswerAsInTheVirtualPc) {
    REQUIRE_DOS();
    DosMachine dos;
    ASSERT_TRUE(dos.runBatch("@echo off\nSET PROBEVAR=seen here\nDOSSERV SERV.TXT\n")) << dos.log;
    Machine virtualMachine;
    virtualMachine.pc.setEnvironment("PROBEVAR", "seen here");
    virtualMachine.run(dosServicesProbeMain, {"DOSSERV", "SERV.TXT"}, "", 0);
    std::istringstream onDos(dos.drive.read("SERV.TXT")), inThePc(virtualMachine.files.read("SERV.TXT"));
    std::string dosLine, pcLine;
    int lines = 0;
    while (std::getline(onDos, dosLine)) {
        ASSERT_TRUE(std::getline(inThePc, pcLine)) << "the virtual PC ends before: " << dosLine;
        EXPECT_EQ(dosLine, pcLine);
        lines++;
    }
    EXPECT_FALSE(std::getline(inThePc, pcLine)) << "the virtual PC goes on: " << pcLine;
    EXPECT_GE(lines, 40) << dos.drive.read("SERV.TXT");
}

TEST(DosBox, VersionAndAMissingFile) {
    REQUIRE_DOS();
    DosMachine dos;
    ASSERT_TRUE(
        dos.runBatch("@echo off\ncls\nMENUSH -V\nif errorlevel 1 goto bad\nSCRSAVE V.SCR\ncls\n"
                     "MENUSH NOFILE.DAT\nif errorlevel 1 SCRSAVE N.SCR\n:bad\n"))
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

// CMENU is read whole on DOS: a last word past the 255th character acts.
TEST(DosBox, ALongCmenuIsReadWhole) {
    REQUIRE_DOS();
    DosMachine dos;
    ASSERT_TRUE(dos.runBatch("@echo off\ncls\nSET CMENU=-S" + std::string(300, 'x') +
                             " -V\nMENUSH\nif errorlevel 1 goto bad\nSCRSAVE V.SCR\n:bad\n"))
        << dos.log;
    EXPECT_NE(savedScreenDump(dos.drive.read("V.SCR")).find("Version 4.0F"), std::string::npos);
}

// The menu screen drawn by MENUSH.COM equals the virtual PC's, but for the
// clock: an item "(NEST)" of a missing file under -R ends the shell with its
// menu still on the screen.
TEST(DosBox, TheMenuScreenIsTheVirtualPcsScreen) {
    REQUIRE_DOS();
    const std::string menu =
        "DOS AND VIRTUAL,,,\r\nSTOP HERE,Ends the shell with the menu shown,,(NEST)NOFILE.DAT\r\n"
        "SECOND,Another item,C:\\X,X.EXE\r\nTHIRD,,,\r\nFOURTH,,,\r\nFIFTH,,,\r\n";
    for (const char* options : {"-R", "-R -B", "-R -Bk2 -Mt14"}) {
        DosMachine dos;
        dos.drive.write("MENU.DAT", menu);
        ASSERT_TRUE(
            dos.runBatch(std::string("@echo off\nKEYSTUFF 4D00 4B00 1C0D\nMENUSH ") + options + "\nSCRSAVE M.SCR\n"))
            << dos.log;
        Machine m;
        m.files.write("MENU.DAT", menu);
        std::vector<std::string> args = {"MENU"};
        std::istringstream words(options);
        std::string w;
        while (words >> w) args.push_back(w);
        auto run = m.run(menuMain, args, "key Right Left Enter\n");
        EXPECT_EQ(run.exitCode, 1);
        std::string dosScreen = savedScreenDump(dos.drive.read("M.SCR"));
        EXPECT_EQ(maskRow(dosScreen, 1, 0, 79), maskRow(withoutBorder(virtualpc::screenDump(m.pc)), 1, 0, 79))
            << options;
        EXPECT_NE(dosScreen.find("DOS AND VIRTUAL"), std::string::npos) << options;
    }
}

// Menu files as DOS editors write them, read by MENUSH.COM as in the virtual
// PC: End and Enter run the last item, whatever ends the file or its lines.
TEST(DosBox, MenuFilesAsDosEditorsWriteThem) {
    REQUIRE_DOS();
    struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"Ctrl+Z right after the last field", "T,,,\r\nA,First,,ECHO A\r\nLAST,Last,,ECHO LAST\x1A"},
        {"Ctrl+Z after a comma", "T,,,\r\nA,First,,ECHO A\r\nLAST,Last,,ECHO LAST,\x1A"},
        {"empty lines at the end", "T,,,\r\nA,First,,ECHO A\r\nLAST,Last,,ECHO LAST\r\n\r\n\r\n"},
        {"CR line ends", "T,,,,PW\rA,First,,ECHO A\rLAST,Last,,ECHO LAST\r"},
    };
    DosMachine dos;
    std::string batch = "@echo off\n";
    for (size_t i = 0; i < std::size(cases); i++) {
        std::string n = std::to_string(i);
        dos.drive.write("C" + n + ".DAT", cases[i].file);
        batch += "KEYSTUFF 4F00 1C0D\nMENUSH -R C" + n + ".DAT\ncopy RUNIT.BAT R" + n + ".BAT >NUL\ndel RUNIT.BAT\n";
    }
    ASSERT_TRUE(dos.runBatch(batch)) << dos.log;
    for (size_t i = 0; i < std::size(cases); i++) {
        std::string n = std::to_string(i);
        Machine m;
        m.files.write("C" + n + ".DAT", cases[i].file);
        m.run(menuMain, {"MENU", "-R", "C" + n + ".DAT"}, "key End Enter\n");
        std::string handOff = dos.drive.read("R" + n + ".BAT");
        EXPECT_EQ(handOff.substr(0, 13), "ECHO LAST  \r\n") << cases[i].what << "\n" << handOff;
        EXPECT_EQ(handOff, m.files.read("runit.bat")) << cases[i].what;
    }
}

// The whole cycle: MENU.BAT starts MENUSH.COM, the hand-off runs each command
// in its directory, pauses when asked, comes back, and Esc leaves.
TEST(DosBox, TheHandOffCycleRunsCommandsWhereTheyBelongAndComesBack) {
    REQUIRE_DOS();
    DosMachine dos;
    dos.drive.write("MENU.BAT", virtualpc::hostFileBytes(std::string(MENU_SOURCE_DIR) + "/examples/MENU.BAT"));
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
    ASSERT_TRUE(
        dos.runBatch("@echo off\nKEYSTUFF 1C0D 4D00 1C0D 3920 4D00 4D00 1C0D 1C0D 4B00 4B00 1C0D 4B00 1C0D 011B\n"
                     "MENU.BAT\n",
                     90))
        << dos.log;
    std::string trace = dos.drive.read("TRACE.TXT");
    // Removing the whole trace piece by piece shows each round ran once, in order.
    std::string expected =
        testing_support::crlfLines({"C:\\WORK", "CD C:\\WORK", "C:", "CALL PROBE.BAT  ", "CD C:\\", "C:", "MENU.BAT"}) +
        testing_support::crlfLines({"C:\\WORK\\DEEP", "CD C:\\WORK\\DEEP", "C:", "CALL C:\\WORK\\PROBE.BAT  ", "pause",
                                    "CD C:\\", "C:", "MENU.BAT"}) +
        testing_support::crlfLines({"C:\\WORK", "CD C:\\WORK", "C:", "CALL PROBE.BAT  ", "CD C:\\", "C:", "MENU.BAT"}) +
        testing_support::crlfLines(
            {"C:\\WORK\\DEEP", "CD C:\\WORK\\DEEP", "C:", "CALL C:\\WORK\\PROBE.BAT  ", "CD C:\\", "C:", "MENU.BAT"});
    EXPECT_EQ(trace, expected) << dos.log;
    EXPECT_EQ(dos.drive.read("RUNIT.BAT"), "");   // Esc: the last hand-off leaves the menu system

    // The same keys in the virtual PC write the same hand-off files, round by round.
    Machine m;
    m.files.write("MENU.DAT", dos.drive.read("MENU.DAT"));
    m.files.write("SECOND.DAT", dos.drive.read("SECOND.DAT"));
    const char* rounds[] = {"key Enter\n", "key Right Enter\n", "key Right Right Enter Enter\n",
                            "key Left Left Enter Left Enter\n"};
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
// PC, and MENUSH.COM runs the menu it wrote.
TEST(DosBox, TheBuilderWritesTheSameMenuAndTheShellRunsIt) {
    REQUIRE_DOS();
    DosMachine dos;
    dos.drive.write("MENU.DAT", "PREVIOUS,,,\r\n");
    // T Enter n | A Enter B Enter Enter C Enter | Enter (page ends) | Enter (default submenu) y n
    const char* keys = "1454 1C0D 316E 1E61 1C0D 3062 1C0D 1C0D 2E63 1C0D 1C0D 1C0D 1579 316E";
    ASSERT_TRUE(dos.runBatch(std::string("@echo off\nKEYSTUFF ") + keys +
                             "\nKESTRIL\nSCRSAVE K.SCR\n"
                             "KEYSTUFF 011B\nMENUSH -R\n"))
        << dos.log;
    Machine m;
    m.files.write("MENU.DAT", "PREVIOUS,,,\r\n");
    m.run(kestrilMain, {"KESTRIL"},
          "type T\nkey Enter\ntype na\nkey Enter\ntype b\nkey Enter Enter\ntype c\n"
          "key Enter Enter Enter\ntype yn\n");
    ASSERT_TRUE(m.files.exists("MENU.DAT"));
    EXPECT_EQ(dos.drive.read("MENU.DAT"), m.files.read("MENU.DAT"));
    EXPECT_EQ(dos.drive.read("MENU.OLD"), "PREVIOUS,,,\r\n");
    EXPECT_EQ(savedScreenDump(dos.drive.read("K.SCR")), withoutBorder(virtualpc::screenDump(m.pc)));
    EXPECT_EQ(dos.drive.read("RUNIT.BAT"), "");   // the shell ran the new menu and Esc left it
}

// KESTRIL.COM -E on real DOS: the file's answers offered again, Del removes
// an item, and the menu written is the virtual PC's.
TEST(DosBox, TheBuilderChangesAnExistingMenu) {
    REQUIRE_DOS();
    const std::string menu =
        testing_support::crlfLines({"T,,,", "A,First,,ONE", "B,Second,,TWO", "EXIT,Leave Menu System,,DOS,"});
    DosMachine dos;
    dos.drive.write("MENU.DAT", menu);
    // Title, passwords (kept: no) | Del on A | B's four answers | end of the
    // page | own submenu (kept: no) | save: y | omit (kept: omitted)
    const char* keys = "1C0D 1C0D 5300 1C0D 1C0D 1C0D 1C0D 1C0D 1C0D 1579 1C0D";
    ASSERT_TRUE(dos.runBatch(std::string("@echo off\nKEYSTUFF ") + keys + "\nKESTRIL -E\n")) << dos.log;
    const std::string expected = testing_support::crlfLines({"T,,,", "B,Second,,TWO", "EXIT,Leave Menu System,,DOS,"});
    EXPECT_EQ(dos.drive.read("MENU.DAT"), expected);
    EXPECT_EQ(dos.drive.read("MENU.OLD"), menu);
    Machine m;
    m.files.write("MENU.DAT", menu);
    m.run(kestrilMain, {"KESTRIL", "-E"}, "key Enter Enter Del Enter Enter Enter Enter Enter Enter y Enter\n");
    EXPECT_EQ(m.files.read("MENU.DAT"), expected);
}

// A disk with no room on real DOS, which reports the writes as done: the
// builder says the menu was not saved and keeps it, the shell leaves nothing
// to run; both end with 1.
TEST(DosBox, ADiskWithNoRoomKeepsTheMenuAndRunsNothing) {
    REQUIRE_DOS();
    if (!DosMachine::fullDriveAvailable()) GTEST_SKIP() << "no mount namespace for a full disk";
    const std::string menu = testing_support::crlfLines({"T,,,", "A,First,,ONE", "EXIT,Leave Menu System,,DOS,"});
    DosMachine dos;
    dos.fullDrive = true;
    dos.drive.write("FULL/MENU.DAT", menu);
    // T Enter n | Enter (no items) | Enter (default submenu) | y n
    const std::string session = "C:\\KEYSTUFF 1454 1C0D 316E 1C0D 1C0D 1579 316E\n";
    ASSERT_TRUE(
        dos.runBatch("@echo off\nD:\n" + session +
                     "C:\\KESTRIL\nif errorlevel 1 echo one>C:\\K.ERR\n"
                     "C:\\SCRSAVE C:\\K.SCR\ncls\nC:\\KEYSTUFF 1C0D\nC:\\MENUSH\nif errorlevel 1 echo one>C:\\M.ERR\n"
                     "C:\\SCRSAVE C:\\M.SCR\nC:\n"))
        << dos.log;
    std::string builderScreen = savedScreenDump(dos.drive.read("K.SCR"));
    EXPECT_NE(builderScreen.find("Disk Full"), std::string::npos) << builderScreen;
    EXPECT_EQ(builderScreen.find("done!!!"), std::string::npos) << builderScreen;
    EXPECT_EQ(dos.drive.read("FULL/MENU.DAT"), menu);
    EXPECT_FALSE(dos.drive.exists("FULL/MENU.OLD"));
    EXPECT_TRUE(dos.drive.exists("K.ERR"));
    EXPECT_NE(savedScreenDump(dos.drive.read("M.SCR")).find("Could Not Write  runit.bat"), std::string::npos);
    EXPECT_TRUE(dos.drive.exists("M.ERR"));
    EXPECT_EQ(dos.drive.read("FULL/RUNIT.BAT"), "") << "nothing is left to run";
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
    dos.drive.write("E/NOTES.OLD", older);   // a backup with no menu file beside it
    dos.drive.write("F/MENU.OLD", older);
    // T Enter n | Enter (no items) | Enter (default submenu) | y n
    const std::string session = "C:\\KEYSTUFF 1454 1C0D 316E 1C0D 1C0D 1579 316E\n";
    ASSERT_TRUE(dos.runBatch(
        "@echo off\nCD \\A\n" + session +
        "C:\\KESTRIL\nCD \\B\ncls\nC:\\KESTRIL MENU.OLD\n"
        "C:\\SCRSAVE C:\\B.SCR\nCD \\\n" +
        session + "KESTRIL MY.DIR\\MENU.DAT\nCD \\C\n" + session +
        "C:\\KESTRIL KESTRIL.$$$\nCD \\D\ncls\nC:\\KESTRIL\nC:\\SCRSAVE C:\\D.SCR\nCD \\\ncls\n"
        "KESTRIL NODIR\\MENU.DAT\nSCRSAVE N.SCR\nCD \\E\n" +
        session +
        "C:\\KESTRIL NOTES.DAT\n"
        "CD \\F\ncls\nC:\\KESTRIL -E MENU.OLDER\nC:\\SCRSAVE C:\\F.SCR\nCD \\\ncls\nKESTRIL CON\nSCRSAVE DEV.SCR\n"))
        << dos.log;
    auto isNew = [&](const std::string& name) { return dos.drive.read(name).rfind("T,,,\r\n", 0) == 0; };
    EXPECT_TRUE(isNew("A/MENU.DAT"));
    EXPECT_EQ(dos.drive.read("A/MENU.OLD"), oldMenu);
    for (const char* other : {"A/KESTRIL.$$$", "A/KESTRIL.OL$", "A/KESTRIL.$00"})
        EXPECT_EQ(dos.drive.read(other), mine) << other;
    EXPECT_EQ(dos.drive.read("B/MENU.OLD"), oldMenu);
    EXPECT_NE(savedScreenDump(dos.drive.read("B.SCR")).find("Cannot Save MENU.OLD: It Would Be Its Own Backup"),
              std::string::npos);
    EXPECT_TRUE(isNew("MY.DIR/MENU.DAT"));
    EXPECT_EQ(dos.drive.read("MY.DIR/MENU.OLD"), oldMenu);
    EXPECT_EQ(dos.drive.read("MY.OLD"), mine);
    EXPECT_TRUE(isNew("C/KESTRIL.$$$"));
    EXPECT_EQ(dos.drive.read("C/KESTRIL.OLD"), oldMenu);
    EXPECT_EQ(dos.drive.read("D/MENU.DAT"), oldMenu);
    EXPECT_EQ(dos.drive.read("D/MENU.OLD/X"), mine);
    EXPECT_NE(
        savedScreenDump(dos.drive.read("D.SCR")).find("Cannot Save MENU.DAT: Its Backup Is A Directory: MENU.OLD"),
        std::string::npos);
    EXPECT_NE(savedScreenDump(dos.drive.read("N.SCR")).find("Cannot Save NODIR\\MENU.DAT: Path Not Found"),
              std::string::npos);
    EXPECT_TRUE(isNew("E/NOTES.DAT"));
    EXPECT_EQ(dos.drive.read("E/NOTES.OLD"), older) << "the backup of another menu is kept";
    EXPECT_EQ(dos.drive.read("F/MENU.OLD"), older);
    EXPECT_NE(savedScreenDump(dos.drive.read("F.SCR")).find("Cannot Save MENU.OLDER: It Would Be Its Own Backup"),
              std::string::npos);
    EXPECT_NE(savedScreenDump(dos.drive.read("DEV.SCR")).find("Cannot Save CON: It Is A DOS Device"),
              std::string::npos);
    // Nothing else was made anywhere.
    std::vector<std::string> builderFiles;
    for (auto& f : dos.drive.tree())
        if (f.first.find("KESTRIL.$") != std::string::npos && f.first != "A/KESTRIL.$$$" &&
            f.first != "A/KESTRIL.$00" && f.first != "C/KESTRIL.$$$")
            builderFiles.push_back(f.first);
    EXPECT_TRUE(builderFiles.empty()) << builderFiles[0];
}

// Unpacks MENUDIST.ZIP into C:\DIR, as a user installs it.
void installDistribution(DosMachine& dos, const std::string& dir) {
    std::string zip = testing_support::dosBuildDirectory() + "/MENUDIST.ZIP";
    std::string target = dos.drive.path() + "/" + dir;
    ASSERT_EQ(
        std::system(("mkdir -p '" + target + "' && cd '" + target + "' && cmake -E tar xf '" + zip + "'").c_str()), 0);
}

// The distribution zip: 8.3 names, CR LF texts that fit a screen page, and
// it runs as unpacked.
TEST(DosBox, TheDistributionUnpacksAndRuns) {
    REQUIRE_DOS();
    DosMachine dos;
    installDistribution(dos, "MENU");
    for (const char* name : {"MENUSH.COM", "KESTRIL.COM", "MENU.DAT", "MORE.DAT", "APPS.DAT", "MENU.BAT", "README.TXT",
                             "INSTALL.TXT", "USING.TXT", "BUILDER.TXT"})
        EXPECT_TRUE(dos.drive.exists(std::string("MENU/") + name)) << name;
    for (auto& f : dos.drive.tree()) {
        if (f.first.rfind("MENU/", 0) != 0) continue;
        std::string name = f.first.substr(5);
        size_t dot = name.find('.');
        EXPECT_TRUE(dot != std::string::npos && dot <= 8 && name.size() - dot - 1 <= 3)
            << name << " is not an 8.3 name";
        if (name.size() > 4 && (name.substr(name.size() - 4) == ".TXT" || name.substr(name.size() - 4) == ".DAT" ||
                                name.substr(name.size() - 4) == ".BAT")) {
            int lines = 0;
            size_t column = 0;
            for (size_t i = 0; i < f.second.size(); i++) {
                if (f.second[i] == '\n') {
                    ASSERT_TRUE(i > 0 && f.second[i - 1] == '\r') << name << ": a line without CR at byte " << i;
                    lines++;
                    column = 0;
                } else if (f.second[i] != '\r') {
                    EXPECT_LT(++column, 80u) << name << " line " << lines + 1 << " is wider than the screen";
                }
            }
            if (name.substr(name.size() - 4) == ".TXT") {
                EXPECT_LE(lines, 23) << name << " does not fit one screen";
            }
        }
    }
    // DIRECTORY (DIR /W, then pause: Space), then Esc. That the second
    // hand-off is the last one shows the menu came back after the first.
    ASSERT_TRUE(dos.runBatch("@echo off\nCD \\MENU\nC:\\KEYSTUFF 1C0D 3920 011B\nMENU\n")) << dos.log;
    EXPECT_EQ(dos.drive.read("MENU/RUNIT.BAT"), "");
}

// Walks a zip by its local headers only, as FreeDOS's installer does: each
// header must carry the CRC and the sizes (no data descriptor), the method
// must be store or deflate, the entries must follow each other up to the
// central directory, and each must agree with its central record. The
// names of the entries, or the first fault.
std::vector<std::string> walkLocalHeaders(const std::string& zip, std::string* fault) {
    auto u16At = [&](size_t at) {
        return (unsigned)(unsigned char)zip[at] | (unsigned)(unsigned char)zip[at + 1] << 8;
    };
    auto u32At = [&](size_t at) { return u16At(at) | (unsigned long)u16At(at + 2) << 16; };
    std::vector<std::string> names;
    std::vector<std::array<unsigned long, 3>> sums;
    size_t at = 0;
    while (at + 30 <= zip.size() && u32At(at) == 0x04034B50) {
        unsigned flags = u16At(at + 6), method = u16At(at + 8);
        unsigned long crc = u32At(at + 14), packed = u32At(at + 18), size = u32At(at + 22);
        unsigned nameLength = u16At(at + 26), extraLength = u16At(at + 28);
        std::string name = zip.substr(at + 30, nameLength);
        if (flags & 8)
            *fault = name + ": a data descriptor, no CRC or sizes in the local header";
        else if (method != 0 && method != 8)
            *fault = name + ": method " + std::to_string(method);
        if (!fault->empty()) return names;
        names.push_back(name);
        sums.push_back({crc, packed, size});
        at += 30 + nameLength + extraLength + packed;
    }
    if (at + 4 > zip.size() || u32At(at) != 0x02014B50) {
        *fault = "the local headers do not lead to the central directory";
        return names;
    }
    for (size_t i = 0; i < names.size(); i++, at += 46 + u16At(at + 28) + u16At(at + 30) + u16At(at + 32)) {
        if (u32At(at) != 0x02014B50 || zip.substr(at + 46, u16At(at + 28)) != names[i] ||
            u32At(at + 16) != sums[i][0] || u32At(at + 20) != sums[i][1] || u32At(at + 24) != sums[i][2]) {
            *fault = names[i] + ": the central record differs";
            return names;
        }
    }
    return names;
}

TEST(DosBox, BothZipsPassAWalkOfTheirLocalHeaders) {
    REQUIRE_DOS();
    for (const char* zip : {"MENUDIST.ZIP", "MENUSHEL.ZIP"}) {
        std::string fault;
        auto names =
            walkLocalHeaders(virtualpc::hostFileBytes(testing_support::dosBuildDirectory() + "/" + zip), &fault);
        EXPECT_EQ(fault, "") << zip;
        EXPECT_GE(names.size(), 10u) << zip;
    }
    // The walker itself: a zip written to a pipe has data descriptors.
    std::string streamed = testing_support::commandOutput("printf abc | zip -q - - | od -An -v -tx1");
    std::string bytes;
    std::istringstream hex(streamed);
    for (std::string h; hex >> h;) bytes += (char)std::stoi(h, nullptr, 16);
    std::string fault;
    walkLocalHeaders(bytes, &fault);
    EXPECT_NE(fault.find("data descriptor"), std::string::npos) << fault;
}

// The DOS text files of a checkout, as a user copies them to DOS: every line
// ends with CR LF (.gitattributes keeps them so).
TEST(DosFiles, TheCheckoutsDosTextsEndTheirLinesWithCrLf) {
    std::string source = MENU_SOURCE_DIR;
    for (const char* name : {"examples/MENU.BAT", "examples/MENU.DAT", "examples/MORE.DAT", "examples/APPS.DAT",
                             "dist/readme.txt", "dist/install.txt", "dist/using.txt", "dist/builder.txt"}) {
        std::string text = virtualpc::hostFileBytes(source + "/" + name);
        ASSERT_FALSE(text.empty()) << name;
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << name << ": a line without CR at byte " << at;
    }
}

// The FreeDOS package: an LSM, the programs, MENU.BAT and the sample menus in BIN, the texts in
// DOC\MENUSHEL, the sources in SOURCE\MENUSHEL; 8.3 names throughout.
TEST(DosBox, TheFreeDosPackageHasItsParts) {
    REQUIRE_DOS();
    testing_support::ScratchDirectory dir;
    std::string zip = testing_support::dosBuildDirectory() + "/MENUSHEL.ZIP";
    ASSERT_EQ(std::system(("cd '" + dir.path() + "' && cmake -E tar xf '" + zip + "'").c_str()), 0);
    auto files = dir.tree();
    for (const char* name : {"APPINFO/MENUSHEL.LSM", "BIN/MENUSH.COM", "BIN/KESTRIL.COM", "BIN/MENU.BAT",
                             "BIN/MENUSHEL.DAT", "BIN/MORE.DAT", "BIN/APPS.DAT", "DOC/MENUSHEL/README.TXT",
                             "DOC/MENUSHEL/INSTALL.TXT", "DOC/MENUSHEL/LICENSE.TXT", "SOURCE/MENUSHEL/SOURCES.ZIP"})
        EXPECT_TRUE(files.count(name)) << name;
    // The user's menu is never the package's: no MENU.DAT in it.
    EXPECT_FALSE(files.count("BIN/MENU.DAT"));
    for (auto& f : files) {
        std::string last = f.first.substr(f.first.rfind('/') + 1);
        size_t dot = last.find('.');
        bool fits = dot == std::string::npos ? last.size() <= 8 : dot <= 8 && last.size() - dot - 1 <= 3;
        EXPECT_TRUE(fits) << f.first << " is not an 8.3 name";
    }
    const std::string lsm = files["APPINFO/MENUSHEL.LSM"];
    for (const char* field :
         {"Begin3\r\n", "Title:", "Version:", "Entered-date:", "Description:", "Summary:", "Keywords:", "Author:",
          "Maintained-by:", "Primary-site:", "Original-site:", "Platforms:", "Copying-policy:", "End\r\n"})
        EXPECT_NE(lsm.find(field), std::string::npos) << field;
    EXPECT_NE(lsm.find("Copying-policy: MIT"), std::string::npos) << lsm;
    EXPECT_NE(files["DOC/MENUSHEL/LICENSE.TXT"].find("MIT License\r\n"), std::string::npos);
    std::string methods =
        testing_support::commandOutput("unzip -v '" + zip + "' | awk 'NR > 3 && $2 ~ /:/ { print $2 }' | sort -u");
    EXPECT_TRUE(methods == "Defl:N\n" || methods == "Defl:N\nStored\n" || methods == "Stored\nDefl:N\n") << methods;
}

// A DOS user's stories with the shipped MENU.BAT and MENUSH.COM installed in
// C:\MENU: what runs (a trace each probe item appends to) and which files
// are there afterwards.
TEST(DosBox, UserStoriesOfTheInstalledMenu) {
    REQUIRE_DOS();
    const std::string probes =
        "T,,,\r\nPROBE,,,ECHO RAN>> C:\\TRACE.TXT\r\nNEST,,,(NEST)MORE.DAT\r\nSTOP,,,(NEST)NOFILE.DAT\r\n";
    struct Story {
        const char* what;
        std::string batch;
        std::string trace;
        std::function<void(DosMachine&)> more;
    } stories[] = {
        {"MENU typed in the install directory runs the item and comes back",
         "CD \\MENU\nC:\\KEYSTUFF 1C0D 1C0D 011B\nMENU\n", "RAN\r\nRAN\r\n",
         [](DosMachine& d) { EXPECT_EQ(d.drive.read("MENU/RUNIT.BAT"), ""); }},   // Esc: nothing more to run
        {"from another directory through PATH, with a nested menu found beside the menu file",
         "SET PATH=C:\\MENU;Z:\\\nCD \\WORK\nC:\\KEYSTUFF 1C0D 0F09 1C0D 1C0D 011B\nMENU\n", "RAN\r\nMORE\r\n",
         [](DosMachine& d) { EXPECT_EQ(d.drive.read("WORK/RUNIT.BAT"), ""); }},
        {"MENU -B stays monochrome after two commands",
         "CD \\MENU\nC:\\KEYSTUFF 1C0D 1C0D 0F09 0F09 1C0D\nCALL MENU -B\nC:\\SCRSAVE C:\\B.SCR\n", "RAN\r\nRAN\r\n",
         [](DosMachine& d) {
             std::string screen = savedScreenDump(d.drive.read("B.SCR"));
             EXPECT_NE(screen.find("Could Not Open  NOFILE.DAT"), std::string::npos) << screen;
             std::string attributes = screen.substr(screen.find("attributes"));
             EXPECT_EQ(attributes.find("17"), std::string::npos) << "colours after two commands\n" << screen;
         }},
        {"MENU FILE keeps FILE after two commands",
         "SET PATH=C:\\MENU;Z:\\\nCD \\WORK\nC:\\KEYSTUFF 1C0D 1C0D 011B\nMENU OTHER.DAT\n", "OTHER\r\nOTHER\r\n",
         nullptr},
        {"a stale RUNIT.BAT never runs when the shell cannot start",
         "DEL C:\\MENU\\MENUSH.COM\nSET PATH=C:\\MENU;Z:\\\nCD \\WORK\nCALL MENU\n", "",
         [](DosMachine& d) { EXPECT_FALSE(d.drive.exists("WORK/RUNIT.BAT")); }},
        {"MENU.BAT typed in capitals is a new start with its own words, not a cycle's",
         "SET MENUARGS=OTHER.DAT\nCD \\MENU\nC:\\KEYSTUFF 1C0D 1C0D 011B\nCALL MENU.BAT\n", "RAN\r\nRAN\r\n", nullptr},
        {"MENU /? and KESTRIL /? print their usage and touch no file",
         // (DOSBox's CALL answers /? itself, so MENU.BAT gets -? and the shell /?.)
         "CD \\MENU\ncls\nCALL MENU -?\nC:\\SCRSAVE C:\\M.SCR\ncls\nMENUSH /?\nC:\\SCRSAVE C:\\S.SCR\ncls\n"
         "KESTRIL /?\nC:\\SCRSAVE C:\\K.SCR\n",
         "",
         [](DosMachine& d) {
             EXPECT_NE(savedScreenDump(d.drive.read("M.SCR")).find("MENU [options] [menu file]"), std::string::npos)
                 << savedScreenDump(d.drive.read("M.SCR"));
             EXPECT_NE(savedScreenDump(d.drive.read("S.SCR")).find("MENU [options] [menu file]"), std::string::npos);
             EXPECT_NE(savedScreenDump(d.drive.read("K.SCR")).find("KESTRIL [-B|-C] [-E] [menu file]"),
                       std::string::npos);
             EXPECT_FALSE(d.drive.exists("MENU/RUNIT.BAT"));
             EXPECT_FALSE(d.drive.exists("MENU/?"));
         }},
    };
    for (auto& story : stories) {
        DosMachine dos;
        installDistribution(dos, "MENU");
        dos.drive.write("MENU/MENU.DAT", probes);
        dos.drive.write("MENU/MORE.DAT", "M,,,\r\nPROBE2,,,ECHO MORE>> C:\\TRACE.TXT\r\n");
        dos.drive.write("MENU/OTHER.DAT", "OTHER,,,\r\nPROBE,,,ECHO OTHER>> C:\\TRACE.TXT\r\n");
        dos.drive.write("WORK/RUNIT.BAT", "@ECHO STALE>> C:\\TRACE.TXT\r\n");   // a previous session's
        auto before = dos.drive.tree();
        ASSERT_TRUE(dos.runBatch("@echo off\n" + story.batch)) << story.what << "\n" << dos.log;
        EXPECT_EQ(dos.drive.read("TRACE.TXT"), story.trace) << story.what;
        if (story.more) story.more(dos);
        // No file of the installation was changed.
        auto after = dos.drive.tree();
        for (auto& f : before)
            if (f.first.rfind("MENU/", 0) == 0 && f.first != "MENU/MENUSH.COM") {
                EXPECT_EQ(after[f.first], f.second) << story.what << ": " << f.first;
            }
    }
}

}   // namespace
