// menu on a Unix terminal: the shell in the virtual PC, with the files of
// the current directory. The hand-off batch file lands there too.
#include "pc/terminal/terminalMachine.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    return terminalpc::runOnTerminal(menuMain, std::vector<std::string>(argv, argv + argc), true);
}
