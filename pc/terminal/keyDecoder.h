// Turns the bytes a Unix terminal sends into PC keystrokes: xterm and Linux
// console escape sequences, control characters, Alt as an Esc prefix, and
// UTF-8 characters, given as their bytes to a program that takes typed
// text (else no key).
#pragma once
#include "pc/virtual/keyNames.h"

#include <chrono>
#include <deque>
#include <string>

namespace terminalpc {

class KeyDecoder {
public:
    typedef std::chrono::steady_clock Clock;
    // How long after its last byte a lone Esc (or an unfinished sequence)
    // waits for the rest: a terminal sends a sequence's bytes together, a
    // person's next key comes much later.
    static constexpr int MoreBytesWaitMilliseconds = 25;

    // One byte from the terminal, come at AT.
    void feed(unsigned char byte, Clock::time_point at = Clock::now());
    // No byte came for a while: a lone Esc (or an unfinished sequence) is
    // taken as it stands.
    void timeout();
    bool waitingForMore() const { return !pending.empty(); }
    // What is left at NOW of the wait for more bytes, in milliseconds: -1
    // when none is waited for, 0 when it is over.
    int millisecondsLeftForMore(Clock::time_point now = Clock::now()) const;
    // At NOW: a wait for more bytes that is over ends (timeout).
    void endWaitIfOver(Clock::time_point now = Clock::now());
    // The next decoded keystroke, if any.
    bool next(virtualpc::KeyStroke& stroke);
    bool hasKeys() const { return !ready.empty(); }
    // A typed character beyond ASCII reaches the program as its UTF-8 bytes,
    // a key word each; without, it is no key. The menu's key codes above 7Fh
    // are its extended keys (Home is 8Ah), which the bytes of a Cyrillic or
    // CJK character would be taken for; KESTRIL takes them as text.
    void takeTypedText(bool whole) { typedTextTaken = whole; }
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
    bool typedTextTaken = true;
    std::string pending;
    Clock::time_point lastByteAt;
    std::deque<virtualpc::KeyStroke> ready;
    std::deque<MouseEvent> mouseReports;
};

}   // namespace terminalpc
