#include "pc/terminal/keyDecoder.h"

#include <cstdio>
#include <cstdlib>

namespace terminalpc {

using virtualpc::KeyStroke;

namespace {

const char* modifierPrefix(int m) {
    switch (m) {
    case 2: return "Shift+";
    case 3: return "Alt+";
    case 4: return "Shift+Alt+";
    case 5: return "Ctrl+";
    case 6: return "Shift+Ctrl+";
    case 7: return "Alt+Ctrl+";
    case 8: return "Shift+Alt+Ctrl+";
    default: return "";
    }
}

// Final letters of CSI and SS3 sequences.
const char* letterKey(char c) {
    switch (c) {
    case 'A': return "Up";
    case 'B': return "Down";
    case 'C': return "Right";
    case 'D': return "Left";
    case 'H': return "Home";
    case 'F': return "End";
    case 'P': return "F1";
    case 'Q': return "F2";
    case 'R': return "F3";
    case 'S': return "F4";
    default: return nullptr;
    }
}

// Numbers of "CSI n ~" sequences.
const char* tildeKey(int n) {
    switch (n) {
    case 1:
    case 7: return "Home";
    case 2: return "Ins";
    case 3: return "Del";
    case 4:
    case 8: return "End";
    case 5: return "PgUp";
    case 6: return "PgDn";
    case 11: return "F1";
    case 12: return "F2";
    case 13: return "F3";
    case 14: return "F4";
    case 15: return "F5";
    case 17: return "F6";
    case 18: return "F7";
    case 19: return "F8";
    case 20: return "F9";
    case 21: return "F10";
    default: return nullptr;
    }
}

}   // namespace

void KeyDecoder::emitName(const std::string& name) {
    KeyStroke k;
    if (virtualpc::keyStrokeOf(name, k)) ready.push_back(k);
}

void KeyDecoder::emitCharacter(unsigned char c) {
    KeyStroke k;
    if (virtualpc::keyStrokeOfCharacter(c, k))
        ready.push_back(k);
    else
        ready.push_back(KeyStroke{0, c, 0});   // typed with Alt and the keypad on a PC
}

void KeyDecoder::feed(unsigned char byte, Clock::time_point at) {
    lastByteAt = at;
    pending += (char)byte;
    decodePending(false);
}

void KeyDecoder::timeout() {
    decodePending(true);
}

int KeyDecoder::millisecondsLeftForMore(Clock::time_point now) const {
    if (pending.empty()) return -1;
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastByteAt).count();
    return waited >= MoreBytesWaitMilliseconds ? 0 : MoreBytesWaitMilliseconds - (int)waited;
}

void KeyDecoder::endWaitIfOver(Clock::time_point now) {
    if (millisecondsLeftForMore(now) == 0) timeout();
}

bool KeyDecoder::next(KeyStroke& stroke) {
    if (ready.empty()) return false;
    stroke = ready.front();
    ready.pop_front();
    return true;
}

// Decodes an Esc sequence at the start of s; false when more bytes are
// needed (and final is not set). used tells how many bytes it took.
bool KeyDecoder::decodeEscape(const std::string& s, size_t& used, bool final) {
    if (s.size() == 1) {
        if (!final) return false;
        emitName("Esc");
        used = 1;
        return true;
    }
    unsigned char second = (unsigned char)s[1];
    if (second == '[' || second == 'O') {
        // CSI or SS3: parameters, then a final byte from 0x40 to 0x7E.
        size_t i = 2;
        if (second == '[' && i < s.size() && s[i] == '[') {
            // Linux console F1..F5: ESC [ [ A..E
            if (i + 1 >= s.size()) {
                if (!final) return false;
                used = s.size();
                return true;
            }
            char f = s[i + 1];
            if (f >= 'A' && f <= 'E') emitName(std::string("F") + (char)('1' + (f - 'A')));
            used = i + 2;
            return true;
        }
        // xterm's mouse report with SGR coordinates: ESC [ < b ; x ; y M|m.
        bool mouse = second == '[' && i < s.size() && s[i] == '<';
        if (mouse) i++;
        while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) {
            if (i > 24) break;   // nothing real is this long
            i++;
        }
        if (i >= s.size()) {
            if (!final && i <= 24) return false;
            used = s.size();   // an unfinished sequence: dropped
            return true;
        }
        char f = s[i];
        used = i + 1;
        if ((unsigned char)f < 0x40 || (unsigned char)f > 0x7E) {
            used = i;   // not a sequence after all: drop what came before this byte
            if (used < 2) used = 2;
            return true;
        }
        if (mouse)
            mouseReport(s.substr(3, i - 3), f);
        else
            sequenceKey(s.substr(2, i - 2), f);
        return true;
    }
    if (second == 0x1B) {   // Esc Esc: the first one is an Esc key
        emitName("Esc");
        used = 1;
        return true;
    }
    used = altKey(second) ? 2 : 1;
    return true;
}

