#include "linux/descendants.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace restricted {
namespace {

// The parent of process PID as /proc says it (the field after the state,
// which follows the last ')'); 0 when it cannot be read.
pid_t parentOf(pid_t pid) {
    char path[32] = "/proc/", *p = path + 6;
    char digits[12];
    int n = 0;
    for (pid_t v = pid; v > 0 && n < 11; v /= 10) digits[n++] = (char)('0' + v % 10);
    while (n > 0) *p++ = digits[--n];
    std::memcpy(p, "/stat", 6);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[512];
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return 0;
    text[got] = 0;
    char* close = std::strrchr(text, ')');
    if (!close || close[1] != ' ' || !close[2] || close[3] != ' ') return 0;
    pid_t parent = 0;
    for (char* q = close + 4; *q >= '0' && *q <= '9'; q++) parent = parent * 10 + (*q - '0');
    return parent;
}

// Sends SIG to every child of this process; whether there was one.
bool signalChildren(int sig) {
    int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return false;
    bool any = false;
    char buffer[4096];
    pid_t self = getpid();
    for (long n; (n = syscall(SYS_getdents64, proc, buffer, sizeof buffer)) > 0;) {
        for (long at = 0; at < n;) {
            // struct linux_dirent64: inode, offset, record length, type, name
            unsigned short length;
            std::memcpy(&length, buffer + at + 16, sizeof length);
            const char* name = buffer + at + 19;
            at += length;
            pid_t pid = 0;
            for (const char* c = name; *c; c++) pid = *c >= '0' && *c <= '9' ? pid * 10 + (*c - '0') : -1;
            if (pid > 0 && parentOf(pid) == self) {
                kill(pid, sig);
                any = true;
            }
        }
    }
    close(proc);
    return any;
}

// Waits five milliseconds, reaping; whether a child is left.
bool childrenLeftAfterAPause() {
    struct timespec pause = {0, 5000000};
    nanosleep(&pause, nullptr);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {}
    return waitpid(-1, nullptr, WNOHANG) == 0;
}

}   // namespace

void signalDescendants(int sig) {
    signalChildren(sig);
}

void endDescendants(bool withGrace) {
    // A hangup and SIGTERM first, half a second to go; then SIGKILL for
    // each until none is left (each one's own children come back in turn).
    if (withGrace && signalChildren(SIGHUP) && signalChildren(SIGTERM))
        for (int i = 0; i < 100 && childrenLeftAfterAPause(); i++) {}
    for (int round = 0; round < 200; round++) {
        bool any = signalChildren(SIGKILL);
        while (waitpid(-1, nullptr, WNOHANG) > 0) any = true;
        if (!any) return;
        childrenLeftAfterAPause();
    }
}

}   // namespace restricted
