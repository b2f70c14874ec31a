// What the terminal of standard output can do, read from its terminfo entry
// without sending it anything. (term.h defines short macro names, so it is
// kept out of the other files.)
#include "pc/terminal/terminalMachine.h"

#include <curses.h>
#include <term.h>
#include <string>
#include <unistd.h>

namespace terminalpc {

bool terminalPlacesCursor() {
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
    char* move = tigetstr("cup");
    bool places = move != nullptr && move != (char*)-1;
    del_curterm(cur_term);
    return places;
}

std::string terminalResetStrings() {
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return "";
    std::string out;
    for (const char* capability : {"sgr0", "cnorm", "rmcup"}) {
        char* value = tigetstr(capability);
        if (value && value != (char*)-1) out += value;
    }
    del_curterm(cur_term);
    return out;
}

}  // namespace terminalpc
