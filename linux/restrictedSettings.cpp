/*
 * Turns KEY = VALUE text into a Settings value, then checks the bytes of a menu file against such
 * a value. readSettings cuts the text into lines and passes each pair to readSetting, which tests
 * the value's form before it stores it. firstRefusedCommand and firstRefusedPassword both walk the
 * menu line by line and take their field from menuLineFields, so the two split a line alike.
 * Problems come back as text in *why, with line numbers counted from 1; nothing here opens a file
 * or prints.
 */
#include "linux/restrictedSettings.h"
#include "linux/commandWords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace restricted {

// The extern declaration in the header gives this const array external linkage; without it, the
// name would be local to this source.
const char SystemFile[] = "/etc/menushell/restricted.conf";

bool allOf(const std::string& text, const char* allowed, size_t most) {
    if (text.empty() || text.size() > most) return false;
    // strchr also finds the NUL that ends ALLOWED, so a NUL inside the text would pass without the
    // test for 0.
    for (char c : text)
        if (!std::strchr(allowed, c) || c == 0) return false;
    return true;
}

namespace {

// CR counts as blank here, so a file with CRLF line ends reads the same as one with LF.
std::string trimmed(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

const char NameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";

bool isVariableName(const std::string& name) {
    // allOf comes first because it refuses the empty name, which leaves name[0] a real character.
    return allOf(name, NameLetters, 64) && !(name[0] >= '0' && name[0] <= '9');
}

bool isPasswordName(const std::string& name) {
    return allOf(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-", 31);
}

// A hash as crypt makes them: its method, then only the letters of crypt's
// alphabet, the $ between its fields and sha512-crypt's rounds=N.
bool isKeptHash(const std::string& hash) {
    return (hash.compare(0, 3, "$y$") == 0 || hash.compare(0, 3, "$6$") == 0) &&
           allOf(hash, "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz$=", 512);
}

// An empty step is refused wherever it stands, as in "/usr/bin::/bin" or after a last colon: in a
// PATH it would mean the current directory.
bool isPathList(const std::string& value) {
    size_t start = 0;
    for (;;) {
        size_t end = value.find(':', start);
        std::string dir = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (dir.empty() || dir[0] != '/') return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// One "KEY = VALUE" line (KEY may be two words: env NAME, password NAME).
bool readSetting(const std::string& key, const std::string& value, Settings* s, std::string* why) {
    // "env LANG" gives the word env and the name LANG; "menu" has no blank, so the whole key is
    // the word and the name stays empty.
    size_t space = key.find_first_of(" \t");
    std::string word = key.substr(0, space);
    std::string name = space == std::string::npos ? "" : trimmed(key.substr(space));
    // These two add to a list, so a repeated name keeps both entries; menu, path and the other
    // single values are overwritten by a later line.
    if (word == "env" || word == "password") {
        if (word == "env" && !isVariableName(name)) return *why = "env needs a variable's name", false;
        if (word == "password" && !isPasswordName(name))
            return *why = "a password's name is letters, digits, _ and - (at most 31)", false;
        if (word == "password" && !isKeptHash(value))
            return *why = "a password is a yescrypt ($y$) or sha512-crypt ($6$) hash; menu --hash-password makes one",
                   false;
        (word == "env" ? s->environment : s->passwords).push_back({name, value});
        return true;
    }
    // From here on a second word is an error, so "menu x = /a" is not taken for menu.
    if (!name.empty()) return *why = "unknown setting \"" + key + "\"", false;
    if (word == "menu") {
        if (value.empty() || value[0] != '/') return *why = "menu is a path from /", false;
        s->menu = value;
    } else if (word == "path") {
        if (!isPathList(value)) return *why = "path is directories from /, separated by colons", false;
        s->path = value;
    } else if (word == "idle-logout") {
        char* end = nullptr;
        double minutes = std::strtod(value.c_str(), &end);
        // *end catches text after the number ("10 min" stops at the blank), and isfinite catches
        // the "inf" and "nan" that strtod accepts. 100000 itself is still allowed.
        if (value.empty() || *end || !std::isfinite(minutes) || minutes <= 0 || minutes > 100000)
            return *why = "idle-logout is a number of minutes above 0", false;
        s->idleLogoutMinutes = minutes;
    } else if (word == "leave") {
        if (value != "yes" && value != "no") return *why = "leave is yes or no", false;
        s->leave = value == "yes";
    } else if (word == "sandbox") {
        if (value != "on" && value != "off") return *why = "sandbox is on or off", false;
        s->sandbox = value == "on";
    } else if (word == "shell") {
        if (value != "allow" && value != "refuse") return *why = "shell is allow or refuse", false;
        s->shell = value == "allow";
    } else if (word == "allow-exec" || word == "allow-write") {
        // Paths are appended, so several lines of the same key add up. There is no quoting: a path
        // with a blank in it would be read as two.
        std::vector<std::string>& list = word == "allow-exec" ? s->allowExec : s->allowWrite;
        size_t start = value.find_first_not_of(" \t");
        if (start == std::string::npos) return *why = word + " is paths from /, separated by blanks", false;
        while (start != std::string::npos) {
            size_t end = value.find_first_of(" \t", start);
            std::string path = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (path[0] != '/') return *why = word + " is paths from /, separated by blanks", false;
            list.push_back(path);
            // With "/a  /b" the first path ends at 2 and the next starts at 4; the second finds no
            // blank after it, so start becomes npos and the loop ends.
            start = end == std::string::npos ? end : value.find_first_not_of(" \t", end);
        }
    } else if (word == "plain-passwords") {
        if (value != "allow" && value != "refuse") return *why = "plain-passwords is allow or refuse", false;
        s->plainPasswords = value == "allow";
    } else {
        return *why = "unknown setting \"" + word + "\"", false;
    }
    return true;
}

}   // namespace

bool readSettings(const std::string& text, Settings* settings, std::string* why) {
    // Filled apart and copied out only at the end, so a bad line leaves the caller's settings as
    // they were.
    Settings s;
    size_t start = 0;
    for (int number = 1; start < text.size(); number++) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = trimmed(text.substr(start, end - start));
        // Moved on before the continue below; otherwise a blank or # line would be read forever.
        // Such lines still count in number.
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        // The first = divides the line, so a value may hold more of them: a hash with rounds=5000
        // stays whole.
        size_t equals = line.find('=');
        std::string reason;
        if (equals == std::string::npos)
            reason = "not KEY = VALUE";
        else
            readSetting(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)), &s, &reason);
        // The reason decides, not readSetting's result, so every refusal there has to set a text.
        if (!reason.empty()) {
            *why = std::string(SystemFile) + ": line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    if (s.menu.empty()) {
        *why = std::string(SystemFile) + ": no menu = PATH";
        return false;
    }
    *settings = s;
    return true;
}

// The result has five fields however short the line is, which lets callers index 3 and 4
// unchecked. The line A,B,/d,echo "x,y",pw gives the command echo "x,y" with its quotes kept, and
// the password pw.
std::vector<std::string> menuLineFields(const std::string& line) {
    // As the shell reads a line: it ends at a NUL, its CRs and LFs at the
    // end go; each field starts after one comma, if there is one, and ends
    // at the next; the command (the fourth) as sh reads it, up to the first
    // comma neither quoted nor after a backslash (a quote left open takes
    // the rest of the line).
    std::string text = line.substr(0, line.find('\0'));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    std::vector<std::string> fields;
    size_t at = 0;
    for (int field = 0; field < 5; field++) {
        if (at < text.size() && text[at] == ',') at++;
        size_t end = at;
        char quote = 0;
        for (; end < text.size(); end++) {
            char c = text[end];
            // Between single quotes sh takes a backslash literally, so there it does not shield
            // the next character.
            if (field == 3 && c == '\\' && quote != '\'') {
                // A backslash at the very end must not move end past the text: at would then
                // exceed its size and the next substr would throw.
                if (end + 1 < text.size()) end++;
            } else if (field == 3 && quote) {
                if (c == quote) quote = 0;
            } else if (field == 3 && (c == '\'' || c == '"')) {
                quote = c;
            } else if (c == ',') {
                break;
            }
        }
        fields.push_back(text.substr(at, end - at));
        at = end;
    }
    return fields;
}

int firstRefusedCommand(const std::string& menuBytes, const Settings& settings, std::string* why) {
    if (settings.shell) return 0;
    size_t start = 0;
    for (int number = 1; start < menuBytes.size(); number++) {
        size_t end = menuBytes.find('\n', start);
        if (end == std::string::npos) end = menuBytes.size();
        std::string command = menuLineFields(menuBytes.substr(start, end - start))[3];
        start = end + 1;
        // As the shell takes the field: a nested menu, the pause mark at its
        // end, DOS (which leaves).
        size_t first = command.find_first_not_of(" \t");
        // Empty commands and nested menus pass without a look at their words.
        if (first == std::string::npos || command.compare(first, 6, "(NEST)") == 0) continue;
        // Trailing blanks go first so that the mark is really last: "ls (P) " becomes "ls (P)",
        // then "ls ". If only such characters were there, npos + 1 is 0 and the command is
        // emptied.
        command.erase(command.find_last_not_of(" \t\r\n\v\f") + 1);
        if (command.size() >= 3 && command.compare(command.size() - 3, 3, "(P)") == 0)
            command.resize(command.size() - 3);
        std::vector<std::string> words;
        std::string reason;
        // Tested again because a command of just "(P)" is empty by now.
        if (command.find_first_not_of(" \t") == std::string::npos) continue;
        // Only success or the reason matters here; the words are dropped.
        if (commandWords(command, &words, &reason)) continue;
        *why = "the command \"" + command.substr(first) + "\" " + reason + " (or shell = allow in " + SystemFile + ")";
        return number;
    }
    return 0;
}

int firstRefusedPassword(const std::string& menuBytes, const Settings& settings, std::string* why) {
    size_t start = 0;
    for (int number = 1; start < menuBytes.size(); number++) {
        size_t end = menuBytes.find('\n', start);
        if (end == std::string::npos) end = menuBytes.size();
        std::string line = menuBytes.substr(start, end - start);
        start = end + 1;
        std::string password = menuLineFields(line)[4];
        if (password.empty()) continue;
        // An @NAME is looked up even where plain passwords are allowed, so an unknown name is
        // refused either way. The comparison is exact: "@admin" needs the entry admin, and a blank
        // after it would make it another name.
        if (password[0] == '@') {
            bool named = false;
            for (auto& p : settings.passwords) named = named || p.first == password.substr(1);
            if (named) continue;
            *why = "the password " + password + " is not in " + SystemFile;
        } else if (settings.plainPasswords) {
            continue;
        } else {
            *why = "a plain password (give @NAME and a hash in " + std::string(SystemFile) +
                   ", or plain-passwords = allow)";
        }
        return number;
    }
    return 0;
}

}   // namespace restricted
