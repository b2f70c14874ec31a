/*
 * Turns the system file's text into Settings, checks files and menu passwords against fixed rules,
 * and controls the environment and the processes of the items. openTrusted gives readTrusted its
 * descriptor; readSettings fills a whole Settings or leaves the caller's alone, and
 * firstRefusedPassword and itemEnvironment work from that result. The checks report through *why
 * and print nothing. The process half keeps no list of children: signalChildren finds them afresh
 * in /proc, and signalDescendants and endDescendants build on it. audit is the one function that
 * keeps state between calls.
 */
#include "apps/restrictedMode.h"
#include "apps/linuxWords.h"

#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <crypt.h>
#include <fcntl.h>
#include <ctime>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

namespace restricted {

const char SystemFile[] = "/etc/menushell/restricted.conf";

namespace {

// Newlines are not stripped, since readSettings has split on them already; '\r' is, so a file with
// CRLF line ends reads the same. Text of blanks alone gives "".
std::string trimmed(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// An empty text fails, so a caller that has passed this test may look at the first character. MOST
// is inclusive.
bool allOf(const std::string& text, const char* allowed, size_t most) {
    if (text.empty() || text.size() > most) return false;
    // strchr also finds the terminating zero of ALLOWED, so a zero byte inside TEXT would count as
    // a match without its own test.
    for (char c : text)
        if (!std::strchr(allowed, c) || c == 0) return false;
    return true;
}

const char NameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";

bool isVariableName(const std::string& name) {
    return allOf(name, NameLetters, 64) && !(name[0] >= '0' && name[0] <= '9');
}

bool isPasswordName(const std::string& name) {
    return allOf(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-", 31);
}

// The hash must start with one of the two prefixes; blanks and colons are refused anywhere in it.
// The rest is not parsed here: a malformed hash passes and then fails in crypt_r when a word is
// compared.
bool isKeptHash(const std::string& hash) {
    return (hash.compare(0, 3, "$y$") == 0 || hash.compare(0, 3, "$6$") == 0) &&
           hash.find_first_of(" \t:") == std::string::npos;
}

// An empty entry in a PATH means the current directory, so "/usr/bin:" and "/usr/bin::/bin" are
// refused along with relative entries; "/usr/bin:/bin" passes in two rounds.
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
    // A key without a blank leaves space at npos: word is then the whole key and name is empty,
    // which the env and password tests refuse.
    size_t space = key.find_first_of(" \t");
    std::string word = key.substr(0, space);
    std::string name = space == std::string::npos ? "" : trimmed(key.substr(space));
    // These two settings may be repeated, and each accepted line is appended in file order. For
    // env that order matters: itemEnvironment lets a later line replace an earlier one of the same
    // name.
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
    // The remaining settings are single words, so "menu x = /a" is refused here rather than read
    // as "menu".
    if (!name.empty()) return *why = "unknown setting \"" + key + "\"", false;
    if (word == "menu") {
        if (value.empty() || value[0] != '/') return *why = "menu is a path from /", false;
        s->menu = value;
    } else if (word == "path") {
        if (!isPathList(value)) return *why = "path is directories from /, separated by colons", false;
        s->path = value;
    } else if (word == "idle-logout") {
        char* end = nullptr;
        // strtod stops at the first character it cannot use, so "7.5" leaves end at the
        // terminating zero while "5m" leaves it at 'm' and is refused. NaN would slip through both
        // comparisons, which is why isfinite is asked first.
        double minutes = std::strtod(value.c_str(), &end);
        if (value.empty() || *end || !std::isfinite(minutes) || minutes <= 0 || minutes > 100000)
            return *why = "idle-logout is a number of minutes above 0", false;
        s->idleLogoutMinutes = minutes;
    } else if (word == "leave") {
        if (value != "yes" && value != "no") return *why = "leave is yes or no", false;
        s->leave = value == "yes";
    } else if (word == "plain-passwords") {
        if (value != "allow" && value != "refuse") return *why = "plain-passwords is allow or refuse", false;
        s->plainPasswords = value == "allow";
    } else {
        return *why = "unknown setting \"" + word + "\"", false;
    }
    return true;
}

// A step of a trusted path, checked on its descriptor.
bool trustedStep(int fd, const std::string& shown, bool directory, std::string* why) {
    // fstat looks at the object already opened, not at its name, so a rename between the open and
    // the check cannot change what is judged.
    struct stat st;
    if (fstat(fd, &st) != 0) return *why = shown + ": " + std::strerror(errno), false;
    if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return *why = shown + (directory ? " is not a directory" : " is not a plain file"), false;
    if (st.st_uid != 0) return *why = shown + " is not owned by root", false;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return *why = shown + " is writable by group or others", false;
    return true;
}

// With O_NOFOLLOW a symbolic link shows up as ELOOP, or as ENOTDIR when O_DIRECTORY is given too,
// so the two errors share one message.
std::string reasonOfOpen(const std::string& shown, int error) {
    if (error == ELOOP || error == ENOTDIR) return shown + " is a symbolic link or not a directory";
    return shown + ": " + std::strerror(error);
}

}   // namespace

bool readSettings(const std::string& text, Settings* settings, std::string* why) {
    // Filled in place of *settings, which is assigned after the last check; a caller whose file is
    // refused keeps the old values untouched.
    Settings s;
    size_t start = 0;
    // The number goes up for blank and comment lines as well, so it matches what an editor shows.
    for (int number = 1; start < text.size(); number++) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        // '#' starts a comment only as the line's first character after blanks; later on it
        // belongs to the value.
        if (line.empty() || line[0] == '#') continue;
        // The first '=' divides the line, so a value may hold more of them: "env OPTS = a=b" gives
        // the key "env OPTS" and the value "a=b".
        size_t equals = line.find('=');
        std::string reason;
        if (equals == std::string::npos)
            reason = "not KEY = VALUE";
        else
            readSetting(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)), &s, &reason);
        // readSetting's return value is not used; a non-empty reason is the sign of failure, so
        // each refusal there must set a text.
        if (!reason.empty()) {
            *why = std::string(SystemFile) + ": line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    // menu is the one setting without a usable default; the others may be left out.
    if (s.menu.empty()) {
        *why = std::string(SystemFile) + ": no menu = PATH";
        return false;
    }
    *settings = s;
    return true;
}

// Walks the path one step at a time with openat, holding one directory descriptor. For "/etc/x" it
// checks "/", opens and checks "etc" from there, then "x" from "etc". The caller owns the
// descriptor returned and must close it.
int openTrusted(const std::string& path, std::string* why) {
    if (path.empty() || path[0] != '/') {
        *why = path + " is not a path from /";
        return -1;
    }
    int dir = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || !trustedStep(dir, "/", true, why)) {
        if (dir >= 0) close(dir);
        return -1;
    }
    std::string shown;
    size_t start = 1;
    for (;;) {
        size_t end = path.find('/', start);
        bool last = end == std::string::npos;
        std::string step = path.substr(start, last ? std::string::npos : end - start);
        start = end + 1;
        // Doubled slashes are skipped, but an empty last step, from "/etc/" or "/" alone, goes on
        // to be refused below.
        if (step.empty() && !last) continue;
        shown += "/" + step;
        // ".." would climb back out of the chain of checked directories, so dot steps are refused
        // rather than resolved.
        if (step.empty() || step == "." || step == "..") {
            *why = path + " is not a plain path to a file";
            close(dir);
            return -1;
        }
        // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; trustedStep then refuses
        // it as not a plain file. On a regular file the flag does not alter the reads.
        int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (last ? O_NONBLOCK : O_DIRECTORY);
        int next = openat(dir, step.c_str(), flags);
        // Saved before close, which may overwrite errno.
        int error = errno;
        close(dir);
        if (next < 0) {
            *why = reasonOfOpen(shown, error);
            return -1;
        }
        if (!trustedStep(next, shown, !last, why)) {
            close(next);
            return -1;
        }
        if (last) return next;
        dir = next;
    }
}

