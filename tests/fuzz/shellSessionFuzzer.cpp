// A whole shell session: CMENU, the command line, MENU.DAT, a nested file and
// the keys, with one file operation or allocation failed. The input is five
// parts split at 0xFF bytes; the first byte of the first part picks the fault.
// runit.bat is either exactly what the same session writes without the
// fault, or absent after a failure; nothing is drawn outside the screen, no
// storage stays held, and the break guard is gone at the end.
#include "linux/handOff.h"
#include "shell/shell.h"
#include "pc/virtual/hostFile.h"
#include "screen/text.h"
#include "tests/fuzz/fuzzMachine.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> parts(const uint8_t* data, size_t size) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0xFF && out.size() < 5)
            out.emplace_back();
        else
            out.back() += (char)data[i];
    }
    out.resize(5);
    return out;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out{"MENU"};
    std::istringstream in(text);
    std::string w;
    while (in >> w && out.size() < 12) out.push_back(w);
    return out;
}

struct Outcome {
    bool ended;
    int code;
    bool hasRunit;
    std::string runit;
    virtualpc::FileOperation fault;
};

Outcome session(const std::string& dir, const std::vector<std::string>& p, int fileFault, int allocationFault) {
    std::ofstream(dir + "/MENU.DAT", std::ios::binary | std::ios::trunc) << p[2];
    std::ofstream(dir + "/NEST.DAT", std::ios::binary | std::ios::trunc) << p[3];
    std::remove((dir + "/runit.bat").c_str());
    virtualpc::VirtualPc pc;
    pc.setHostDirectory(dir);
    if (!p[0].empty()) pc.setEnvironment("CMENU", p[0]);
    pc.faults.failFileOperationNumber = fileFault;
    pc.faults.failAllocationNumber = allocationFault;
    fuzzing::KeyFeeder feeder((const uint8_t*)p[4].data(), p[4].size());
    pc.setDriver(&feeder);
    auto result = pc.run(menuMain, words(p[1]));
    if (pc.counted.droppedWrites != 0) __builtin_trap();
    if (result.ended && (pc.liveAllocations() != 0 || pc.breakGuardInstalled())) __builtin_trap();
    std::string bytes;
    bool exists = virtualpc::readHostFile(dir + "/runit.bat", bytes);
    return {result.ended, result.exitCode, exists, bytes, pc.injectedFault};
}

// Whether the words ask for the version or the usage, which end with 0 and
// write no hand-off.
bool asksVersionOrHelp(const std::vector<std::string>& p) {
    for (const std::string& part : {p[0], p[1]}) {
        std::istringstream in(part);
        std::string w;
        while (in >> w)
            if (isHelpWord(w.c_str()) || (w.size() >= 2 && (w[0] == '-' || w[0] == '/') && upcaseLetter(w[1]) == 'V'))
                return true;
    }
    return false;
}

// A hand-off the shell writes: one that comes back to MENU.BAT at its end,
// or one that leaves.
bool wellFormed(const Outcome& o) {
    handoff::HandOff h;
    return o.hasRunit && handoff::readHandOff(o.runit, &h);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int fault = data[0];
    std::vector<std::string> p = parts(data + 1, size - 1);
    const std::string& dir = fuzzing::scratchDirectory();
    Outcome clean = session(dir, p, 0, 0);
    if (clean.ended && clean.code == 0 && !wellFormed(clean) && !asksVersionOrHelp(p)) __builtin_trap();
    if (fault == 0) return 0;
    Outcome faulty = session(dir, p, fault < 0x80 ? fault : 0, fault >= 0x80 ? fault - 0x7F : 0);
    if (!faulty.ended) return 0;
    // A failed read or seek of the menu file ends the file there, as DOS
    // reading does: the menu, and so the selection, may differ.
    bool menuCut = faulty.fault == virtualpc::FileOperation::Read || faulty.fault == virtualpc::FileOperation::Seek;
    if (faulty.code == 0) {
        // Success means the very hand-off of the session without the fault.
        if (menuCut ? !wellFormed(faulty) : (faulty.hasRunit != clean.hasRunit || faulty.runit != clean.runit))
            __builtin_trap();
    } else if (faulty.hasRunit) {
        __builtin_trap();   // a failure never leaves a batch file to run
    }
    return 0;
}
