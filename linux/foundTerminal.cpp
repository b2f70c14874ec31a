/*
 * Keeps a descriptor on the controlling terminal with the modes it had, and uses both to put the
 * terminal back, clean it or hand it on. note() has to come first: until it has opened the
 * terminal and read its modes, the others return without touching anything.
 */
#include "linux/foundTerminal.h"
#include "pc/terminal/terminalSession.h"
#include "pc/terminal/terminalWriter.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace linuxhost {

void FoundTerminal::note() {
    fd_ = open("/dev/tty", O_RDWR | O_CLOEXEC);
    valid_ = fd_ >= 0 && tcgetattr(fd_, &modes_) == 0;
    terminalpc::TerminalCapabilities caps;
    if (terminalpc::loadTerminalCapabilities(nullptr, caps)) clearSequence_ = caps.clear;
}

namespace {

const char Reset[] = "\033(B\017\033[?25h";   // G0 as ASCII, shifted in, the cursor shown

}   // namespace

void FoundTerminal::restore() const {
    if (!valid_) return;
    tcsetattr(fd_, TCSADRAIN, &modes_);
    ssize_t ignored = write(fd_, Reset, sizeof Reset - 1);
    (void)ignored;
}

void FoundTerminal::restoreAtOnce() const {
    if (!valid_) return;
    tcsetattr(fd_, TCSANOW, &modes_);
    char path[40];
    (void)std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd_);
    // Opening the /proc path, unlike dup(), makes a new open file description, so O_NONBLOCK holds
    // for this write and leaves fd_ blocking as before.
    int out = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (out < 0) return;
    terminalpc::sendUntil(out, Reset, sizeof Reset - 1, terminalpc::deadlineIn(500));
    close(out);
}

void FoundTerminal::clear() const {
    if (!valid_ || clearSequence_.empty()) return;
    ssize_t ignored = write(fd_, clearSequence_.data(), clearSequence_.size());
    (void)ignored;
}

void FoundTerminal::dropTypedAhead() const {
    if (valid_) tcflush(fd_, TCIFLUSH);
}

void FoundTerminal::giveTo(pid_t group) const {
    if (valid_) tcsetpgrp(fd_, group);
}

}   // namespace linuxhost
