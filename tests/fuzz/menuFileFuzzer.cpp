// Fuzzes the menu file loader and the screen and keys over what it loaded:
// the input is a menu file; a few fixed keys walk it.
#include "shell/shell.h"
#include "tests/fuzz/fuzzMachine.h"

#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzzing::scratchDirectory();
    {
        std::ofstream out(dir + "/MENU.DAT", std::ios::binary | std::ios::trunc);
        out.write((const char*)data, (std::streamsize)size);
    }
    std::remove((dir + "/runit.bat").c_str());
    static const uint8_t keys[] = {0x8E, 0x09, 0x8C, 0x9B, 0x8B, 0x8D, 0x8A, 'E',
                                   'x',  0x0D, 0x8E, 0x0D, 0x1B, 'a',  0x0D};
    virtualpc::VirtualPc pc;
    pc.setHostDirectory(dir);
    fuzzing::KeyFeeder feeder(keys, sizeof keys);
    pc.setDriver(&feeder);
    pc.run(menuMain, {"MENU", "-I1"});
    if (pc.liveAllocations() != 0) __builtin_trap();
    return 0;
}
