// The hand-off read back on the host: both forms the shell writes, and
// nothing else.
#include <gtest/gtest.h>

#include "linux/handOff.h"

namespace {

// A trailing blank tells a command from a change of directory. "CD /tmp " in the third row is read
// as the command "CD /tmp" and leaves the directory empty, while "CD /srv" without one fills the
// directory. The blanks at a command's end are taken off, but those inside it stay, as in "ls
// -l". Empty bytes count as a hand-off that leaves with nothing to do, so a reader of the result
// must look at leaves before expecting a command.
TEST(HandOff, BothFormsAreReadAndNothingElse) {
    struct {
        const char* bytes;
        bool read, leaves;
        const char *directory, *drive, *command;
        bool pause;
        const char* place;
    } cases[] = {
        {"CD C:\\APP\r\nC:\r\nRUN.EXE  \r\npause\r\nCD C:\\\r\nC:\r\nMENU.BAT\r\n", true, false, "C:\\APP",
         "C:", "RUN.EXE", true, ""},
        {"REM PLACE m3,/m/MENU.DAT\r\nCD /tmp\r\nls  -l  \r\nCD /home\r\nMENU.BAT\r\n", true, false, "/tmp", "",
         "ls  -l", false, "m3,/m/MENU.DAT"},
        {"CD /tmp \r\nCD /home\r\nMENU.BAT\r\n", true, false, "", "", "CD /tmp", false, ""},   // a command like CD
        {"", true, true, "", "", "", false, ""},
        {"CD C:\\GAMES\r\nD:\r\n", true, true, "C:\\GAMES", "D:", "", false, ""},
        {"CD /srv\r\n", true, true, "/srv", "", "", false, ""},
        {"echo hi\r\n", false, true, "", "", "", false, ""},
        {"RUN  \r\nMENU.BAT\r\n", false, false, "", "", "", false, ""},                   // no way back
        {"A\r\nRUN  \r\nMENU.BAT\r\n", false, false, "", "", "", false, ""},              // nor with a line more
        {"CD /\r\nMENU.BAT\r\n", false, false, "", "", "", false, ""},                    // no command
        {"X\r\nRUN  \r\nCD /\r\nMENU.BAT\r\n", false, false, "", "", "RUN", false, ""},   // a line too many
        {"CD /tmp\r\nD:\r\nE:\r\n", false, true, "/tmp", "D:", "", false, ""},
    };
    for (const auto& c : cases) {
        handoff::HandOff h;
        EXPECT_EQ(handoff::readHandOff(c.bytes, &h), c.read) << c.bytes;
        // A refused row is judged by the return value alone. The fields it lists, such as RUN or
        // /tmp, are not compared.
        if (!c.read) continue;
        EXPECT_EQ(h.leaves, c.leaves) << c.bytes;
        EXPECT_EQ(h.directory, c.directory) << c.bytes;
        EXPECT_EQ(h.drive, c.drive) << c.bytes;
        EXPECT_EQ(h.command, c.command) << c.bytes;
        EXPECT_EQ(h.pause, c.pause) << c.bytes;
        EXPECT_EQ(h.place, c.place) << c.bytes;
    }
}

}   // namespace
