// menu as the whole interface of a login: the system file that switches the
// restricted mode on and says what it allows, the files it trusts, the
// items' environment built from nothing, passwords kept as hashes, and the
// audit record.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace restricted {

extern const char SystemFile[];   // /etc/menushell/restricted.conf

struct Settings {
    std::string menu;                     // the main menu, a path from /
    std::string path = "/usr/bin:/bin";   // the items' PATH
    std::vector<std::pair<std::string, std::string>> environment;
    double idleLogoutMinutes = 0;                                 // 0: never
    std::vector<std::pair<std::string, std::string>> passwords;   // NAME, HASH
    bool leave = false;                                           // Esc and EXIT may end the session
    bool plainPasswords = false;                                  // plain passwords allowed in the menus
};

// The system file's text as settings; false with *why naming the line.
bool readSettings(const std::string& text, Settings* settings, std::string* why);

// Opens PATH for reading only where every step of it may be trusted: a
// path from /, each directory and the file itself owned by root and not
// writable by group or others, no step a symbolic link (each checked on
// the descriptor it opened, so nothing can be swapped in between). The
// descriptor, or -1 with *why.
int openTrusted(const std::string& path, std::string* why);

// The whole of a trusted file; false with *why.
bool readTrusted(const std::string& path, std::string* bytes, std::string* why);

// A menu file's first line that holds a password the settings do not allow
// (a plain one without plain-passwords = allow, an @NAME the system file
// does not name), with *why; 0 when there is none.
int firstRefusedPassword(const std::string& menuBytes, const Settings& settings, std::string* why);

// The environment the items get, built from nothing: the account's HOME,
// USER and LOGNAME, TERM and the locale where they look safe, the settings'
// PATH and env lines, and what keeps pagers and editors from a shell.
std::vector<std::string> itemEnvironment(const Settings& settings, const std::vector<std::string>& found);

// Whether WORD is the one HASH was made of (yescrypt or sha512-crypt).
bool wordMatchesHash(const std::string& word, const std::string& hash);
// A yescrypt hash of WORD with a fresh salt; empty when none can be made.
std::string hashOf(const std::string& word);

// Ends every process the session's items left: the menu is their
// subreaper, so each orphaned descendant comes back to it as a child; each
// gets SIGHUP and SIGTERM, half a second, then SIGKILL until none is left.
// Only system calls: a signal handler may call it. Without the grace,
// SIGKILL at once (where the signals were sent before).
void endDescendants(bool withGrace = true);
// SIG to every child of the menu: an item and what its items left.
void signalDescendants(int sig);

// One line of the audit record (syslog, authpriv), control bytes escaped.
void audit(const std::string& event);
// TEXT with every control byte and backslash escaped, for the record.
std::string escaped(const std::string& text);

}   // namespace restricted
