// The files a restricted session may trust: reached from / by steps that
// are each owned by root and writable by no one else.
#pragma once
#include <string>

namespace restricted {

// Opens PATH for reading only where every step of it may be trusted: a
// path from /, each directory and the file itself owned by root and not
// writable by group or others, no step a symbolic link (each checked on
// the descriptor it opened, so nothing can be swapped in between). The
// descriptor, or -1 with *why.
int openTrusted(const std::string& path, std::string* why);

// The whole of a trusted file; false with *why.
bool readTrusted(const std::string& path, std::string* bytes, std::string* why);

}   // namespace restricted
