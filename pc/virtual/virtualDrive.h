// Drive C: of the virtual PC: a host directory, and how DOS names are found
// in it. Confined (the default), nothing outside that directory can be
// reached, through a symbolic link either, not even one swapped in while a
// file is being opened: every call goes from the directory's descriptor
// down, one step at a time, and follows a link only where it stays inside.
// With host paths (a terminal) names are host paths, as for any Linux program.
#pragma once

#include "pc/pc.h"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace virtualpc {

class VirtualDrive {
public:
    std::string root = ".";
    bool hostPaths = false;

    // NAME (no drive) as a host path, found without regard to case step by
    // step, or empty with *error the DOS error. Confined, "." stays, ".."
    // goes up one step and at the root stays there, as on a DOS drive; with
    // host paths a name from \ or / is one from the host's root.
    std::string hostPathOf(const std::string& name, bool forCreate, u16* error) const;

    // The host's calls on a path hostPathOf gave; -1 with errno. Confined,
    // each reaches only what is inside.
    int open(const std::string& path, int flags, mode_t mode = 0) const;
    int stat(const std::string& path, struct stat* st) const;
    int lstat(const std::string& path, struct stat* st) const;
    int unlink(const std::string& path) const;
    int rename(const std::string& from, const std::string& to) const;

private:
    int openParentInside(const std::string& path, bool followLast, std::string* last) const;
    template <class Call>
    int onLastStep(const std::string& path, bool followLast, Call call) const;
    bool staysInside(const std::string& path) const;
    std::string matchStep(const std::string& directory, const std::string& part, bool* unreadable) const;
};

}   // namespace virtualpc
