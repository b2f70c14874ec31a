#include "linux/commandLine.h"
#include "pc/virtual/machineRoom.h"
#include "shell/menuMain.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace linuxhost {
namespace {

const char Usage[] =
    "usage: menu [--print | --hand-off | --restricted] [options] [menu file]\n"
    "The menu shell on a terminal: the arrows, Tab, Space, an item's first letter\n"
    "or the mouse choose; Enter runs the item; Esc (or EXIT) leaves.\n"
    "  (default)   the item's command runs with /bin/sh in the item's directory,\n"
    "              then the menu comes back; exit 0 when left\n"
    "  --print     print the chosen item's command on standard output and end:\n"
    "              0 chosen, 1 Esc or EXIT, 2 an error; the menu is drawn on the\n"
    "              terminal, so  choice=$(menu --print)  works\n"
    "  --hand-off  write runit.bat in the current directory, as on DOS, and end\n"
    "  --restricted  the restricted session of /etc/menushell/restricted.conf\n"
    "              (also a login shell's where that file exists): see\n"
    "              man menu-restricted\n"
    "  --hash-password  print the hash of a password typed twice\n"
    "  --version   print the name and the version and end\n"
    "Options (also from CMENU): -B -C colours, -S no seconds, -In blank after n\n"
    "idle minutes, -E Esc does nothing, -R no notice, -N no mouse, -V version,\n"
    "-Mtn -Frn -Lan -Ren -Den -Tin -Lon -Bkn colours (0-15).\n"
    "The menu file: MENU.DAT in the current directory, else\n"
    "$XDG_CONFIG_HOME/menushell/MENU.DAT (or ~/.config/...), else the installed sample\n"
    "(../share/menushell/linux beside the program); any path may be named.\n"
    "Manual: man menu, man menushell-file.\n";

// Whether PATH is there as the terminal machine finds names: as written, or
// its last step in another case.
bool foundAsTheMachineFindsIt(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return true;
    size_t slash = path.rfind('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = opendir(directoryOf(path).c_str());
    if (!dir) return false;
    bool found = false;
    while (dirent* e = readdir(dir))
        if (strcasecmp(e->d_name, last.c_str()) == 0) found = true;
    closedir(dir);
    return found;
}

// The user's own default menu: $XDG_CONFIG_HOME/menushell/MENU.DAT (an
// absolute XDG_CONFIG_HOME only, as the XDG rules say), else
// ~/.config/menushell/MENU.DAT; empty where there is none.
std::string userMenuFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string file;
    if (config && config[0] == '/')
        file = std::string(config) + "/menushell/MENU.DAT";
    else if (home && home[0] == '/')
        file = std::string(home) + "/.config/menushell/MENU.DAT";
    struct stat st;
    return !file.empty() && stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? file : "";
}

// Whether PATH names a directory, which is no menu file.
bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}   // namespace

MenuWords readMenuWords(int argc, char** argv) {
    MenuWords words;
    // "beside the program" is, on Linux, the installed sample menus.
    words.args.push_back("C:" + dataDirectory() + "/menu");
    for (int i = 1; i < argc; i++) {
        std::string word = argv[i];
        if (isHelpWord(word)) {
            (void)std::fputs(Usage, stdout);
            words.exitNow = 0;
            return words;
        }
        if (word == "-V" || word == "-v" || word == "/V" || word == "/v") {
            std::printf("menu %s\n", versionText);
            words.exitNow = 0;
            return words;
        }
        if (word == "--print") {
            words.mode = Mode::Print;
            continue;
        }
        if (word == "--hand-off") {
            words.mode = Mode::HandOffOnly;
            continue;
        }
        if (word == "--version") {
            printVersion("menu");
            words.exitNow = 0;
            return words;
        }
        if (word == "--hash-password") {
            (void)std::fprintf(stderr, "menu: --hash-password takes no other word\n");
            words.exitNow = 2;
            return words;
        }
        // Any other long word is a mistake, never a menu run without it:
        // --restricted and --hash-password are taken before these words
        // are read, and only as they are spelt.
        if (isLongOption(word)) {
            words.exitNow = refuseUnknownOption("menu", word, Usage);
            return words;
        }
        if (word == "-N" || word == "-n" || word == "/N" || word == "/n") words.withMouse = false;
        words.args.push_back(asProgramWord(word));
    }
    // No menu file named and none here: the user's own default before the
    // sample, named as if it were typed.
    if (menuFileNamed(words.args).empty() && !foundAsTheMachineFindsIt("MENU.DAT")) {
        std::string own = userMenuFile();
        if (!own.empty()) words.args.push_back("C:" + own);
    }
    return words;
}

std::string menuFileNamed(const std::vector<std::string>& args) {
    std::vector<std::string> all;
    if (const char* cmenu = std::getenv("CMENU")) {
        std::string word;
        for (const char* p = cmenu;; p++) {
            if (*p == ' ' || *p == 0) {
                if (!word.empty()) all.push_back(word);
                word.clear();
                if (*p == 0) break;
            } else {
                word += *p;
            }
        }
    }
    all.insert(all.end(), args.begin() + 1, args.end());
    std::string name;
    for (auto& w : all)
        if (!w.empty() && w[0] != '-' && w[0] != '/') name = w;
    return hostPathOf(name);
}

bool menuFileOpens(const std::vector<std::string>& args) {
    // The shell holds a name of RoomForFileName characters (a path as long
    // as Linux's): a longer one would be cut, and the cut name opened.
    for (size_t i = 1; i < args.size(); i++)
        if (const std::string& word = args[i]; word.size() > RoomForFileName) {
            (void)std::fprintf(stderr, "menu: cannot open %s: the path is longer than the %d characters menu holds\n",
                               printable(hostPathOf(word)).c_str(), (int)RoomForFileName - 2);
            return false;
        }
    std::string name = menuFileNamed(args);
    bool bare = name.find('/') == std::string::npos;
    std::string shown = printable(name.empty() ? "MENU.DAT" : name);
    if (!name.empty() && isDirectory(name)) {
        (void)std::fprintf(stderr, "menu: cannot open %s: %s\n", shown.c_str(), std::strerror(EISDIR));
        return false;
    }
    if (!name.empty() && !bare) {
        int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        int error = errno;
        if (error == ENOENT && foundAsTheMachineFindsIt(name)) return true;
        (void)std::fprintf(stderr, "menu: cannot open %s: %s\n", shown.c_str(), std::strerror(error));
        return false;
    }
    // A bare name: here, else beside the program (the installed sample).
    std::string file = name.empty() ? "MENU.DAT" : name;
    if (foundAsTheMachineFindsIt(file) || foundAsTheMachineFindsIt(dataDirectory() + "/" + file)) return true;
    char cwd[PATH_MAX];
    (void)std::fprintf(stderr, "menu: cannot open %s: it is neither in %s nor in %s\n", shown.c_str(),
                       printable(getcwd(cwd, sizeof cwd) ? cwd : ".").c_str(), printable(dataDirectory()).c_str());
    return false;
}

}   // namespace linuxhost
