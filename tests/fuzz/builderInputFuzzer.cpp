// Fuzzes the builder's console input with a whole KESTRIL session: the input
// is the keys typed; the fields never overflow and the session always ends.
#include "builder/builder.h"
#include "tests/fuzz/fuzzMachine.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzzing::scratchDirectory();
    virtualpc::VirtualPc pc;
    pc.setHostDirectory(dir);
    fuzzing::KeyFeeder feeder(data, size);
    pc.setDriver(&feeder);
    pc.run(kestrilMain, {"KESTRIL"});
    const BuilderRecord& title = recordStore.slots[0];
    if (std::strlen(title.name) > MaxTitle || std::strlen(title.password) > MaxPassword) __builtin_trap();
    for (int i = 1; i < RecordSlots; i++) {
        const BuilderRecord& r = recordStore.slots[i];
        if (std::strlen(r.name) > MaxName || std::strlen(r.description) > MaxDescription ||
            std::strlen(r.directory) > MaxDirectory || std::strlen(r.command) > MaxCommand ||
            std::strlen(r.password) > MaxPassword)
            __builtin_trap();
    }
    return 0;
}
