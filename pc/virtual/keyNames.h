// Names of keystrokes ("Enter", "Shift+F3", "Alt+X", "0x1C0D", "a") and the
// (scan code, character, shift keys held) that a PC keyboard and BIOS give.
#pragma once
#include "pc/pc.h"
#include <string>

namespace virtualpc {

struct KeyStroke {
    u8 scan;
    u8 character;
    u8 shifts;   // shift-state bits held while the key goes down
};

bool keyStrokeOf(const std::string& name, KeyStroke& stroke);
// A printable character as typed on a US keyboard; false for other bytes.
bool keyStrokeOfCharacter(unsigned char c, KeyStroke& stroke);

}   // namespace virtualpc
