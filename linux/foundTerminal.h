// The terminal as menu found it when it started: every item gets these
// modes, every pause reads with them, and the user's shell gets them back
// at the end, whatever an item left. The character set and the cursor are
// put back too.
#pragma once
#include <string>
#include <sys/types.h>
#include <termios.h>

namespace linuxhost {

class FoundTerminal {
public:
    // Opens /dev/tty and notes its modes and the terminal's clear sequence.
    void note();
    bool valid() const { return valid_; }
    int fd() const { return fd_; }
    // The modes as found, G0 as ASCII, shifted in, the cursor shown.
    void restore() const;
    // The same after a signal: the modes at once and the bytes given up
    // after half a second, so that a terminal nobody reads cannot hold
    // menu from ending.
    void restoreAtOnce() const;
    // An item's output starts on a clean screen, also where the terminal
    // has no alternate screen (GNU screen's default, the Linux console),
    // which would leave the menu under it.
    void clear() const;
    // Keys typed while an item ran are not the menu's: dropped.
    void dropTypedAhead() const;
    // GROUP gets the terminal: an item's process group, or the menu's own.
    void giveTo(pid_t group) const;

private:
    int fd_ = -1;
    termios modes_{};
    bool valid_ = false;
    std::string clearSequence_;
};

}   // namespace linuxhost
