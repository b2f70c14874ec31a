// A driver for KESTRIL -E that keeps every answer: Enter for each question,
// "y" when asked whether to save. Header-only, for the tests and a fuzzer.
#pragma once
#include "pc/virtual/virtualPc.h"

#include <string>

namespace testing_support {

class KeepEveryAnswer : public virtualpc::MachineDriver {
public:
    void idle(virtualpc::VirtualPc& pc) override {
        if (++presses > 400) throw virtualpc::ProgramStopped{};
        std::string row;
        for (int c = 30; c < 45; c++) row += (char)pc.cellChar(10, c);
        bool saveQuestion = row == "Save This Menu?" && pc.cursorRow() == 10;
        if (saveQuestion && !saved) {
            saved = true;
            pc.pressKey(0x15, 'y');
            return;
        }
        pc.pressKey(0x1C, '\r');
    }
    bool saved = false;
    int presses = 0;
};

}   // namespace testing_support
