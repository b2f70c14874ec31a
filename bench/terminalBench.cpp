// Runs a menu program in an 80 x 25 pseudo-terminal and measures it: the
// first complete screen (time and bytes); Down, Up, Tab, End, a first
// letter and PgDn (bytes and time, medians of five); a burst of 1000 keys;
// CPU, bytes and wake-ups over 10 idle seconds; peak memory; Esc to exit.
// Usage: terminalBench NAME -- PROGRAM ARGS...   (prints one line of figures)
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

int master = -1;
pid_t child = -1;

double since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Reads until the output has been quiet for quietMs; returns bytes read and
// the time of the last byte after start.
struct Burst { size_t bytes; double lastByteMs; };
Burst readBurst(Clock::time_point start, int quietMs, int limitMs = 5000) {
    Burst b{0, 0};
    auto last = Clock::now();
    while (since(start) < limitMs) {
        pollfd p{master, POLLIN, 0};
        int r = poll(&p, 1, 5);
        if (r > 0) {
            char buffer[65536];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            b.bytes += (size_t)n;
            b.lastByteMs = since(start);
            last = Clock::now();
        } else if (b.bytes > 0 && since(last) >= quietMs) {
            break;
        }
    }
    return b;
}

long cpuTicks() {
    std::ifstream in("/proc/" + std::to_string(child) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    std::vector<std::string> fields;
    size_t i = close + 2;
    while (i < all.size()) {
        size_t j = all.find(' ', i);
        if (j == std::string::npos) j = all.size();
        fields.push_back(all.substr(i, j - i));
        i = j + 1;
    }
    return fields.size() > 12 ? std::atol(fields[11].c_str()) + std::atol(fields[12].c_str()) : 0;
}

// Voluntary and involuntary context switches: each wake-up is one.
long contextSwitches() {
    std::ifstream in("/proc/" + std::to_string(child) + "/status");
    std::string line;
    long total = 0;
    while (std::getline(in, line))
        if (line.find("ctxt_switches:") != std::string::npos) total += std::atol(line.c_str() + line.find(':') + 1);
    return total;
}

long peakKilobytes() {
    std::ifstream in("/proc/" + std::to_string(child) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: terminalBench NAME -- PROGRAM ARGS...\n");
        return 2;
    }
    const char* name = argv[1];
    winsize ws{25, 80, 0, 0};
    auto start = Clock::now();
    child = forkpty(&master, nullptr, nullptr, &ws);
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    Burst first = readBurst(start, 400);
    // Each key five times; the median bytes and time to the last byte.
    struct Key { const char* label; const char* bytes[5]; };
    const Key keys[] = {
        {"down", {"\x1bOB", "\x1bOB", "\x1bOB", "\x1bOB", "\x1bOB"}},   // xterm in keypad-transmit mode
        {"up", {"\x1bOA", "\x1bOA", "\x1bOA", "\x1bOA", "\x1bOA"}},
        {"tab", {"\t", "\t", "\t", "\t", "\t"}},
        {"end", {"\x1bOF", "\x1bOH", "\x1bOF", "\x1bOH", "\x1bOF"}},
        {"letter", {"d", "h", "d", "h", "d"}},
        {"pgdn", {"\x1b[6~", "\x1b[5~", "\x1b[6~", "\x1b[5~", "\x1b[6~"}},
    };
    enum { KeyKinds = sizeof keys / sizeof keys[0] };
    double keyBytes[KeyKinds], keyMs[KeyKinds];
    for (int k = 0; k < KeyKinds; k++) {
        std::vector<double> bytes, ms;
        for (const char* b : keys[k].bytes) {
            auto t = Clock::now();
            ssize_t ignored = write(master, b, std::strlen(b));
            (void)ignored;
            Burst r = readBurst(t, 150, 2000);
            bytes.push_back((double)r.bytes);
            ms.push_back(r.lastByteMs);
        }
        keyBytes[k] = median(bytes);
        keyMs[k] = median(ms);
    }
    // A burst of 1000 Down and Up keys in one write: the time until the
    // screen is quiet again.
    std::string burst;
    for (int i = 0; i < 500; i++) burst += "\x1bOB\x1bOA";
    auto burstStart = Clock::now();
    for (size_t done = 0; done < burst.size();) {
        ssize_t n = write(master, burst.data() + done, burst.size() - done);
        if (n <= 0) break;
        done += (size_t)n;
        readBurst(Clock::now(), 0, 1);
    }
    double burstMs = readBurst(burstStart, 300, 20000).lastByteMs;
    // Ten idle seconds: CPU, bytes (the clock), wake-ups.
    long before = cpuTicks();
    long switchesBefore = contextSwitches();
    auto idleStart = Clock::now();
    size_t idleBytes = readBurst(idleStart, 20000, 10000).bytes;
    double idleSeconds = since(idleStart) / 1000.0;
    long ticks = cpuTicks() - before;
    long wakeups = contextSwitches() - switchesBefore;
    double cpuPercent = 100.0 * ((double)ticks / (double)sysconf(_SC_CLK_TCK)) / idleSeconds;
    long peak = peakKilobytes();
    // Esc: the time until the program has ended.
    auto escStart = Clock::now();
    ssize_t ignored = write(master, "\x1b", 1);
    (void)ignored;
    double escMs = -1;
    for (int i = 0; i < 2000; i++) {
        readBurst(Clock::now(), 0, 2);
        if (waitpid(child, nullptr, WNOHANG) == child) {
            escMs = since(escStart);
            child = -1;
            break;
        }
    }
    if (child > 0) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    std::printf("%s first_ms=%.1f first_bytes=%zu", name, first.lastByteMs, first.bytes);
    for (int k = 0; k < KeyKinds; k++) std::printf(" %s_bytes=%.0f %s_ms=%.1f", keys[k].label, keyBytes[k], keys[k].label, keyMs[k]);
    std::printf(" burst_ms=%.1f idle_cpu_percent=%.3f idle_bytes=%zu idle_wakeups=%ld peak_kb=%ld esc_ms=%.1f\n", burstMs,
                cpuPercent, idleBytes, wakeups, peak, escMs);
    return 0;
}
