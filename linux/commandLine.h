// menu's Linux command line: its own words, the shell's words as the
// program takes them (host paths with a drive letter), and the menu file
// they name.
#pragma once
#include "linux/hostPaths.h"

#include <string>
#include <vector>

namespace linuxhost {

// What menu does with its run.
enum class Mode { RunItems, Print, HandOffOnly };

struct MenuWords {
    Mode mode = Mode::RunItems;
    bool withMouse = true;
    std::vector<std::string> args;   // for the shell: its program name first
    int exitNow = -1;                // help or the version printed: the exit code
};

// menu's command line: the Linux words taken out, help and the version
// printed, the rest for the shell.
MenuWords readMenuWords(int argc, char** argv);

// The menu file the shell's words name, by the shell's rule (the last word
// that is not an option; CMENU's words before the command line's), as a
// host path; empty for the default.
std::string menuFileNamed(const std::vector<std::string>& args);

// A menu file that will not open is said as a Linux program says it, with
// where it was looked for, before the menu starts; false then.
bool menuFileOpens(const std::vector<std::string>& args);

}   // namespace linuxhost
