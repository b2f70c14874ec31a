// The virtual PC shown on a Unix terminal and fed from its keys.
#pragma once
#include "pc/virtual/virtualPc.h"

#include <string>
#include <vector>

namespace terminalpc {

// Runs a program on the terminal of standard input and output; returns its
// exit code. The terminal is put back as it was on every way out.
// Whether the terminal of standard output can place the cursor (terminfo's cup).
bool terminalPlacesCursor();
// What terminfo says puts the terminal back: attributes off (sgr0), the
// cursor shown (cnorm), the normal screen (rmcup), one after the other.
std::string terminalResetStrings();

// withMouse: the terminal reports the mouse to the program while it runs.
int runOnTerminal(virtualpc::VirtualPc::ProgramEntry entry, const std::vector<std::string>& args, bool withMouse);

}  // namespace terminalpc
