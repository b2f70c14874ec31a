// Runs a menu program in an 80 x 25 pseudo-terminal and measures it: the
// first complete screen (time, bytes, CPU); Down, Up, Tab, End, a first
// letter and PgDn, each as one press (its undo follows, not measured),
// bytes and time, medians of five, a key that draws nothing within 300 ms
// as nothing (-1); a burst of 1000 keys that ends two rows down; CPU (in
// microseconds, from the scheduler), bytes and wake-ups over 10 idle
// seconds; peak and proportional memory; Esc to exit; then the first
// screen once more from a cold page cache. Presses are made just
// after a second begins, so that a clock that ticks each second is not
// counted as a key's answer. The harness and the program share one core,
// the one the harness started on: the busy wait before a start keeps it
// awake, and the figures are the program's work, not a wake on another
// (Esc alone is measured with the program on every core).
// Usage: terminalBench NAME [--stdin FILE | --first-only] -- PROGRAM ARGS...
// (one line of figures; --first-only: the first screen alone)
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sched.h>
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
struct Burst {
    size_t bytes;
    double lastByteMs;
};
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

// The child's CPU time so far, in microseconds (the scheduler counts
// nanoseconds; /proc's stat only 10 ms ticks).
double cpuMicroseconds() {
    std::ifstream in("/proc/" + std::to_string(child) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1000.0;
}

// Waits until a wall-clock second has just begun (50 ms into it), and
// takes what the program wrote meanwhile (a clock's tick), unmeasured.
void justAfterASecond(bool spinning = false) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    long ms = ts.tv_nsec / 1000000;
    long wait = ms < 50 ? 50 - ms : 1050 - ms;
    if (spinning) {
        // Kept busy meanwhile: a start after a second of sleep would be
        // timed with the cores' wake from their idle states.
        for (auto until = Clock::now() + std::chrono::milliseconds(wait); Clock::now() < until;) {}
    } else {
        usleep((useconds_t)wait * 1000);
    }
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        char buffer[65536];
        if (read(master, buffer, sizeof buffer) <= 0) break;
    }
}

// Binds the harness, and so every child it starts, to the core it runs on;
// the cores it had are kept for a child's exit.
cpu_set_t startingCores;
void keepToThisCore() {
    int core = sched_getcpu();
    if (core < 0 || sched_getaffinity(0, sizeof startingCores, &startingCores) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    sched_setaffinity(0, sizeof one, &one);
}

// The child on every core the harness started with: an exit on the
// harness's core, with the harness reading the terminal there, took
// seconds now and then (peers too), so that is not what Esc measures.
void releaseChildFromThisCore() {
    if (CPU_COUNT(&startingCores) > 0) sched_setaffinity(child, sizeof startingCores, &startingCores);
}

// The proportional set size: each page divided among the processes that
// share it (private memory alone falls whenever a second copy runs).
long proportionalKilobytes() {
    std::ifstream in("/proc/" + std::to_string(child) + "/smaps_rollup");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 4, "Pss:") == 0) return std::atol(line.c_str() + 4);
    return 0;
}

// The files the child maps (its program and libraries): what a cold start
// must read again.
std::vector<std::string> mappedFiles() {
    std::ifstream in("/proc/" + std::to_string(child) + "/maps");
    std::vector<std::string> files;
    std::string line;
    while (std::getline(in, line)) {
        size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string path = line.substr(slash);
        if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    }
    return files;
}

