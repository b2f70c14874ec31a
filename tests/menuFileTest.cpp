// The menu file loader and the menu table.
#include <gtest/gtest.h>

#include "shell/shell.h"
#include "tests/support/machineHarness.h"

using testing_support::Machine;

namespace {

// Feeds menu files, written as literal bytes, to loadMenuFile inside a virtual machine and
// compares the counts and item texts it leaves in the global menuTable. Tests of a single load go
// through load, which resets the globals, runs the loader and carries the results out in a Loaded
// as copied strings, because the texts in the table lie in storage that releaseMenu gives back.
// Tests that need two loads, a view change or the whole menuMain drive a Machine themselves and
// have to reset menuTable first. Call counts and injected faults on the machine check how the
// loader uses files and the heap.
struct Loaded {
    int lineCount, mainCount, subCount;
    std::vector<std::vector<std::string>> slots;
    // Stays -1 when the code returns without ending the program.
    int exitCode = -1;
};

// Loads a menu file in a fresh machine, as start-up does.
Loaded load(const std::string& bytes, Machine* machine = nullptr) {
    // A caller passes its own machine to set faults before the load or to read call counts after
    // it.
    Machine local;
    Machine& m = machine ? *machine : local;
    m.files.write("MENU.DAT", bytes);
    // The braces zero the three counts, so a run that ends inside loadMenuFile yields zeros and no
    // slots, not indeterminate values.
    Loaded out{};
    auto run = m.runCode([&] {
        // These globals outlast a machine; without the reset, one case would start with the table
        // and colours of the case before.
        menuTable = MenuTable{};
        menuTable.firstLoad = true;
        colours = ColourScheme{};
        loadMenuFile("MENU.DAT");
        out.lineCount = menuTable.lineCount;
        out.mainCount = menuTable.mainCount;
        out.subCount = menuTable.subCount;
        for (int i = 0; i < menuTable.lineCount; i++) {
            MenuEntry& e = menuTable.slots[i];
            out.slots.push_back({e.name, e.description, e.directory, e.command, e.password});
        }
        releaseMenu();
    });
    out.exitCode = run.ended ? run.exitCode : -1;
    return out;
}

// One item's five texts in the order load pushes them: name, description, directory, command,
// password. A missing field is an empty string, so an expected list still has five entries.
typedef std::vector<std::string> Fields;

// With a header in slot h, mainCount is h - 1 and subCount is lineCount - h - 1; without one they
// are lineCount - 1 and -1. Two headers in slots 2 and 4 of six lines give 3 and 1, from the later
// one. A header in slot 1 is taken as an item, but one in slot 0 counts and gives a mainCount of
// -1.
TEST(MenuFile, CountsAndHeaderRules) {
    struct {
        const char* what;
        // Text after \x1A starts a new literal because a hex escape swallows the hex digits that
        // follow: "\x1AB" would be one escape, not Ctrl+Z and a B.
        std::string bytes;
        int lines, main, sub;
    } cases[] = {
        {"empty file", "", 0, -1, -1},
        {"Ctrl+Z first",
         "\x1A"
         "T,,,\r\n",
         0, -1, -1},
        {"title only", "T,,,", 1, 0, -1},
        {"no header", "T\r\nA\r\nB\r\n", 3, 2, -1},
        {"header last", "T\r\nA\r\nS,SUBMENU\r\n", 3, 1, 0},
        {"header right after the title", "T\r\nS,SUBMENU\r\nA\r\n", 3, 2, -1},
        {"two headers: the later counts", "T\r\nA\r\nX,SUBMENU\r\nB\r\nY,SUBMENU\r\nC\r\n", 6, 3, 1},
        {"Submenu is no header", "T\r\nA\r\nS,Submenu\r\nB\r\n", 4, 3, -1},
        {"trailing blank is no header", "T\r\nA\r\nS,SUBMENU \r\nB\r\n", 4, 3, -1},
        {"title whose description is SUBMENU", "T,SUBMENU\r\nA\r\n", 2, -1, 1},
        {"Ctrl+Z at the start of a later line ends it",
         "T\r\nA\r\n\x1A"
         "B\r\nC\r\n",
         2, 1, -1},
        {"blank lines count", "T\n\n\r\nA\n", 4, 3, -1},
    };
    for (auto& c : cases) {
        Loaded l = load(c.bytes);
        EXPECT_EQ(l.lineCount, c.lines) << c.what;
        EXPECT_EQ(l.mainCount, c.main) << c.what;
        EXPECT_EQ(l.subCount, c.sub) << c.what;
    }
}

// Capitals go by the field's place in the slot, from the third on. A leading comma makes no empty
// name, so in ",Desc,C:\,CMD" each text moves one place forward, while adjacent commas further on
// do leave empty fields. Only a to z change: in "\x82z" the first byte stays and the z becomes Z.
TEST(MenuFile, FieldsAreSplitAndCapitalisedAfterTheDescription) {
    struct {
        const char* what;
        std::string line;
        Fields fields;
    } cases[] = {
        {"five fields",
         "Lotus,Spread sheet,c:\\lotus,123.exe,secret",
         {"Lotus", "Spread sheet", "C:\\LOTUS", "123.EXE", "SECRET"}},
        {"missing fields", "NOTES,Edit notes", {"NOTES", "Edit notes", "", "", ""}},
        {"leading comma", ",Desc,C:\\,CMD", {"Desc", "C:\\", "CMD", "", ""}},
        {"adjacent commas", "A,,,swap", {"A", "", "", "SWAP", ""}},
        {"sixth field ignored", "A,B,C,D,E,F", {"A", "B", "C", "D", "E"}},
        {"lower-case keywords", "N,d,,(nest)menu2.dat", {"N", "d", "", "(NEST)MENU2.DAT", ""}},
        {"bytes above 7F stay", "\x82t\xE9,d,\x82z", {"\x82t\xE9", "d", "\x82Z", "", ""}},
    };
    for (auto& c : cases) {
        Loaded l = load("TITLE,,,\r\n" + c.line + "\r\n");
        ASSERT_EQ(l.lineCount, 2) << c.what;
        EXPECT_EQ(l.slots[1], c.fields) << c.what;
    }
}

// Menu files as DOS editors write them: a Ctrl+Z ends the file wherever
// it stands (EDIT's and COPY CON's end of file), empty lines at the end are
// no items, and a lone CR ends a line as CR LF and LF do.
TEST(MenuFile, DosTextAsDosEditorsWriteIt) {
    // In the 119-letter case the CR is the 120th byte, the last that one piece of a line can hold,
    // so the LF is left over; it must not become an empty item before B.
    struct {
        const char* what;
        std::string bytes;
        std::vector<Fields> slots;
    } cases[] = {
        {"Ctrl+Z right after the last field",
         "T,,,\r\nEXIT,Leave,,DOS\x1A",
         {{"T", "", "", "", ""}, {"EXIT", "Leave", "", "DOS", ""}}},
        {"Ctrl+Z after a comma",
         "T,,,\r\nEXIT,Leave,,DOS,\x1A",
         {{"T", "", "", "", ""}, {"EXIT", "Leave", "", "DOS", ""}}},
        {"Ctrl+Z inside a line, lines after it",
         "T,,,\r\nA\x1A"
         "B,x\r\nC,,,\r\n",
         {{"T", "", "", "", ""}, {"A", "", "", "", ""}}},
        {"Ctrl+Z after the last line end", "T,,,\r\nA,,,X\r\n\x1A", {{"T", "", "", "", ""}, {"A", "", "", "X", ""}}},
        {"an empty line at the end, as EDIT leaves it",
         "T,,,\r\nA,,,X\r\n\r\n",
         {{"T", "", "", "", ""}, {"A", "", "", "X", ""}}},
        {"empty lines of every end, then Ctrl+Z",
         "T,,,\r\nA,,,X\r\n\n\r\r\n\x1A",
         {{"T", "", "", "", ""}, {"A", "", "", "X", ""}}},
        {"an empty line in the middle stays an item",
         "T,,,\r\n\r\nA,,,X\r\n\r\n",
         {{"T", "", "", "", ""}, {"", "", "", "", ""}, {"A", "", "", "X", ""}}},
        {"CR alone ends each line",
         "T,,,,PW\rA,Desc,c:\\,cmd\rEXIT,Leave,,DOS,\r",
         {{"T", "", "", "", "PW"}, {"A", "Desc", "C:\\", "CMD", ""}, {"EXIT", "Leave", "", "DOS", ""}}},
        {"CR alone, no end on the last line", "T,,,\rA,,,X", {{"T", "", "", "", ""}, {"A", "", "", "X", ""}}},
        {"CR alone and CR LF mixed",
         "T,,,\rA,,,X\r\nB,,,Y\nC,,,Z",
         {{"T", "", "", "", ""}, {"A", "", "", "X", ""}, {"B", "", "", "Y", ""}, {"C", "", "", "Z", ""}}},
        {"a line of 119 and CR LF: the CR at its last place",
         "T,,,\r\n" + std::string(119, 'n') + "\r\nB,,,Y\r\n",
         {{"T", "", "", "", ""}, {std::string(119, 'n'), "", "", "", ""}, {"B", "", "", "Y", ""}}},
    };
    for (auto& c : cases) {
        Loaded l = load(c.bytes);
        EXPECT_EQ(l.slots, c.slots) << c.what;
        EXPECT_EQ(l.lineCount, (int)c.slots.size()) << c.what;
        // No file here has a header, so each line after the title is a main item.
        EXPECT_EQ(l.mainCount, (int)c.slots.size() - 1) << c.what;
    }
    // Fifty lines and then only empty ones: those among the fifty go too;
    // with a line of text after them they are items.
    std::string fifty = "T,,,\r\n";
    // The title and I1 to I47 make 48 lines, leaving two free slots for the empty lines added
    // below.
    for (int i = 1; i < 48; i++) fifty += "I" + std::to_string(i) + "\r\n";
    EXPECT_EQ(load(fifty + "\r\n\r\n\r\n\r\n").lineCount, 48);
    EXPECT_EQ(load(fifty + "\r\n\r\n\r\nLATE\r\n").lineCount, 50);
}

TEST(MenuFile, ALongLineIsReadAs120BytesAndTheRest) {
    std::string first(100, 'n');
    first += ",";
    first += std::string(19, 'd');                                            // 120 bytes so far
    std::string line = first + "abc,rest of it,x,y" + std::string(12, 'z');   // 150 bytes
    ASSERT_EQ(line.size(), 150u);
    Loaded l = load("T,,,\r\n" + line + "\r\nNEXT,,,\r\n");
    ASSERT_EQ(l.lineCount, 4);
    EXPECT_EQ(l.slots[1][0], std::string(100, 'n'));
    EXPECT_EQ(l.slots[1][1], std::string(19, 'd'));
    // The remaining 30 bytes are split afresh as an item of their own: "abc" becomes a name
    // instead of continuing the description, and x and y land in the capitalised fields.
    EXPECT_EQ(l.slots[2], (Fields{"abc", "rest of it", "X", "YZZZZZZZZZZZZ", ""}));
    EXPECT_EQ(l.slots[3][0], "NEXT");
}

TEST(MenuFile, FiftyLinesAtMost) {
    std::string bytes = "T,,,\r\n";
    // The title takes slot 0, so item i would take slot i: I49 fills the last one, and the lines
    // from i = 50 on are dropped.
    for (int i = 1; i < 60; i++) bytes += (i == 55 ? "H,SUBMENU" : "I" + std::to_string(i)) + std::string("\r\n");
    Loaded l = load(bytes);
    EXPECT_EQ(l.lineCount, 50);
    EXPECT_EQ(l.subCount, -1);   // the header on line 56 is not seen
    EXPECT_EQ(l.slots[49][0], "I49");
}

TEST(MenuFile, ALineWithoutLineEndAtTheEnd) {
    Loaded l = load("T,,,\nLAST,x,,cmd");
    ASSERT_EQ(l.lineCount, 2);
    EXPECT_EQ(l.slots[1][3], "CMD");
}

TEST(MenuFile, EveryBlockIsReleasedOnTheNextLoadAndTheNameCopiedFirst) {
    Machine m;
    m.files.write("MENU.DAT", "T,,,\r\nA,,,(NEST)SECOND.DAT\r\n");
    m.files.write("SECOND.DAT", "SECOND,,,\r\nB\r\nC\r\n");
    std::string title;
    long released = 0;
    m.runCode([&] {
        menuTable = MenuTable{};
        menuTable.firstLoad = true;
        loadMenuFile("MENU.DAT");
        // Skips the six characters of "(NEST)", leaving SECOND.DAT.
        loadMenuFile(menuTable.slots[1].command + 6);   // the name lies in the storage released
        title = menuTable.slots[0].name;
        // Read right after the second load, so it counts what that load gave back: one block for
        // each of the first file's two lines. The five allocations are those two plus three for
        // SECOND.DAT.
        released = m.pc.callCount(virtualpc::Call::HeapRelease);
    });
    EXPECT_EQ(title, "SECOND");
    EXPECT_EQ(released, 2);
    EXPECT_EQ(m.pc.callCount(virtualpc::Call::HeapAllocate), 5);
}

TEST(MenuFile, OneReadAndAtMostOneSeekPerLine) {
    Machine m;
    load("T,,,\r\nA,,,\r\nB,,,\r\n", &m);
    // The read that finds the end is followed by no seek, hence one seek fewer than reads.
    EXPECT_EQ(m.pc.callCount(virtualpc::Call::Read), 4);   // three lines and the end
    EXPECT_EQ(m.pc.callCount(virtualpc::Call::Seek), 3);
}

TEST(MenuFile, StorageThatRunsOutIsAMemoryError) {
    Machine m;
    // The first allocation succeeds, so the failure comes with the file open and a load under way;
    // the single Close below shows that the error path still closes it.
    m.pc.faults.failAllocationNumber = 2;
    m.files.write("MENU.DAT", "T,,,\r\nA,,,\r\n");
    auto run = m.run(menuMain, {"MENU"}, "");
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(testing_support::trimRight(testing_support::row(m.pc, 0)), "Memory Error");
    EXPECT_EQ(m.pc.callCount(virtualpc::Call::Close), 1);
}

TEST(MenuFile, AReadErrorEndsTheFileThere) {
    Machine m;
    // Operation 6 is the read for the third line. The failure counts as the end of the file, so T
    // and A stay loaded and no error ends the run.
    m.pc.faults.failFileOperationNumber = 6;   // open, read, seek, read, seek, read
    Loaded l = load("T,,,\r\nA,,,\r\nB,,,\r\n", &m);
    EXPECT_EQ(l.lineCount, 2);
}

TEST(MenuTable, ToggleViewSwitchesAndComesBack) {
    Machine m;
    m.files.write("MENU.DAT", "T,,,\r\nA\r\nB\r\nS,SUBMENU\r\nC\r\n");
    std::vector<int> seen;
    m.runCode([&] {
        menuTable = MenuTable{};
        menuTable.firstLoad = true;
        loadMenuFile("MENU.DAT");
        // Loading alone selects the main view. viewBase is the slot of the view's title line, with
        // its viewCount items right behind it: slot 0 with A and B, then after a toggle slot 3,
        // the header S, with C.
        seen = {menuView.viewBase, menuView.viewCount};
        toggleView();
        seen.push_back(menuView.viewBase);
        seen.push_back(menuView.viewCount);
        toggleView();
        seen.push_back(menuView.viewBase);
        seen.push_back(menuView.viewCount);
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 3, 1, 0, 2}));
}

}   // namespace
