// A virtual PC for the fuzzers: files in one scratch directory, keys from the
// fuzzer's bytes, and a bounded amount of virtual time.
#pragma once
#include "pc/virtual/keyNames.h"
#include "pc/virtual/virtualPc.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzing {

// The fuzzer's scratch directory in TMPDIR (else /tmp), made at first use
// and removed with what is in it when the fuzzer ends (its name kept in a
// buffer, which outlives the string at exit).
inline const std::string& scratchDirectory() {
    static std::string dir = [] {
        static char made[4096];
        const char* tmp = std::getenv("TMPDIR");
        std::snprintf(made, sizeof made, "%s/menufuzz.XXXXXX", tmp && tmp[0] ? tmp : "/tmp");
        std::string name = mkdtemp(made);
        std::atexit([] { std::filesystem::remove_all(made); });
        return name;
    }();
    return dir;
}

// Presses the given keys, one each time the program looks for one, then
// lets a little time pass and stops the program.
class KeyFeeder : public virtualpc::MachineDriver {
public:
    KeyFeeder(const uint8_t* keys, size_t count) : data(keys), size(count) {}
    void idle(virtualpc::VirtualPc& pc) override {
        if (++polls > 20000) throw virtualpc::ProgramStopped{};
        if (next < size) {
            uint8_t b = data[next++];
            virtualpc::KeyStroke k;
            if (b >= 0xF0) {
                pc.advance((b - 0xEF) * 3000);   // up to 48 virtual seconds
                return;
            }
            if (virtualpc::keyStrokeOfCharacter(b, k))
                pc.pressKey(k.scan, k.character, k.shifts);
            else if (b < 0x20)
                pc.pressKey(0x1C, b, 0);
            else
                pc.pressKey((uint8_t)(b - 0x50), 0, 0);   // extended keys from 0x80 on
            return;
        }
        if (tail-- > 0) {
            pc.advance(50);
            return;
        }
        throw virtualpc::ProgramStopped{};
    }

private:
    const uint8_t* data;
    size_t size;
    size_t next = 0;
    int tail = 40;
    long polls = 0;
};

}   // namespace fuzzing