// Their pages out of the page cache where nothing else holds them mapped:
// a static program's all, a shared library's only where no other process
// uses it (as on a machine where the program was not run for a while).
void evictFromCache(const std::vector<std::string>& files) {
    for (const std::string& path : files) {
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) continue;
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

pid_t startChild(char** program, const char* stdinFile) {
    winsize ws{25, 80, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        // A peer that reads its items from standard input (bemenu) gets
        // them there and still reads the keys from the terminal.
        if (stdinFile) {
            FILE* in = std::freopen(stdinFile, "r", stdin);
            if (!in) _exit(126);
        }
        execvp(program[0], program);
        _exit(127);
    }
    return pid;
}

void endChild() {
    if (child > 0) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    child = -1;
    close(master);
    master = -1;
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

void send(const char* bytes) {
    ssize_t ignored = write(master, bytes, std::strlen(bytes));
    (void)ignored;
}

// Each key as one press from the same place, five times: the press is
// measured, its undo (which brings the screen back) is not.
struct Key {
    const char* label;
    const char* press;
    const char* undo;
};
const Key Keys[] = {
    {"down", "\x1bOB", "\x1bOA"},   // xterm in keypad-transmit mode
    {"up", "\x1bOA", "\x1bOB"},
    {"tab", "\t", "\x1b[Z"},
    {"end", "\x1bOF", "\x1bOH"},
    // A letter's undo: Backspace (a filtering peer's filter emptied
    // again; the others ignore it), then Home.
    {"letter", "d", "\x7f\x1bOH"},
    {"pgdn", "\x1b[6~", "\x1b[5~"},
};
enum { KeyKinds = sizeof Keys / sizeof Keys[0] };

// The median bytes and milliseconds of KEY's press (-1: nothing drawn).
void measureKey(const Key& key, double* bytesMedian, double* msMedian) {
    bool up = std::strcmp(key.label, "up") == 0;
    // Up is measured from one row down, so that it has somewhere to go.
    if (up) {
        send("\x1bOB");
        readBurst(Clock::now(), 150, 2000);
    }
    std::vector<double> bytes, ms;
    for (int round = 0; round < 5; round++) {
        justAfterASecond();
        auto t = Clock::now();
        send(key.press);
        Burst r = readBurst(t, 150, 300);
        bytes.push_back(r.bytes == 0 ? -1.0 : (double)r.bytes);   // nothing drawn: nothing
        ms.push_back(r.bytes == 0 ? -1.0 : r.lastByteMs);
        // The undo in the same second, before the clock's next tick.
        send(key.undo);
        readBurst(Clock::now(), 150, 300);
    }
    *bytesMedian = median(bytes);
    *msMedian = median(ms);
    if (up) {
        send("\x1bOA");
        readBurst(Clock::now(), 150, 2000);
    }
}

// A burst of 1000 keys in one write that ends two rows down, so that its
// last answer differs from the screen before; the time of the last byte
// before the screen has been quiet for 100 ms, just after a second
// begins (a clock's tick is not the burst's).
double measureBurstMs() {
    std::string burst;
    for (int i = 0; i < 499; i++) burst += "\x1bOB\x1bOA";
    burst += "\x1bOB\x1bOB";
    justAfterASecond();
    auto burstStart = Clock::now();
    // The burst's end: its last byte, once 100 ms have passed without one.
    // What is read while it is being written counts too (taking the next
    // byte after the writes as the end took the clock's next tick).
    double burstMs = -1;
    for (size_t done = 0; done < burst.size();) {
        ssize_t n = write(master, burst.data() + done, burst.size() - done);
        if (n <= 0) break;
        done += (size_t)n;
        if (readBurst(Clock::now(), 0, 1).bytes > 0) burstMs = since(burstStart);
    }
    while (since(burstStart) < 20000 && (burstMs < 0 || since(burstStart) - burstMs < 100)) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5) <= 0) continue;
        char buffer[65536];
        if (read(master, buffer, sizeof buffer) <= 0) break;
        burstMs = since(burstStart);
    }
    return burstMs;
}

// Ten idle seconds: CPU, bytes (the clock), wake-ups.
struct Idle {
    size_t bytes;
    long wakeups;
    double cpuPercent;
};
Idle measureIdle() {
    double before = cpuMicroseconds();
    long switchesBefore = contextSwitches();
    auto idleStart = Clock::now();
    Idle idle;
    idle.bytes = readBurst(idleStart, 20000, 10000).bytes;
    double idleSeconds = since(idleStart) / 1000.0;
    double idleCpu = cpuMicroseconds() - before;
    idle.wakeups = contextSwitches() - switchesBefore;
    idle.cpuPercent = 100.0 * (idleCpu / 1e6) / idleSeconds;
    return idle;
}

