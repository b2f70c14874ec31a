// The terminal tests' harness: the terminal menu on a pseudo-terminal
// (PtyChild) and a program in a tmux window (TmuxWindow), with the keys a
// terminal sends for them. Header only, for the terminal test files.
#pragma once
#include <gtest/gtest.h>

#include "pc/virtual/hostFile.h"
#include "tests/support/machineHarness.h"
#include "tests/support/screenColumns.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testing_support {

inline bool haveTmux() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// Starts the terminal menu on a pseudo-terminal, as a foreground job under a
// small session leader (as a login shell would run it: a stopped job must not
// be in an orphaned process group, or the system discards its stop).
struct PtyChild {
    int master = -1;
    pid_t leader = -1;
    pid_t pid = -1;   // the menu itself
    testing_support::ScratchDirectory dir;

    // MODE is the menu's first word: by default the DOS hand-off only.
    explicit PtyChild(const std::string& menuBytes, unsigned short rows = 25, unsigned short columns = 80,
                      const char* extraEnvironment = nullptr, const char* mode = "--hand-off") {
        dir.write("MENU.DAT", menuBytes);
        int pidPipe[2];
        if (pipe(pidPipe) != 0) return;
        winsize ws{rows, columns, 0, 0};
        leader = forkpty(&master, nullptr, nullptr, &ws);
        if (leader == 0) {
            close(pidPipe[0]);
            (void)signal(SIGTTOU, SIG_IGN);
            pid_t job = fork();
            if (job == 0) {
                setpgid(0, 0);
                tcsetpgrp(STDIN_FILENO, getpid());
                (void)signal(SIGTTOU, SIG_DFL);
                if (chdir(dir.path().c_str()) != 0) _exit(111);
                setenv("TERM", "xterm-256color", 1);
                if (extraEnvironment) putenv((char*)extraEnvironment);
                execl(MENU_TERMINAL_PATH, MENU_TERMINAL_PATH, mode, (char*)nullptr);
                _exit(112);
            }
            setpgid(job, job);
            ssize_t ignored = write(pidPipe[1], &job, sizeof job);
            (void)ignored;
            int status = 0;
            while (waitpid(job, &status, 0) != job) {}
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        close(pidPipe[1]);
        if (read(pidPipe[0], &pid, sizeof pid) != (ssize_t)sizeof pid) pid = -1;
        close(pidPipe[0]);
    }
    ~PtyChild() {
        if (pid > 0) kill(pid, SIGKILL);
        if (leader > 0) {
            kill(leader, SIGKILL);
            waitpid(leader, nullptr, 0);
        }
        if (master >= 0) close(master);
    }
    // Reads what the menu writes until TEXT shows or the time is up.
    bool readUntil(const std::string& text, int milliseconds = 5000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char b[4096];
                ssize_t n = read(master, b, sizeof b);
                if (n <= 0) {
                    closed = true;   // every byte read: the menu's side is gone
                    return output.find(text) != std::string::npos;
                }
                output.append(b, (size_t)n);
            }
            if (output.find(text) != std::string::npos) return true;
        }
        return false;
    }
    void send(const std::string& bytes) {
        ssize_t ignored = write(master, bytes.data(), bytes.size());
        (void)ignored;
    }
    // How many bytes the menu has read so far, from the terminal and
    // anything else (rchar in /proc), or -1.
    long long bytesRead() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/io");
        std::string word;
        long long count = -1;
        while (in >> word)
            if (word == "rchar:" && in >> count) break;
        return count;
    }
    // Types BYTES and waits until the menu has read them: true once it has,
    // false if the time is up first.
    bool typeAndWaitUntilRead(const std::string& bytes, int milliseconds = 5000) {
        long long before = bytesRead();
        send(bytes);
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (before >= 0 && std::chrono::steady_clock::now() < end) {
            if (bytesRead() >= before + (long long)bytes.size()) return true;
            readUntil("\x01never", 10);   // what it writes meanwhile, so that it never waits on us
        }
        return false;
    }
    char state() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t close = all.rfind(')');
        return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
    }
    // The menu's exit code, or -1 with the signal that ended it.
    // Waits for the menu to end, reading what it writes to the last byte:
    // its exit code, or -1 with the signal that ended it, or -2 after 3 s.
    int waitExit(int* signalNumber = nullptr) {
        int status = 0;
        bool reaped = false;
        for (int i = 0; i < 300 && !closed && !reaped; i++) {
            readUntil("\x01never", 10);
            reaped = waitpid(leader, &status, WNOHANG) == leader;
        }
        if (!reaped && !closed) return -2;
        if (!reaped) waitpid(leader, &status, 0);   // the terminal closed: it is ending
        for (int i = 0; i < 300 && !closed; i++) readUntil("\x01never", 10);
        leader = -1;
        pid = -1;
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (signalNumber) *signalNumber = code >= 128 ? code - 128 : 0;
        return code >= 128 ? -1 : code;
    }
    bool cooked() const {
        termios t;
        if (tcgetattr(master, &t) != 0) return false;
        return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG);
    }
    std::string output;
    bool closed = false;
};

inline const char SmallMenu[] = "T,,,\r\nONE,First,,A\r\nBAD,Missing,,(NEST)NOFILE.DAT\r\n";

// What a terminal sends for the keys the pseudo-terminal tests press.
namespace typed {
inline const std::string Enter = "\r", Tab = "\t", Esc = "\x1b", Space = " ", CtrlC = "\x03";
}

// A tmux window of the given size running a program in a scratch directory;
// screen() is what a person sees there.
struct TmuxWindow {
    testing_support::ScratchDirectory dir;
    testing_support::ScratchDirectory sockets;   // tmux leaves its socket behind: here, and removed
    std::string tmux;
    // FILES (name, bytes) are written after the samples, before the program starts.
    TmuxWindow(int columns, int rows, const std::string& environment, const std::string& program,
               const std::vector<std::pair<std::string, std::string>>& files = {}) {
        tmux = "tmux -S " + sockets.path() + "/tmux ";
        for (const char* name : {"MENU.DAT", "MORE.DAT"}) {
            dir.write(name, virtualpc::hostFileBytes(std::string(MENU_SOURCE_DIR) + "/examples/" + name));
        }
        for (auto& f : files) dir.write(f.first, f.second);
        testing_support::commandOutput(tmux + "new-session -d -x " + std::to_string(columns) + " -y " +
                                       std::to_string(rows) + " -s m \"cd '" + dir.path() + "' && " + environment +
                                       " TERM=xterm-256color " + program + "; echo EXITCODE=\\$?; sleep 5\"");
    }
    ~TmuxWindow() { testing_support::commandOutput(tmux + "kill-server"); }
    std::string screen() { return testing_support::commandOutput(tmux + "capture-pane -p -t m"); }
    // The screen with its colours, as capture-pane -e gives them.
    std::string screenWithColours() { return testing_support::commandOutput(tmux + "capture-pane -p -e -t m"); }
    // The screen once it shows TEXT, or after TRIES looks 50 ms apart.
    std::string waitFor(const std::string& text, int tries = 100) {
        for (int i = 0; i < tries; i++) {
            std::string s = screen();
            if (s.find(text) != std::string::npos) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return screen();
    }
    void keys(const std::string& k) { testing_support::commandOutput(tmux + "send-keys -t m " + k); }
};

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

}   // namespace testing_support
