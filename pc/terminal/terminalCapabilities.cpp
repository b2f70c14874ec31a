// What a terminal can do, read from its terminfo entry without sending it
// anything. (term.h defines short macro names, so it is kept out of the
// other files.)
#include "pc/terminal/terminalMachine.h"
#include "pc/terminal/terminalWriter.h"

#include <term.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace terminalpc {

namespace {

std::string stringOf(const char* name) {
    char* value = tigetstr(name);
    if (!value || value == (char*)-1) return "";
    // Padding ($<5> and the like) means nothing to today's terminals.
    std::string out;
    for (const char* p = value; *p; p++) {
        if (p[0] == '$' && p[1] == '<') {
            while (*p && *p != '>') p++;
            if (!*p) break;
            continue;
        }
        out += *p;
    }
    return out;
}

}   // namespace

bool loadTerminalCapabilities(const char* term, TerminalCapabilities& out) {
    // Read once for each kind of terminal: the Linux run loop asks for them
    // too, and so does every menu after an item.
    static std::string loadedFor;
    static TerminalCapabilities loaded;
    static bool haveLoaded = false;
    const char* name = term ? term : std::getenv("TERM");
    std::string kind = name ? name : "";
    if (haveLoaded && kind == loadedFor) {
        out = loaded;
        return !out.cup.empty();
    }
    int error = 0;
    if (setupterm(term, STDOUT_FILENO, &error) != 0) return false;
    out = TerminalCapabilities{};
    struct {
        std::string* field;
        const char* name;
    } strings[] = {
        {&out.cup, "cup"},     {&out.cuf, "cuf"},     {&out.cub, "cub"},     {&out.cuu, "cuu"},
        {&out.cud, "cud"},     {&out.cuf1, "cuf1"},   {&out.cub1, "cub1"},   {&out.cud1, "cud1"},
        {&out.cr, "cr"},       {&out.hpa, "hpa"},     {&out.vpa, "vpa"},     {&out.el, "el"},
        {&out.clear, "clear"}, {&out.sgr0, "sgr0"},   {&out.bold, "bold"},   {&out.blink, "blink"},
        {&out.rev, "rev"},     {&out.smul, "smul"},   {&out.setaf, "setaf"}, {&out.setab, "setab"},
        {&out.rep, "rep"},     {&out.civis, "civis"}, {&out.cnorm, "cnorm"}, {&out.smcup, "smcup"},
        {&out.rmcup, "rmcup"}, {&out.smacs, "smacs"}, {&out.rmacs, "rmacs"}, {&out.acsc, "acsc"},
        {&out.enacs, "enacs"},
    };
    for (auto& s : strings) *s.field = stringOf(s.name);
    out.bce = tigetflag("bce") > 0;
    int colors = tigetnum("colors");
    out.colors = colors > 0 && !out.setaf.empty() && !out.setab.empty() ? colors : 0;
    // The strings are copied; the entry itself is not needed any more.
    del_curterm(cur_term);
    loadedFor = kind;
    loaded = out;
    haveLoaded = true;
    return !out.cup.empty();
}

std::string withParameters(const std::string& capability, int a, int b) {
    if (capability.empty()) return "";
    char* result = tiparm(capability.c_str(), a, b);
    return result ? std::string(result) : std::string();
}

}   // namespace terminalpc
