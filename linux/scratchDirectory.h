// The run's scratch directory, in $TMPDIR (else /tmp), for the hand-off:
// a menu then runs from any directory, a read-only one too. It is made when
// the shell first names the hand-off, not before the first screen. Its
// names are plain storage, so that a signal handler may remove it.
#pragma once
#include <climits>
#include <string>

namespace linuxhost {

struct ScratchDirectory {
    char directory[PATH_MAX] = "";
    char handOff[PATH_MAX] = "";
    std::string problem;   // why none could be made

    // The path of the hand-off in it, made on the first call; empty when
    // it cannot be made (problem then says why).
    std::string handOffPlace();
    // The hand-off gone, the directory kept for the next one.
    void removeHandOff() const;
    // Both gone. Only system calls: a signal handler may call it.
    void remove() const;
};

}   // namespace linuxhost
