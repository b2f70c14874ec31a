// The virtual PC shown on a Unix terminal and fed from its keys.
#pragma once
#include "pc/virtual/virtualPc.h"

#include <string>
#include <vector>

namespace terminalpc {

// Runs a program on the terminal of standard input and output; returns its
// exit code. The terminal is put back as it was on every way out.
// withMouse: the terminal reports the mouse to the program while it runs.
int runOnTerminal(virtualpc::VirtualPc::ProgramEntry entry, const std::vector<std::string>& args, bool withMouse);

}  // namespace terminalpc
