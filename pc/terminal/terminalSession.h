// The terminal session under the terminal machine: the terminal's modes, the
// changes made to it as a stack of paired on/off steps, and the signals that
// must put it back first. It restores only what it changed.
#pragma once
#include <csignal>
#include <cstddef>
#include <string>

namespace terminalpc {

// The terminal: standard input and output, or /dev/tty when either is not
// one (as when standard output is read by a script).
extern int terminalIn, terminalOut;
// Set by the signal handlers: the window's size changed; back from a stop.
extern volatile sig_atomic_t resized, continued;
// Mouse reports (button events and motion while a button is held, with SGR
// coordinates).
extern const char MouseReportsOn[], MouseReportsOff[];

void sendRaw(const char* bytes, size_t n);
// Writes to FD (opened without blocking) until DEADLINE (deadlineIn's
// clock), then gives up the bytes left; whether all went. Only system
// calls: a signal handler may call it.
bool sendUntil(int fd, const char* bytes, size_t n, long deadline);
long deadlineIn(long milliseconds);
// The modes saved, the handlers installed (every signal whose default ends
// the process restores the terminal first), the raw mode set.
void beginSession();
// A change of the terminal with its undo, both kept before it is made.
void takeStep(const std::string& on, const std::string& off);
void undoSteps();   // the last first; kept for taking again
void redoSteps();   // after a stop
// Every step undone, the modes and the handlers as they were.
void endSession();

}   // namespace terminalpc
