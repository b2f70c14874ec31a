// KESTRIL on a Unix terminal: the builder in the virtual PC, with host
// paths for its menu file (default MENU.DAT in the current directory).
#include "apps/linuxWords.h"
#include "builder/builder.h"
#include "pc/terminal/terminalMachine.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static const char Usage[] =
    "usage: KESTRIL [-B|-C] [-E] [menu file]\n"
    "Builds a menu file for menu(1) one question at a time, on the terminal.\n"
    "  -B, -C   monochrome or colour screen\n"
    "  -E       change the menu file: every answer it holds is offered again\n"
    "The menu file is MENU.DAT in the current directory unless named (any path);\n"
    "the one it replaces is kept with the extension .OLD. Esc at any question\n"
    "leaves without saving.\n"
    "Exit: 0 saved or left by choice, 1 refused or not saved, 2 no terminal,\n"
    "130 Ctrl+C. Manual: man KESTRIL.\n";

// The menu file the words name (the builder's rule: the last word that is
// not an option).
static std::string menuFileNamed(const std::vector<std::string>& args) {
    std::string name = "MENU.DAT";
    for (size_t i = 1; i < args.size(); i++) {
        const std::string& word = args[i];
        if (word[0] != '-' && word != "/E" && word != "/e") name = word;
    }
    return name;
}

// One KESTRIL at a time in a menu file's directory (the file a link names:
// its directory): a second one, which would meet the first one's scratch
// files, is refused. The lock ends with the process. -1 when refused.
static int lockMenuDirectory(const std::string& menuFile) {
    char resolved[PATH_MAX];
    std::string file = ::realpath(menuFile.c_str(), resolved) ? std::string(resolved) : menuFile;
    std::string directory = linuxapp::directoryOf(file);
    if (::realpath(directory.c_str(), resolved)) directory = resolved;
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;   // the builder itself says what is wrong with it
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return fd;
    std::fprintf(stderr, "KESTRIL: another KESTRIL is changing a menu in %s; try again once it has ended\n",
                 directory.c_str());
    ::close(fd);
    return -1;
}

int main(int argc, char** argv) {
    // A restricted session's user changes no menu, not even one of their own.
    if (std::getenv(linuxapp::RestrictedSessionMark)) {
        std::fprintf(stderr, "KESTRIL: not offered in a restricted session\n");
        return 1;
    }
    std::vector<std::string> args = {"KESTRIL"};
    for (int i = 1; i < argc; i++) {
        if (linuxapp::isHelpWord(argv[i])) {
            std::fputs(Usage, stdout);
            return 0;
        }
        args.push_back(argv[i]);   // a path from / is a file name here: only -B -C -E /E are options
    }
    if (lockMenuDirectory(menuFileNamed(args)) < 0) return 1;
    terminalpc::TerminalSession session;
    session.withMouse = false;
    session.name = "KESTRIL";
    session.spareTopRows = 1;   // the builder draws nothing on row 0
    return terminalpc::runOnTerminal(kestrilMain, args, session);
}
