// menu on a Unix terminal: the shell in the virtual PC, and what MENU.BAT
// and COMMAND.COM do on DOS (linux/runLoop.h); a restricted session where
// one is wanted.
#include "linux/commandLine.h"
#include "linux/passwordHashes.h"
#include "linux/restrictedSession.h"
#include "linux/runLoop.h"

#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--hash-password") == 0) return restricted::printPasswordHash();
    if (restricted::restrictedSessionWanted(argc, argv)) return restricted::runRestrictedSession(argc, argv);
    linuxhost::MenuWords words = linuxhost::readMenuWords(argc, argv);
    if (words.exitNow >= 0) return words.exitNow;
    terminalpc::TerminalSession session;
    session.withMouse = words.withMouse;
    session.name = "menu";
    session.environmentPassed = {"CMENU", "HOME"};   // HOME: a (NEST) path from ~
    session.spareTopRows = 1;                        // the shell draws nothing on row 0
    linuxhost::RunLoop run;
    if (words.mode == linuxhost::Mode::HandOffOnly) return run.handOffOnly(words, session);
    if (!linuxhost::menuFileOpens(words.args)) return words.mode == linuxhost::Mode::Print ? 2 : 1;
    run.start();
    int code = run.runMenuCycle(words, session);
    run.finish();
    return code;
}