// Esc: the time until the program has ended (-1: it did not).
double measureEscMs() {
    releaseChildFromThisCore();
    auto escStart = Clock::now();
    send("\x1b");
    for (int i = 0; i < 2000; i++) {
        readBurst(Clock::now(), 0, 2);
        if (waitpid(child, nullptr, WNOHANG) == child) {
            child = -1;
            return since(escStart);
        }
    }
    return -1;
}

// The program's first screen, and the CPU its start took (*CPU): after
// one start unmeasured, so that the measured one follows the program's own,
// not whatever ran before (a start after another program's long run, or
// after a pause, took two to three times the CPU). It goes on running.
Burst measuredStart(char** program, const char* stdinFile, double* cpu) {
    child = startChild(program, stdinFile);
    readBurst(Clock::now(), 400);
    endChild();
    // Started just after a second begins, so that a clock's first tick is
    // not taken for part of the first screen (it came within the 400 ms of
    // quiet that end it).
    justAfterASecond(true);
    auto start = Clock::now();
    child = startChild(program, stdinFile);
    Burst first = readBurst(start, 400);
    *cpu = cpuMicroseconds();
    return first;
}

}   // namespace

int main(int argc, char** argv) {
    const char* stdinFile = nullptr;
    bool firstOnly = false;
    int dashes = 2;
    if (argc > 4 && std::strcmp(argv[2], "--stdin") == 0) {
        stdinFile = argv[3];
        dashes = 4;
    } else if (argc > 3 && std::strcmp(argv[2], "--first-only") == 0) {
        firstOnly = true;
        dashes = 3;
    }
    if (argc < dashes + 2 || std::strcmp(argv[dashes], "--") != 0) {
        (void)std::fprintf(stderr, "usage: terminalBench NAME [--stdin FILE | --first-only] -- PROGRAM ARGS...\n");
        return 2;
    }
    const char* name = argv[1];
    char** program = argv + dashes + 1;
    keepToThisCore();
    double startCpu;
    Burst first = measuredStart(program, stdinFile, &startCpu);
    if (firstOnly) {
        // The start alone, for comparing builds: the first screen's time,
        // bytes and CPU.
        endChild();
        std::printf("%s first_ms=%.2f first_bytes=%zu startup_cpu_ms=%.3f\n", name, first.lastByteMs, first.bytes,
                    startCpu / 1000.0);
        return 0;
    }
    double keyBytes[KeyKinds], keyMs[KeyKinds];
    for (int k = 0; k < KeyKinds; k++) measureKey(Keys[k], &keyBytes[k], &keyMs[k]);
    double burstMs = measureBurstMs();
    Idle idle = measureIdle();
    long peak = peakKilobytes();
    long proportional = proportionalKilobytes();
    std::vector<std::string> files = mappedFiles();
    double escMs = measureEscMs();
    endChild();
    // Once more from a cold page cache: the first screen only.
    evictFromCache(files);
    justAfterASecond(true);
    auto coldStart = Clock::now();
    child = startChild(program, stdinFile);
    double coldMs = readBurst(coldStart, 400).lastByteMs;
    endChild();
    std::printf("%s first_ms=%.2f first_bytes=%zu startup_cpu_ms=%.3f cold_first_ms=%.2f", name, first.lastByteMs,
                first.bytes, startCpu / 1000.0, coldMs);
    for (int k = 0; k < KeyKinds; k++)
        std::printf(" %s_bytes=%.0f %s_ms=%.1f", Keys[k].label, keyBytes[k], Keys[k].label, keyMs[k]);
    std::printf(
        " burst_ms=%.1f idle_cpu_percent=%.4f idle_bytes=%zu idle_wakeups=%ld peak_kb=%ld pss_kb=%ld esc_ms=%.1f\n",
        burstMs, idle.cpuPercent, idle.bytes, idle.wakeups, peak, proportional, escMs);
    return 0;
}
