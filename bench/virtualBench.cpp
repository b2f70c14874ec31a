// In the virtual PC: BIOS and DOS calls per key press and per full redraw,
// and the time to load a 50-line menu file.
#include "pc/virtual/scriptDriver.h"
#include "pc/virtual/virtualPc.h"
#include "shell/shell.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace virtualpc;

namespace {

long allCalls(const VirtualPc& pc) {
    long n = 0;
    for (long c : pc.counted.calls) n += c;
    return n;
}

// Counts the calls made up to the first look for a key, then per key.
class Counter : public MachineDriver {
public:
    // The totals only grow, so each call notes one stage: the first draw, one idle round, then the
    // round after the key. The fourth call throws ProgramStopped, which is how this driver ends
    // the menu.
    void idle(VirtualPc& pc) override {
        long now = allCalls(pc);
        if (step == 0)
            firstDraw = now;
        else if (step == 1)
            settle = now;
        else if (step == 2)
            afterKey = now;
        else
            throw ProgramStopped{};
        step++;
        // step has just gone from 1 to 2, so settle is already taken and the key's calls all fall
        // into afterKey.
        if (step == 2) pc.pressKey(0x50, 0);   // Down
    }
    int step = 0;
    long firstDraw = 0, settle = 0, afterKey = 0;
};

}   // namespace

int main() {
    char dir[] = "/tmp/menubench.XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("virtualBench: mkdtemp");
        return 1;
    }
    std::string file = std::string(dir) + "/MENU.DAT";
    {
        // Binary mode keeps each CR LF as written, and the block closes the stream so that the
        // file is complete before the menu is loaded.
        std::ofstream out(file, std::ios::binary);
        out << "BENCH,,,\r\n";
        for (int i = 1; i < 50; i++)
            out << "ITEM " << i << ",Description of item " << i << ",C:\\DIR" << i << ",PROG" << i << ".EXE\r\n";
    }
    VirtualPc pc;
    pc.setHostDirectory(dir);
    Counter counter;
    pc.setDriver(&counter);
    {
        std::ofstream ten(file + "10", std::ios::binary);
        ten << "BENCH,,,\r\n";
        for (int i = 1; i <= 10; i++) ten << "ITEM " << i << ",Description of item " << i << ",,PROG.EXE\r\n";
    }
    if (std::rename((file + "10").c_str(), (std::string(dir) + "/TEN.DAT").c_str()) != 0) {
        std::perror("virtualBench: TEN.DAT");
        std::exit(1);
    }
    pc.run(menuMain, {"MENU", "TEN.DAT"});
    // The interval after the key also holds one idle round, which is subtracted below: totals of
    // 900, 910 and 960 give 10 per poll and 40 for the key.
    long perPoll = counter.settle - counter.firstDraw;
    std::printf("virtual full_redraw_calls=%ld down_key_calls=%ld idle_poll_calls=%ld\n", counter.firstDraw,
                counter.afterKey - counter.settle - perPoll, perPoll);

    struct Loader : MachineDriver {
        void idle(VirtualPc&) override { throw ProgramStopped{}; }
    } loader;
    pc.setDriver(&loader);
    // A lambda without captures can still reach static locals, so micros and path are static.
    static double micros;
    static const char* path;
    path = "MENU.DAT";
    pc.run(
        [](int, const char* const*) {
            menuTable = MenuTable{};
            menuTable.firstLoad = true;
            auto t = std::chrono::steady_clock::now();
            const int rounds = 2000;
            for (int i = 0; i < rounds; i++) loadMenuFile(path);
            // The mean over all rounds: 50000 microseconds in total give 25.0. The clock is read
            // before releaseMenu, so freeing is not timed.
            micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count() / rounds;
            releaseMenu();
            return 0;
        },
        {"LOAD"});
    std::printf("virtual load_50_lines_us=%.1f lines=%d\n", micros, 50);
    // rmdir removes only an empty directory, so both files go first.
    unlink(file.c_str());
    unlink((std::string(dir) + "/TEN.DAT").c_str());
    rmdir(dir);
    return 0;
}
