// KESTRIL on a Unix terminal: the builder in the virtual PC, with host
// paths for its menu file (default MENU.DAT in the current directory).
#include "builder/kestrilMain.h"
#include "linux/builderRun.h"
#include "linux/hostPaths.h"
#include "linux/restrictedSettings.h"
#include "pc/terminal/terminalMachine.h"

#include <cstdio>
#include <cstdlib>

static const char Usage[] =
    "usage: KESTRIL [-B|-C] [-E] [--version] [menu file]\n"
    "Builds a menu file for menu(1) one question at a time, on the terminal.\n"
    "  -B, -C   monochrome or colour screen\n"
    "  -E       change the menu file: every answer it holds is offered again\n"
    "The menu file is MENU.DAT in the current directory unless named (any path);\n"
    "the one it replaces is kept with the extension .OLD. Esc at any question\n"
    "asks \"Leave Without Saving? Y/N\".\n"
    "Exit: 0 saved or left by choice, 1 refused or not saved, 2 no terminal,\n"
    "130 Ctrl+C. Manual: man KESTRIL.\n";

int main(int argc, char** argv) {
    // A restricted session's user changes no menu, not even one of their own.
    if (std::getenv(restricted::RestrictedSessionMark)) {
        (void)std::fprintf(stderr, "KESTRIL: not offered in a restricted session\n");
        return 1;
    }
    std::vector<std::string> args = {"KESTRIL"};
    for (int i = 1; i < argc; i++) {
        if (linuxhost::isHelpWord(argv[i])) {
            (void)std::fputs(Usage, stdout);
            return 0;
        }
        if (std::string(argv[i]) == "--version") {
            linuxhost::printVersion("KESTRIL");
            return 0;
        }
        if (linuxhost::isLongOption(argv[i])) return linuxhost::refuseUnknownOption("KESTRIL", argv[i], Usage);
        args.push_back(argv[i]);   // a path from / is a file name here: only -B -C -E /E are options
    }
    if (linuxhost::lockMenuDirectory(linuxhost::builderFileNamed(args)) < 0) return 1;
    terminalpc::TerminalSession session;
    session.withMouse = false;
    session.name = "KESTRIL";
    session.spareTopRows = 1;   // the builder draws nothing on row 0
    session.takesTypedText = true;
    return terminalpc::runOnTerminal(kestrilMain, args, session);
}
