/*
 * Walks a path from / one name at a time, holding one directory descriptor and opening the next
 * name relative to it, and checks what was opened with fstat before going on. A step that fails
 * closes the descriptor held and leaves its reason in *why. Reading a whole file starts with the
 * same walk and then uses the descriptor it returned, so the name is not looked up a second time.
 */
#include "linux/trustedFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace restricted {
namespace {

// A step of a trusted path, checked on its descriptor.
bool trustedStep(int fd, const std::string& shown, bool directory, std::string* why) {
    struct stat st;
    if (fstat(fd, &st) != 0) return *why = shown + ": " + std::strerror(errno), false;
    if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return *why = shown + (directory ? " is not a directory" : " is not a plain file"), false;
    if (st.st_uid != 0) return *why = shown + " is not owned by root", false;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return *why = shown + " is writable by group or others", false;
    return true;
}

// With O_NOFOLLOW a symbolic link gives ELOOP, or ENOTDIR where O_DIRECTORY is asked too, so one
// message covers both.
std::string reasonOfOpen(const std::string& shown, int error) {
    if (error == ELOOP || error == ENOTDIR) return shown + " is a symbolic link or not a directory";
    return shown + ": " + std::strerror(error);
}

}   // namespace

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
        // "/a//b" passes over its empty middle step; the empty last step of "/a/" is refused
        // below.
        if (step.empty() && !last) continue;
        shown += "/" + step;
        if (step.empty() || step == "." || step == "..") {
            *why = path + " is not a plain path to a file";
            close(dir);
            return -1;
        }
        // O_NONBLOCK keeps the open from waiting on a FIFO found in the file's place; trustedStep
        // then refuses it.
        int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (last ? O_NONBLOCK : O_DIRECTORY);
        int next = openat(dir, step.c_str(), flags);
        // Kept now, since close may change errno.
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

bool readTrusted(const std::string& path, std::string* bytes, std::string* why) {
    int fd = openTrusted(path, why);
    if (fd < 0) return false;
    bytes->clear();
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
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

}   // namespace restricted
