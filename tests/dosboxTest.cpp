// The DOS programs in DOSBox, against the same programs in the virtual PC.
#include <gtest/gtest.h>

#include "shell/shell.h"
#include "tests/support/dosboxRunner.h"

#include <cstdlib>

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

}  // namespace
