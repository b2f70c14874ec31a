// Any menu KESTRIL writes comes back byte for byte from KESTRIL -E when
// every answer is kept. The input is the keys of the session that writes the
// menu (passwords, items, an own submenu or the default one, omitted or not).
#include "builder/builder.h"
#include "pc/virtual/hostFile.h"
#include "tests/fuzz/fuzzMachine.h"
#include "tests/support/keepEveryAnswer.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzzing::scratchDirectory();
    std::remove((dir + "/MENU.DAT").c_str());
    std::remove((dir + "/MENU.OLD").c_str());
    {
        virtualpc::VirtualPc pc;
        pc.setHostDirectory(dir);
        fuzzing::KeyFeeder feeder(data, size);
        pc.setDriver(&feeder);
        pc.run(kestrilMain, {"KESTRIL"});
    }
    std::string written;
    if (!virtualpc::readHostFile(dir + "/MENU.DAT", written)) return 0;   // not saved
    virtualpc::VirtualPc pc;
    pc.setHostDirectory(dir);
    testing_support::KeepEveryAnswer keep;
    pc.setDriver(&keep);
    auto result = pc.run(kestrilMain, {"KESTRIL", "-E"});
    // A menu the builder wrote is never refused, and keeping every answer
    // writes it again exactly.
    if (!result.ended || result.exitCode != 0 || !keep.saved) __builtin_trap();
    if (virtualpc::hostFileBytes(dir + "/MENU.DAT") != written) __builtin_trap();
    return 0;
}
