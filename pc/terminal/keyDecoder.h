// Turns the bytes a Unix terminal sends into PC keystrokes: xterm and Linux
// console escape sequences, control characters, Alt as an Esc prefix, and
// UTF-8 characters that code page 437 has.
#pragma once
#include "pc/virtual/keyNames.h"

#include <deque>
#include <string>

namespace terminalpc {

class KeyDecoder {
public:
    // One byte from the terminal.
    void feed(unsigned char byte);
    // No byte came for a while: a lone Esc (or an unfinished sequence) is
    // taken as it stands.
    void timeout();
    bool waitingForMore() const { return !pending.empty(); }
    // The next decoded keystroke, if any.
    bool next(virtualpc::KeyStroke& stroke);
    bool hasKeys() const { return !ready.empty(); }
    // The next report of the mouse (xterm's SGR mode), if any: button code
    // (0 left, 2 right, +32 motion, 64 and 65 the wheel), the 0-based cell,
    // and whether the button went down (or moved) rather than up.
    struct MouseEvent {
        int button, column, row;
        bool down;
    };
    bool nextMouse(MouseEvent& event) {
        if (mouseReports.empty()) return false;
        event = mouseReports.front();
        mouseReports.pop_front();
        return true;
    }

private:
    void decodePending(bool final);
    void mouseReport(const std::string& params, char final);
    void sequenceKey(const std::string& params, char final);
    bool altKey(unsigned char second);
    bool decodeEscape(const std::string& s, size_t& used, bool final);
    void emitName(const std::string& name);
    void emitCharacter(unsigned char c);
    std::string pending;
    std::deque<virtualpc::KeyStroke> ready;
    std::deque<MouseEvent> mouseReports;
};

}   // namespace terminalpc
