// The virtual PC shown on a Unix terminal and fed from its keys.
#pragma once
#include "pc/virtual/virtualPc.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace terminalpc {

// How a program runs on the terminal.
struct TerminalSession {
    // The terminal reports the mouse to the program while it runs; without,
    // no mouse sequence is sent at all.
    bool withMouse = true;
    // DOS names (any case) that mean other host files, as vpc's drive does
    // not (the programs otherwise open host paths from the current
    // directory), made where the function says when the program first
    // names them: nothing is made before the first screen.
    std::vector<std::pair<std::string, std::function<std::string()>>> filesMadeWhenNamed;
    // The name in the lines the machine prints; the program's file name when empty.
    std::string name;
    // The variables of the host's environment the program gets, where set.
    std::vector<std::string> environmentPassed;
    // Rows at the top the program never draws on while it runs: a terminal
    // that many rows short of 25 is enough, and shows the rest.
    int spareTopRows = 0;
    // A restricted session: what the program may reach. None by default.
    const virtualpc::HostRestrictions* restrictions = nullptr;
    // The directory of drive C:; the current directory when empty.
    std::string hostDirectory;
    // Without a key for this long the program is stopped (0: never).
    double idleLimitSeconds = 0;
    // The program takes a typed character beyond ASCII as text, its UTF-8
    // bytes (KESTRIL); for the menu, whose key codes above 7Fh are its
    // extended keys, such a character is no key.
    bool takesTypedText = false;
};

struct TerminalOutcome {
    bool ended = false;   // the program ended (not stopped by the terminal going away)
    int exitCode = -1;
    bool endedByBreak = false;
    bool leftWhileTooSmall = false;
    bool idleTooLong = false;    // stopped after idleLimitSeconds without a key
    bool terminalLost = false;   // the terminal hung up or went away
};

// Whether the locale the environment names is UTF-8 (C and C.UTF-8 known
// by their names, any other loaded).
bool localeIsUtf8();

// Runs a program on the terminal (standard input and output, or /dev/tty
// when either is not one); returns its exit code: 2 without a usable
// terminal, 1 when left with q while the window was too small, 130 after
// DOS acted on Ctrl+C. The terminal is put back as it was on every way out,
// and what the program left on its screen is printed to it.
int runOnTerminal(virtualpc::VirtualPc::ProgramEntry entry, const std::vector<std::string>& args,
                  const TerminalSession& session, TerminalOutcome* outcome = nullptr);

}   // namespace terminalpc
