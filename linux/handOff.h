// The hand-off the shell writes (runit.bat), read back on the host: by the
// run loop that carries it out, and by the tests that check what a session
// left.
#pragma once
#include <string>

namespace handoff {

// One of the two forms the shell writes, and nothing else. An item that
// runs: where the menu was (Linux only), an optional change of directory
// and of drive, the command, an optional pause, the way back and MENU.BAT.
// An item that leaves the menu system: at most the change of directory and
// of drive.
struct HandOff {
    bool leaves = false;
    std::string directory;   // empty: the start directory
    std::string drive;       // a drive line before the command, if any
    std::string command;
    bool pause = false;
    std::string place;   // where the menu was: the shell's -G word without -G
};

// False when BYTES are not a hand-off the shell writes.
bool readHandOff(const std::string& bytes, HandOff* h);

}   // namespace handoff