// BYTES is left as it was when the open fails, but holds a partial text when a later read does, so
// it is of use only after true.
bool readTrusted(const std::string& path, std::string* bytes, std::string* why) {
    int fd = openTrusted(path, why);
    if (fd < 0) return false;
    bytes->clear();
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal that arrives before any data is no error; the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        bytes->append(buffer, (size_t)n);
    }
    close(fd);
    return true;
}

int firstRefusedPassword(const std::string& menuBytes, const Settings& settings, std::string* why) {
    size_t start = 0;
    for (int number = 1; start < menuBytes.size(); number++) {
        size_t end = menuBytes.find('\n', start);
        if (end == std::string::npos) end = menuBytes.size();
        std::string line = menuBytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // name,description,directory,command,password
        size_t field = 0, at = 0;
        // Steps past four commas. For "a,b,c,d,@x" at becomes 2, 4, 6 and 8, where "@x" starts; a
        // line with fewer commas ends at npos and is passed over as having no password.
        for (; field < 4 && at != std::string::npos; field++) {
            at = line.find(',', at);
            if (at != std::string::npos) at++;
        }
        if (at == std::string::npos) continue;
        // Without a fifth comma the length comes out larger than the rest of the line, and substr
        // cuts it to what is there.
        std::string password = line.substr(at, line.find(',', at) - at);
        if (password.empty()) continue;
        // The name after '@' must equal a password line's name exactly. A bare '@' matches none,
        // since readSetting takes no empty name. plain-passwords = allow does not excuse an
        // unknown name.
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

namespace {

struct Account {
    std::string name, home = "/";
};

// The account of the real user, from the password database; a static
// program may lack the system's database modules, and then reads
// /etc/passwd itself.
Account thisAccount() {
    struct passwd entry, *found = nullptr;
    char buffer[4096];
    Account account;
    // A zero return with a null found means no such user; that case and a real error both go on to
    // the file.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found) {
        found = nullptr;
        if (FILE* file = std::fopen("/etc/passwd", "re")) {
            while (fgetpwent_r(file, &entry, buffer, sizeof buffer, &found) == 0 && found)
                if (found->pw_uid == getuid()) break;
            std::fclose(file);
        }
    }
    // The strings of entry lie in buffer, so they are copied before the return. Without a match
    // the name stays empty and the home "/", and callers must cope with the empty name.
    if (found && found->pw_uid == getuid()) {
        account.name = found->pw_name;
        account.home = found->pw_dir;
    }
    return account;
}

bool safeTerm(const std::string& value) {
    return allOf(value, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._+-", 64) && value[0] != '.' &&
           value[0] != '-';
}

bool safeLocale(const std::string& value) {
    // The colon is for LANGUAGE, which may list several locales, such as "de:en". '/' is not among
    // the letters, so a value cannot name a path.
    return allOf(value, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._@-:", 64);
}

bool isLocaleName(const std::string& name) {
    return name == "LANG" || name == "LANGUAGE" ||
           (name.compare(0, 3, "LC_") == 0 && allOf(name.substr(3), "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 32));
}

// Keeps one entry per name: an existing one is replaced in place, so the last call wins. The '='
// is part of the comparison, or "LC_A" would match "LC_ALL=...".
void setIn(std::vector<std::string>& environment, const std::string& name, const std::string& value) {
    for (auto& e : environment)
        if (e.compare(0, name.size() + 1, name + "=") == 0) {
            e = name + "=" + value;
            return;
        }
    environment.push_back(name + "=" + value);
}

}   // namespace

std::vector<std::string> itemEnvironment(const Settings& settings, const std::vector<std::string>& found) {
    std::vector<std::string> environment;
    Account account = thisAccount();
    setIn(environment, "HOME", account.home);
    if (!account.name.empty()) {
        setIn(environment, "USER", account.name);
        setIn(environment, "LOGNAME", account.name);
    }
    // Of the caller's variables, TERM and the locale names can get through; anything else is
    // dropped without a word.
    for (const std::string& e : found) {
        size_t equals = e.find('=');
        if (equals == std::string::npos) continue;
        std::string name = e.substr(0, equals), value = e.substr(equals + 1);
        if ((name == "TERM" && safeTerm(value)) || (isLocaleName(name) && safeLocale(value)))
            setIn(environment, name, value);
    }
    setIn(environment, "PATH", settings.path);
    // Programs that start $SHELL for a command get one that refuses to run it, and LESSSECURE
    // turns off the shell and editor commands of less, which the pager variables then name.
    setIn(environment, "SHELL", "/usr/sbin/nologin");
    setIn(environment, "LESSSECURE", "1");
    for (const char* pager : {"PAGER", "MANPAGER", "SYSTEMD_PAGER", "GIT_PAGER"}) setIn(environment, pager, "less");
    setIn(environment, linuxapp::RestrictedSessionMark, "1");
    // Set last, so an env line of the system file can replace any value above, PATH included.
    for (auto& e : settings.environment) setIn(environment, e.first, e.second);
    return environment;
}

bool wordMatchesHash(const std::string& word, const std::string& hash) {
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    // crypt_r takes the method, cost and salt from the front of the stored hash, so hashing the
    // word under it gives the same text when the word is right. A failure is a null or a text
    // starting with '*', which must not be compared.
    const char* made = crypt_r(word.c_str(), hash.c_str(), &data);
    if (!made || made[0] == '*' || std::strlen(made) != hash.size()) return false;
    unsigned char differ = 0;   // the whole hash compared, whatever differs first
    for (size_t i = 0; i < hash.size(); i++) differ |= (unsigned char)(made[i] ^ hash[i]);
    return differ == 0;
}

std::string hashOf(const std::string& word) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // A count of 0 asks for the method's default cost, and null random bytes let the library fetch
    // its own from the system.
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt)) return "";
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    const char* made = crypt_r(word.c_str(), salt, &data);
    // made points into data, a local; it becomes a std::string before data goes away.
    return made && made[0] != '*' ? made : "";
}

namespace {

// The parent of process PID as /proc says it (the field after the state,
// which follows the last ')'); 0 when it cannot be read.
pid_t parentOf(pid_t pid) {
    char path[32] = "/proc/", *p = path + 6;
    char digits[12];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse, so 123 is stored as 3, 2, 1. No
    // stdio or allocation is used, because endDescendants may run in a signal handler.
    for (pid_t v = pid; v > 0 && n < 11; v /= 10) digits[n++] = (char)('0' + v % 10);
    while (n > 0) *p++ = digits[--n];
    std::memcpy(p, "/stat", 6);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[512];
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return 0;
    text[got] = 0;
    // The command name in parentheses may itself hold blanks and ')', so the last ')' is the one
    // sure mark. In "7 (a) b) S 1 ..." the parent, 1, starts four characters after it.
    char* close = std::strrchr(text, ')');
    if (!close || close[1] != ' ' || !close[2] || close[3] != ' ') return 0;
    pid_t parent = 0;
    for (char* q = close + 4; *q >= '0' && *q <= '9'; q++) parent = parent * 10 + (*q - '0');
    return parent;
}

// Sends SIG to every child of this process; whether there was one.
bool signalChildren(int sig) {
    int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return false;
    bool any = false;
    char buffer[4096];
    pid_t self = getpid();
    // The raw call fills a stack buffer, where opendir would allocate memory, which a signal
    // handler must not do.
    for (long n; (n = syscall(SYS_getdents64, proc, buffer, sizeof buffer)) > 0;) {
        for (long at = 0; at < n;) {
            // struct linux_dirent64: inode, offset, record length, type, name
            unsigned short length;
            std::memcpy(&length, buffer + at + 16, sizeof length);
            const char* name = buffer + at + 19;
            at += length;
            pid_t pid = 0;
            // A character that is no digit makes pid -1, and it stays negative from then on: even
            // a following 9 gives -1 * 10 + 9 = -1. Entries such as "self" thus fail the pid > 0
            // test.
            for (const char* c = name; *c; c++) pid = *c >= '0' && *c <= '9' ? pid * 10 + (*c - '0') : -1;
            if (pid > 0 && parentOf(pid) == self) {
                kill(pid, sig);
                any = true;
            }
        }
    }
    close(proc);
    return any;
}

// Waits five milliseconds, reaping; whether a child is left.
bool childrenLeftAfterAPause() {
    struct timespec pause = {0, 5000000};
    nanosleep(&pause, nullptr);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {}
    // With WNOHANG, 0 means children exist but none has exited; with no children at all the call
    // gives -1.
    return waitpid(-1, nullptr, WNOHANG) == 0;
}

}   // namespace

void signalDescendants(int sig) {
    signalChildren(sig);
}

void endDescendants(bool withGrace) {
    // A hangup and SIGTERM first, half a second to go; then SIGKILL for
    // each until none is left (each one's own children come back in turn).
    if (withGrace && signalChildren(SIGHUP) && signalChildren(SIGTERM))
        for (int i = 0; i < 100 && childrenLeftAfterAPause(); i++) {}
    // Killing a child hands its own children to this process, so one pass is not enough. A round
    // that neither signals nor reaps anything ends the loop; the limit of 200 keeps a process that
    // will not die from holding the caller forever.
    for (int round = 0; round < 200; round++) {
        bool any = signalChildren(SIGKILL);
        while (waitpid(-1, nullptr, WNOHANG) > 0) any = true;
        if (!any) return;
        childrenLeftAfterAPause();
    }
}

std::string escaped(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        // The backslash is escaped too, so a literal "\x0a" in the text cannot be mistaken for an
        // escaped newline, which becomes those same four characters. Bytes from 128 up pass
        // unchanged, keeping UTF-8 readable.
        if (c < 32 || c == 127 || c == '\\') {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += (char)c;
        }
    }
    return out;
}

void audit(const std::string& event) {
    static bool opened = false;
    static std::string user;
    // The account is looked up once, at the first event, and reused; without a name the record
    // shows the numeric uid.
    if (!opened) {
        user = thisAccount().name;
        if (user.empty()) user = std::to_string(getuid());
        openlog("menu", LOG_PID, LOG_AUTHPRIV);
        opened = true;
    }
    // The texts go in as arguments, never as the format, so a '%' in an event is printed as it is.
    syslog(LOG_AUTHPRIV | LOG_NOTICE, "restricted user=%s: %s", escaped(user).c_str(), escaped(event).c_str());
}

}   // namespace restricted
