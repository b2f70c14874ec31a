// Any menu KESTRIL writes comes back byte for byte from KESTRIL -E when
// every answer is kept. The input is the keys of the session that writes the
// menu (passwords, items, an own submenu or the default one, omitted or not),
// or after a '#' a menu file written by hand, which KESTRIL -E refuses or
// writes back byte for byte.
#include "builder/builder.h"
#include "pc/virtual/hostFile.h"
#include "tests/fuzz/fuzzMachine.h"
#include "tests/support/keepEveryAnswer.h"

#include <cstdio>

namespace {

// KESTRIL -E keeping every answer of any file: it refuses the file before
// the first question and leaves it alone, or writes it back byte for byte.
int keptByteForByte(const std::string& dir, const std::string& file) {
    {
        std::FILE* out = std::fopen((dir + "/MENU.DAT").c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    virtualpc::VirtualPc pc;
    pc.setHostDirectory(dir);
    testing_support::KeepEveryAnswer keep;
    pc.setDriver(&keep);
    auto result = pc.run(kestrilMain, {"KESTRIL", "-E"});
    if (!result.ended) __builtin_trap();
    if (result.exitCode == 0 && !keep.saved) __builtin_trap();
    if (virtualpc::hostFileBytes(dir + "/MENU.DAT") != file) __builtin_trap();
    return 0;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzzing::scratchDirectory();
    std::remove((dir + "/MENU.DAT").c_str());
    std::remove((dir + "/MENU.OLD").c_str());
    // An input that starts with '#' is a menu file as anyone may write it.
    if (size > 0 && data[0] == '#') return keptByteForByte(dir, std::string((const char*)data + 1, size - 1));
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
