// vpc as a command: its options, its script errors and its output.
#include <gtest/gtest.h>

#include "tests/support/machineHarness.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace {

struct Output {
    int status;
    // Holds stdout and stderr together, because the command ends in 2>&1; error messages and
    // screen dumps are searched in the same string.
    std::string out;
};

// Runs vpc through a shell with dir as its working directory and script piped to its stdin. The
// shell parses arguments, so quotes inside it group words; dir and script are already wrapped in
// single quotes and must contain none themselves.
Output vpc(const std::string& dir, const std::string& arguments, const std::string& script = "") {
    // printf '%b' expands backslash escapes, so a script may hold either \\n or a real newline.
    // vpc is last in the pipeline, so its exit status is the one the shell returns.
    std::string command = "cd '" + dir + "' && printf '%b' '" + script + "' | " + VPC_PATH + " " + arguments + " 2>&1";
    Output o{0, ""};
    FILE* p = popen(command.c_str(), "r");
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) o.out.append(buffer.data(), n);
    int status = pclose(p);
    // -1 lies outside the 0 to 255 exit range, so a shell killed by a signal can't pass for a real
    // exit code.
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

TEST(Vpc, RejectsBadOptionsAndScriptLinesWithExitTwo) {
    testing_support::ScratchDirectory dir;
    struct {
        const char* arguments;
        const char* script;
        const char* message;
    } cases[] = {
        {"--mode x menu", "", "bad --mode"},
        {"--clock 2026-13-01 menu", "", "bad --clock"},
        {"--dir nowhere menu", "", "bad --dir"},
        {"--dir 'C:\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA' menu", "",
         "longer than DOS allows"},
        {"--env NOEQUALS menu", "", "bad --env"},
        {"--bogus menu", "", "unknown option"},
        {"", "", "no program"},
        {"nosuch", "", "unknown program"},
        {"--script - menu", "key Flurb\\n", "script line 1"},
        {"--script - menu", "wait soon\\n", "script line 1"},
        {"--script - menu", "wait nan\\n", "script line 1"},
        {"--script - menu", "wait -1\\n", "script line 1"},
        {"--after nan menu", "", "bad --after"},
        {"--script - menu", "screen\\nnumlock maybe\\n", "script line 2"},
        {"--script - menu", "dance\\n", "unknown command"},
    };
    for (auto& c : cases) {
        Output o = vpc(dir.path(), c.arguments, c.script);
        EXPECT_EQ(o.status, 2) << c.arguments << " / " << c.script;
        EXPECT_NE(o.out.find(c.message), std::string::npos) << o.out;
    }
}

TEST(Vpc, PrintsScreensAndTheEnd) {
    testing_support::ScratchDirectory dir;
    dir.write("MENU.DAT", "HELLO,,,\r\nONE,First,,CMD\r\n");
    Output o = vpc(dir.path(), "--clock '2026-03-04 13:14:15' --dir 'C:\\MENUS' --script - menu",
                   "# a comment\\nscreen\\nkey Enter\\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.substr(0, 7), "screen\n");
    EXPECT_NE(o.out.find("Wed Mar-4-2026"), std::string::npos);
    EXPECT_NE(o.out.find("1:14:15pm"), std::string::npos);
    EXPECT_NE(o.out.find("\nattributes\n"), std::string::npos);
    EXPECT_NE(o.out.find("cursor 0 0 shown mode 3 border 1\nexit 0\n"), std::string::npos);
    // The comparison is exact, including the two spaces after CMD and the CRLF endings. CMD comes
    // from the chosen menu entry, the CD and drive lines from --dir.
    EXPECT_EQ(dir.read("runit.bat"), "CMD  \r\nCD C:\\MENUS\r\nC:\r\nMENU.BAT\r\n");
    // With no script, stdin is empty, and the dump must end in "running" rather than an exit code.
    Output running = vpc(dir.path(), "--mode 7 --after 2 --env CMENU=-S menu");
    EXPECT_NE(running.out.find("mode 7 border 0\nrunning\n"), std::string::npos);
    EXPECT_EQ(running.out.find("pm"), std::string::npos);
}

// The text rows show what a person sees: a longer description erased in the
// background colour leaves nothing behind a shorter one.
TEST(Vpc, TextRowsShowWhatAPersonSees) {
    testing_support::ScratchDirectory dir;
    dir.write("MENU.DAT", "T,,,\r\nA,The first and much longer description,,X\r\nB,Short,,Y\r\n");
    Output o = vpc(dir.path(), "--script - menu", "key Right\nscreen\n");
    std::istringstream rows(o.out);
    std::string row;
    // 22 reads: i = 0 takes "screen", and i = 21 leaves row 20 in row.
    for (int i = 0; i <= 21; i++) std::getline(rows, row);   // "screen" and rows 0 to 20
    EXPECT_EQ(row.find("first"), std::string::npos) << row;
    // Guards the check above, which an empty or wrong row would also pass.
    EXPECT_NE(row.find("Short"), std::string::npos) << row;
}

// Screens that could not be written (a full disk) are a failure, not a run
// that ended well with its output lost.
TEST(Vpc, ScreensThatCannotBeWrittenEndWithExitTwo) {
    testing_support::ScratchDirectory dir;
    dir.write("MENU.DAT", "T,,,\r\nA,,,X\r\n");
    EXPECT_EQ(vpc(dir.path(), "--script - menu", "screen\n").status, 0);
    EXPECT_EQ(vpc(dir.path(), "--script - menu >/dev/full", "screen\n").status, 2);
}

// The attribute of cell ROW, COLUMN in the screen numbered SCREEN (from 0)
// that vpc printed, or -1.
int attributeAt(const std::string& out, int screen, int row, int column) {
    std::istringstream lines(out);
    std::string line;
    for (int seen = -1; std::getline(lines, line);) {
        if (line != "attributes" || ++seen < screen) continue;
        for (int r = 0; r <= row; r++) std::getline(lines, line);
        return line.size() < (size_t)column * 2 + 2 ? -1 : std::stoi(line.substr((size_t)column * 2, 2), nullptr, 16);
    }
    return -1;
}

// A mouse line, like a key line, is acted on before the next line: a screen
// right after it shows the pointer the program put up for it, its cell's
// colours swapped.
TEST(Vpc, AMouseLineIsActedOnBeforeTheNextLine) {
    testing_support::ScratchDirectory dir;
    dir.write("MENU.DAT", "T,,,\r\nA,First,,X\r\nB,Second,,Y\r\n");
    for (const char* line : {"move 2 40", "click 2 40", "doubleclick 2 40", "wheel 2 40 down"}) {
        Output o = vpc(dir.path(), "--script - menu", std::string("screen\\n") + line + "\\nscreen\\n");
        int before = attributeAt(o.out, 0, 2, 40);
        ASSERT_GE(before, 0) << o.out;
        EXPECT_EQ(attributeAt(o.out, 1, 2, 40), (before & 0x77) ^ 0x77) << line;
    }
}

}   // namespace
