// Drives a program in the virtual PC from a script of keys, waits, lock
// changes and screen prints.
#pragma once
#include "pc/virtual/keyNames.h"
#include "pc/virtual/virtualPc.h"

#include <functional>
#include <string>
#include <vector>

namespace virtualpc {

struct ScriptStep {
    enum Kind { Key, Wait, Lock, Screen, Mouse } kind;
    enum MouseAction { Move, Click, DoubleClick, Wheel };
    KeyStroke stroke{};
    MouseAction mouseAction = Move;
    int row = 0, column = 0;
    u8 button = MouseLeftButton;
    int notches = 0;
    long centiseconds = 0;
    u8 lockBit = 0;
    bool lockOn = false;
};

// Seconds as the scripts and vpc's --after write them ("2", "0.5"): false
// unless a number from 0 to 10 000 000.
bool parseSeconds(const std::string& text, long& centiseconds);

// Parses a script; on a bad line returns false with a message naming it.
bool parseScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);

class ScriptDriver : public MachineDriver {
public:
    ScriptDriver(std::vector<ScriptStep> script, long afterCentiseconds)
        : steps(std::move(script)), after(afterCentiseconds) {}
    void idle(VirtualPc& pc) override;
    // Called for every "screen" step.
    std::function<void(const VirtualPc&)> onScreen;
    // Virtual time that passes per poll while waiting.
    long quantum = 1;

private:
    std::vector<ScriptStep> steps;
    size_t next = 0;
    long waitLeft = 0;
    long after;
    bool afterStarted = false;
    int mousePolls = 0;
    size_t mouseLeft = 0;
    bool mouseToSettle = false;   // a mouse line's events not yet acted on
};

}   // namespace virtualpc
