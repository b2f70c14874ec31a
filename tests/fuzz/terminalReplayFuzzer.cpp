// Random shell sessions drawn through the terminal writer and replayed into
// libvterm: after every step every cell shows what the virtual PC's screen
// holds. The first byte picks the terminal description and the rows; the
// rest are the keys.
#include "shell/shell.h"
#include "tests/fuzz/fuzzMachine.h"
#include "tests/support/terminalReplay.h"

#include <fstream>

namespace {

const char* const Terminals[] = {"xterm-256color", "linux", "xterm-color"};

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static terminalpc::TerminalCapabilities caps[3];
    static bool loaded = [] {
        for (int i = 0; i < 3; i++)
            if (!terminalpc::loadTerminalCapabilities(Terminals[i], caps[i])) return false;
        return true;
    }();
    if (!loaded) __builtin_trap();
    int which = data[0] % 3;
    int rows = 25 + (data[0] / 3) % 4;
    bool sixteen = caps[which].colors >= 16;
    const std::string& dir = fuzzing::scratchDirectory();
    std::ofstream(dir + "/MENU.DAT", std::ios::binary | std::ios::trunc)
        << "MAIN,,,,BOSS\r\nWP,Write letters,C:\\WP,WP.EXE\r\nCALC,Sums,,CALC.EXE,PW\r\nDB,Data,,DB.EXE\r\n"
           "NEST,Another menu,,(NEST)MENU.DAT\r\nTOOLS,The submenu,,SWAP\r\nTOOLS,SUBMENU,,\r\nCHK,Check,,CHKDSK\r\n"
           "BACK,Back,,SWAP\r\n";
    virtualpc::VirtualPc pc;
    pc.setHostDirectory(dir);
    fuzzing::KeyFeeder keys(data + 1, size - 1);
    terminalpc::TerminalWriter writer(caps[which], true);
    writer.resize(rows, 80);
    testing_support::Replay replay(rows, 80);
    replay.feed(writer.enter());
    testing_support::ReplayDriver driver(keys, writer, replay, sixteen, rows);
    pc.setDriver(&driver);
    pc.powerOn(3);
    pc.run(menuMain, {"MENU", "-I1"});
    if (!driver.firstDifference.empty()) {
        std::fprintf(stderr, "%s: %s\n", Terminals[which], driver.firstDifference.c_str());
        __builtin_trap();
    }
    return 0;
}
