// KESTRIL on a Unix terminal: the builder in the virtual PC, writing its menu
// file into the current directory.
#include "builder/builder.h"
#include "pc/terminal/terminalMachine.h"

int main(int argc, char** argv) {
    return terminalpc::runOnTerminal(kestrilMain, std::vector<std::string>(argv, argv + argc), false);
}
