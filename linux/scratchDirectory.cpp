/*
 * Makes a private directory on demand and removes it again; an empty string in either name array
 * means there is nothing to delete.
 */
#include "linux/scratchDirectory.h"
#include "screen/handOffWords.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace linuxhost {

std::string ScratchDirectory::handOffPlace() {
    if (handOff[0]) return handOff;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/menu.XXXXXX";
    // mkdtemp only replaces the six X's, so the length measured here still holds after it.
    if (pattern.size() + 1 + sizeof HandOffName > sizeof directory) {
        problem = "no scratch directory in " + pattern + ": the path is too long";
        return "";
    }
    std::strcpy(directory, pattern.c_str());
    if (!mkdtemp(directory)) {
        problem = "no scratch directory in " + pattern + ": " + std::strerror(errno);
        // Cleared because remove() would otherwise call rmdir on a name this run never made.
        directory[0] = 0;
        return "";
    }
    std::string place = std::string(directory) + "/" + HandOffName;   // fits: measured above
    std::memcpy(handOff, place.c_str(), place.size() + 1);
    return handOff;
}

void ScratchDirectory::removeHandOff() const {
    if (handOff[0]) unlink(handOff);
}

void ScratchDirectory::remove() const {
    removeHandOff();
    if (directory[0]) rmdir(directory);
}

}   // namespace linuxhost
