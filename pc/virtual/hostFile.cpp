#include "pc/virtual/hostFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace virtualpc {

// With read(2): an input stream would pull the whole of iostreams and the
// locale machinery into the terminal programs.
bool readHostFile(const std::string& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, (size_t)n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

std::string hostFileBytes(const std::string& path) {
    std::string bytes;
    readHostFile(path, bytes);
    return bytes;
}

}   // namespace virtualpc