// Never a key: a report of the mouse (button;x;y, M pressed, m released),
// or nothing.
void KeyDecoder::mouseReport(const std::string& params, char final) {
    int b = 0, x = 0, y = 0;
    if ((final == 'M' || final == 'm') && std::sscanf(params.c_str(), "%d;%d;%d", &b, &x, &y) == 3)
        mouseReports.push_back(MouseEvent{b, x - 1, y - 1, final == 'M'});
}

// A CSI or SS3 key: its number and modifier, then its final byte.
void KeyDecoder::sequenceKey(const std::string& params, char final) {
    int first = 0, modifier = 1;
    size_t semi = params.find(';');
    if (!params.empty()) first = std::atoi(params.substr(0, semi).c_str());
    if (semi != std::string::npos) modifier = std::atoi(params.substr(semi + 1).c_str());
    if (final == 'Z') {
        emitName("Shift+Tab");
    } else if (final == '~') {
        if (const char* k = tildeKey(first)) emitName(std::string(modifierPrefix(modifier)) + k);
    } else if (const char* k = letterKey(final)) {
        emitName(std::string(modifierPrefix(modifier)) + k);
    }
}

// Alt with a key: Esc, then the key's byte; false (and an Esc) for a byte
// that makes no Alt key.
bool KeyDecoder::altKey(unsigned char second) {
    if (second >= 'a' && second <= 'z')
        emitName(std::string("Alt+") + (char)(second - 32));
    else if ((second >= 'A' && second <= 'Z') || (second >= '0' && second <= '9') || second == '-' || second == '=')
        emitName(std::string("Alt+") + (char)second);
    else {
        emitName("Esc");
        return false;
    }
    return true;
}

void KeyDecoder::decodePending(bool final) {
    while (!pending.empty()) {
        unsigned char c = (unsigned char)pending[0];
        size_t used = 1;
        if (c == 0x1B) {
            if (!decodeEscape(pending, used, final)) return;
        } else if (c == '\r' || c == '\n') {
            emitName("Enter");
        } else if (c == '\t') {
            emitName("Tab");
        } else if (c == 0x7F || c == 0x08) {
            emitName("Backspace");
        } else if (c == 0) {
            emitName("Ctrl+2");
        } else if (c < 0x20) {
            if (c <= 26)
                emitName(std::string("Ctrl+") + (char)('A' + c - 1));
            else
                ready.push_back(KeyStroke{0, c, 0});
        } else if (c < 0x80) {
            emitCharacter(c);
        } else {
            // UTF-8: a lead byte and its continuation bytes, given to a
            // program that takes typed text as they are, a key word each
            // (its text is UTF-8).
            int length = (c >= 0xF5) ? 1 : (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC2) ? 2 : 1;
            if (length == 1) {
                pending.erase(0, 1);   // a stray continuation byte, or one never in UTF-8
                continue;
            }
            if ((int)pending.size() < length) {
                if (!final) return;
                pending.clear();
                return;
            }
            bool valid = true;
            for (int i = 1; i < length; i++) {
                unsigned char b = (unsigned char)pending[(size_t)i];
                bool follows = (b & 0xC0) == 0x80;
                // The shortest form of a code below D800h or from E000h to 10FFFFh.
                if (i == 1 && follows)
                    follows = c == 0xE0   ? b >= 0xA0
                              : c == 0xED ? b < 0xA0
                              : c == 0xF0 ? b >= 0x90
                              : c == 0xF4 ? b < 0x90
                                          : true;
                if (!follows) {
                    valid = false;
                    length = i;
                    break;
                }
            }
            used = (size_t)length;
            if (valid && typedTextTaken)
                for (int i = 0; i < length; i++) ready.push_back(KeyStroke{0, (unsigned char)pending[(size_t)i], 0});
        }
        pending.erase(0, used);
    }
}

}   // namespace terminalpc
