/*
 * Picks the menu file out of the command words and takes an exclusive, non-blocking lock on its
 * directory, so a second run there is turned away.
 */
#include "linux/builderRun.h"
#include "linux/hostPaths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace linuxhost {

std::string builderFileNamed(const std::vector<std::string>& args) {
    std::string name = "MENU.DAT";
    for (size_t i = 1; i < args.size(); i++) {
        const std::string& word = args[i];
        // A word starting with a slash can be an absolute path, so only /E and /e count as
        // options.
        if (word[0] != '-' && word != "/E" && word != "/e") name = word;
    }
    return name;
}

int lockMenuDirectory(const std::string& menuFile) {
    char resolved[PATH_MAX];
    std::string file = ::realpath(menuFile.c_str(), resolved) ? std::string(resolved) : menuFile;
    std::string directory = directoryOf(file);
    if (::realpath(directory.c_str(), resolved)) directory = resolved;
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;   // the builder itself says what is wrong with it
    // The descriptor stays open, as closing it would drop the lock; failures other than a held
    // lock let the run go on unlocked.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return fd;
    (void)std::fprintf(stderr, "KESTRIL: another KESTRIL is changing a menu in %s; try again once it has ended\n",
                       directory.c_str());
    ::close(fd);
    return -1;
}

}   // namespace linuxhost
