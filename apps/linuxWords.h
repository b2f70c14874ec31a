// What the Linux entry points share: the words of the command line as host
// paths, and where the installed sample menus are.
#pragma once
#include "screen/text.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace linuxapp {

// The directory part of a host path: "." for a bare name, "/" at the root.
inline std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Where the Linux sample menu is: beside the program as installed
// (PREFIX/bin/menu and PREFIX/share/menushell/linux, wherever PREFIX is),
// else where the build was configured to install it, else the source
// tree's (a build that was never installed).
inline std::string dataDirectory() {
    struct stat st;
    char exe[PATH_MAX], resolved[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        std::string beside = directoryOf(exe) + "/../share/menushell/linux";
        if (stat((beside + "/MENU.DAT").c_str(), &st) == 0 && realpath(beside.c_str(), resolved)) return resolved;
    }
    if (stat(MENU_DATA_DIR "/MENU.DAT", &st) == 0) return MENU_DATA_DIR;
    return MENU_SOURCE_EXAMPLES;
}

// On Linux a word that names a host path is never an option, though it may
// start with a slash: it gets a drive letter, which the terminal machine
// takes off again. A path is a word that names an existing file or
// directory, or has a slash after its first character.
inline std::string asProgramWord(const std::string& word) {
    struct stat st;
    bool path =
        !word.empty() && word[0] == '/' && (stat(word.c_str(), &st) == 0 || word.find('/', 1) != std::string::npos);
    return path ? "C:" + word : word;
}

// A program word as the host path it names: the drive asProgramWord gave it
// taken off again.
inline std::string hostPathOf(const std::string& word) {
    return word.compare(0, 2, "C:") == 0 ? word.substr(2) : word;
}

// Set in the environment of every item of a restricted session: a menu or
// KESTRIL started from one knows it runs inside such a session.
inline constexpr char RestrictedSessionMark[] = "MENU_RESTRICTED";

// The programs' help words, and -h, which Linux users type too; any case.
inline bool isHelpWord(const std::string& w) {
    return ::isHelpWord(w.c_str()) || textEqualIgnoringCase(w.c_str(), "-h");
}

}   // namespace linuxapp
