// KESTRIL on a Unix terminal: the builder in the virtual PC, with host
// paths for its menu file (default MENU.DAT in the current directory).
#include "apps/linuxWords.h"
#include "builder/builder.h"
#include "pc/terminal/terminalMachine.h"

#include <cstdio>

static const char Usage[] =
    "usage: KESTRIL [-B|-C] [-E] [menu file]\n"
    "Builds a menu file for menu(1) one question at a time, on the terminal.\n"
    "  -B, -C   monochrome or colour screen\n"
    "  -E       change the menu file: every answer it holds is offered again\n"
    "The menu file is MENU.DAT in the current directory unless named (any path);\n"
    "the one it replaces is kept with the extension .OLD. Esc at any question\n"
    "leaves without saving.\n"
    "Exit: 0 saved or left by choice, 1 refused or not saved, 2 no terminal,\n"
    "130 Ctrl+C. Manual: man KESTRIL.\n";

int main(int argc, char** argv) {
    std::vector<std::string> args = {"KESTRIL"};
    for (int i = 1; i < argc; i++) {
        if (linuxapp::isHelpWord(argv[i])) {
            std::fputs(Usage, stdout);
            return 0;
        }
        args.push_back(linuxapp::asProgramWord(argv[i]));
    }
    terminalpc::TerminalSession session;
    session.withMouse = false;
    session.name = "KESTRIL";
    return terminalpc::runOnTerminal(kestrilMain, args, session);
}
