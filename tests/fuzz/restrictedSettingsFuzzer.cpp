// Fuzzes the restricted mode's system file reader, and the menus' password
// check against what it read. The input is the system file; its second half
// is also read as a menu file. A file is either read whole into settings
// that keep every rule (a menu from /, a PATH of directories from /, names
// and hashes of their forms, no value with a line end or blanks at its ends), or
// refused with its line, leaving the settings as they were.
#include "linux/restrictedSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool rule) {
    if (!rule) __builtin_trap();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// A value is the rest of its one line, its blanks at both ends taken off.
bool keepsNoBlankAtItsEnds(const std::string& value) {
    return value.empty() ||
           (value.find('\n') == std::string::npos && !isBlank(value.front()) && !isBlank(value.back()));
}

void checkSettings(const restricted::Settings& s) {
    check(!s.menu.empty() && s.menu[0] == '/' && keepsNoBlankAtItsEnds(s.menu));
    check(!s.path.empty() && s.path[0] == '/' && s.path.back() != ':' && s.path.find("::") == std::string::npos);
    for (size_t colon = s.path.find(':'); colon != std::string::npos; colon = s.path.find(':', colon + 1))
        check(s.path[colon + 1] == '/');
    for (const auto& e : s.environment) {
        check(!e.first.empty() && !(e.first[0] >= '0' && e.first[0] <= '9'));
        check(e.first.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") ==
              std::string::npos);
        check(keepsNoBlankAtItsEnds(e.second));
    }
    for (const auto& p : s.passwords) {
        check(!p.first.empty() && p.first.size() <= 31);
        check(p.second.compare(0, 3, "$y$") == 0 || p.second.compare(0, 3, "$6$") == 0);
        check(p.second.find_first_of(" \t:\r\n") == std::string::npos);
    }
    check(s.idleLogoutMinutes == 0 || (s.idleLogoutMinutes > 0 && s.idleLogoutMinutes <= 100000));
}

// "…: line N: …" with N a line of TEXT, or the missing menu line.
void checkRefusal(const std::string& why, const std::string& text) {
    std::string start = std::string(restricted::SystemFile) + ": ";
    check(why.compare(0, start.size(), start) == 0);
    std::string rest = why.substr(start.size());
    if (rest == "no menu = PATH") return;
    check(rest.compare(0, 5, "line ") == 0);
    long number = std::strtol(rest.c_str() + 5, nullptr, 10);
    long lines = 1;
    for (char c : text) lines += c == '\n';
    check(number >= 1 && number <= lines);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text((const char*)data, size);
    restricted::Settings s;
    s.menu = "/kept";
    std::string why;
    if (restricted::readSettings(text, &s, &why)) {
        checkSettings(s);
    } else {
        checkRefusal(why, text);
        check(s.menu == "/kept" && s.environment.empty() && s.passwords.empty());
        s.passwords = {{"ADMIN", "$y$x"}};
    }
    std::string menu = text.substr(size / 2);
    why.clear();
    int line = restricted::firstRefusedPassword(menu, s, &why);
    long lines = 1;
    for (char c : menu) lines += c == '\n';
    check(line >= 0 && line <= lines);
    check((line > 0) == !why.empty());
    return 0;
}
