// What MENU.BAT and COMMAND.COM do on DOS, for menu on Linux: after a
// hand-off the item's command runs with /bin/sh in its directory, in a
// process group of its own that has the terminal, with its pause and how
// it ended, and the menu comes back where it was.
#pragma once
#include "linux/commandLine.h"
#include "linux/foundTerminal.h"
#include "linux/handOff.h"
#include "linux/scratchDirectory.h"
#include "pc/terminal/terminalMachine.h"

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace linuxhost {

// How an item is started: its program and words, run directly (no program:
// COMMAND with /bin/sh -c), and what its process does to itself first.
struct ItemLaunch {
    std::string program;
    std::vector<std::string> words;
    std::function<bool(std::string* why)> confine;   // in the item's process, before exec
};

// One run of menu on the terminal: the terminal as found, the scratch
// directory, and the item's process group while it runs. The signal
// handlers reach the one that installed them.
struct RunLoop {
    FoundTerminal terminal;
    ScratchDirectory scratch;
    // A restricted session: a hangup while the menu shows is met by the
    // terminal's end of input, what the items left is ended with the menu,
    // every item and ending is recorded, and the hand-off is the one file
    // the program may write.
    bool restricted = false;
    virtualpc::HostRestrictions* limits = nullptr;
    // Restricted: the launch of COMMAND, made before its process; false
    // with *why where it may not run (then said and recorded).
    std::function<bool(const std::string& command, ItemLaunch* launch, std::string* why)> prepareItem;
    volatile sig_atomic_t itemGroup = 0;
    volatile sig_atomic_t endingSignal = 0;
    volatile sig_atomic_t hungUp = 0;

    // The terminal noted, and the signals that end menu handled by this run.
    void start();
    // The menu again and again until it is left: what MENU.BAT does. In
    // print mode once, the choice on standard output.
    int runMenuCycle(const MenuWords& words, terminalpc::TerminalSession& session);
    // The DOS way: runit.bat in the current directory, and the end.
    int handOffOnly(const MenuWords& words, terminalpc::TerminalSession& session);
    // The scratch directory gone and the terminal as found.
    void finish();
};

// How an item ended, where it did not succeed: "[exit 3]", "[killed by
// signal 9]"; empty for a success.
std::string endingOf(int status);

// The item's directory as a shell reads it: ~ and ~/... from HOME (left as
// written without one, and then said not to be there).
std::string expandedDirectory(const std::string& directory, const char* home);

}   // namespace linuxhost
