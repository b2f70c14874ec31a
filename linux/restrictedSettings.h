// The restricted mode's system file: what switches the mode on and what it
// allows, read into settings; and the menus' passwords held against them.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace restricted {

extern const char SystemFile[];   // /etc/menushell/restricted.conf

// Set in the environment of every item of a restricted session: a menu or
// KESTRIL started from one knows it runs inside such a session.
inline constexpr char RestrictedSessionMark[] = "MENU_RESTRICTED";

struct Settings {
    std::string menu;                     // the main menu, a path from /
    std::string path = "/usr/bin:/bin";   // the items' PATH
    std::vector<std::pair<std::string, std::string>> environment;
    double idleLogoutMinutes = 0;                                 // 0: never
    std::vector<std::pair<std::string, std::string>> passwords;   // NAME, HASH
    bool leave = false;                                           // Esc and EXIT may end the session
    bool plainPasswords = false;                                  // plain passwords allowed in the menus
    bool sandbox = true;                                          // items confined (Landlock)
    bool shell = false;                                           // items may need /bin/sh
    std::vector<std::string> allowExec, allowWrite;               // paths from /, files or directories
};

// The system file's text as settings; false with *why naming the line.
bool readSettings(const std::string& text, Settings* settings, std::string* why);

// A menu line's five fields (name, description, directory, command,
// password) as the shell reads them.
std::vector<std::string> menuLineFields(const std::string& line);

// A menu file's first line that holds a password the settings do not allow
// (a plain one without plain-passwords = allow, an @NAME the system file
// does not name), with *why; 0 when there is none.
int firstRefusedPassword(const std::string& menuBytes, const Settings& settings, std::string* why);

// A menu file's first line whose command needs a shell where the settings
// allow none, with *why; 0 when there is none.
int firstRefusedCommand(const std::string& menuBytes, const Settings& settings, std::string* why);

// Whether TEXT is 1 to MOST characters, each of ALLOWED.
bool allOf(const std::string& text, const char* allowed, size_t most);

}   // namespace restricted
