/*
 * Turns the name of a keystroke, or a single typed character, into a scan code, a character and
 * the shift bits held. keyStrokeOf tries the forms in a fixed order: a hexadecimal word, a lone
 * character, then shift prefixes followed by a named key or a key of the layout. The answers come
 * from constant tables and a little arithmetic on scan codes, so no call depends on an earlier
 * one. The stroke is written only on success; after false it holds what the caller had in it.
 */
#include "pc/virtual/keyNames.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace virtualpc {

namespace {

// Scan codes of the US layout, unshifted and shifted characters.
struct Layout {
    u8 scan;
    char plain;
    char shifted;
};
// clang-format off
const Layout Keys[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'}, {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'}, {0x39, ' ', ' '},
};
// clang-format on

const Layout* layoutOf(char c, bool& shifted) {
    // The plain character is compared first, so the space, the same in both columns, counts as
    // unshifted.
    for (const Layout& k : Keys) {
        if (k.plain == c) {
            shifted = false;
            return &k;
        }
        if (k.shifted == c) {
            shifted = true;
            return &k;
        }
    }
    // Here shifted stays unset: callers must test the pointer before they read it.
    return nullptr;
}

// A character of 0 means the key gives its scan code alone.
struct Named {
    const char* name;
    u8 scan;
    u8 character;
};
// clang-format off
const Named Plain[] = {
    {"Enter", ScanEnter, 13}, {"Esc", ScanEsc, 27}, {"Tab", ScanTab, 9}, {"Backspace", ScanBackspace, 8},
    {"Space", 0x39, ' '}, {"Up", 0x48, 0}, {"Down", 0x50, 0}, {"Left", 0x4B, 0},
    {"Right", 0x4D, 0}, {"Home", 0x47, 0}, {"End", 0x4F, 0}, {"PgUp", 0x49, 0},
    {"PgDn", 0x51, 0}, {"Ins", 0x52, 0}, {"Del", 0x53, 0}, {"NumLock", ScanNumLock, 0},
    {"CapsLock", ScanCapsLock, 0}, {"ScrollLock", ScanScrollLock, 0},
};
// clang-format on

// With Ctrl held, the BIOS gives these words for the cursor keys.
// clang-format off
const Named CtrlCursor[] = {
    {"Left", 0x73, 0}, {"Right", 0x74, 0}, {"End", 0x75, 0}, {"PgDn", 0x76, 0},
    {"Home", 0x77, 0}, {"PgUp", 0x84, 0}, {"Up", 0x8D, 0}, {"Down", 0x91, 0},
    {"Enter", ScanEnter, 10}, {"Backspace", ScanBackspace, 0x7F}, {"Esc", ScanEsc, 27}, {"Break", ScanScrollLock, 0},
    {"Space", 0x39, ' '},
};
// clang-format on

bool functionKey(const std::string& name, int& n) {
    // The length test lets a bare "F", as left from "Alt+F", go on to the letter key.
    if (name.size() < 2 || (name[0] != 'F' && name[0] != 'f')) return false;
    for (size_t i = 1; i < name.size(); i++)
        if (!std::isdigit((unsigned char)name[i])) return false;
    n = std::atoi(name.c_str() + 1);
    return n >= 1 && n <= 10;
}

bool equalNoCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

}   // namespace

// The shift comes from the character itself: 'a' gives 1Eh with no shift, 'A' gives 1Eh with
// ShiftLeft.
bool keyStrokeOfCharacter(unsigned char c, KeyStroke& stroke) {
    bool shifted;
    const Layout* k = layoutOf((char)c, shifted);
    if (!k) return false;
    stroke = {k->scan, c, (u8)(shifted ? ShiftLeft : 0)};
    return true;
}

namespace {

// The first scan codes of F1..F10 with each shift, the distance from a digit
// row key to its Alt form (Alt+1 is 78h), and the Ctrl characters of the
// keys that have one without being letters.
enum { FunctionKeys = 0x3B, ShiftFunctionKeys = 0x54, CtrlFunctionKeys = 0x5E, AltFunctionKeys = 0x68 };
// The range takes in - and = after the digits, so Alt+= is 0Dh + 76h = 83h.
enum { DigitRowFirst = 0x02, DigitRowLast = 0x0D, AltDigitRowOffset = 0x76 };
struct CtrlKey {
    char key;
    u8 scan, character;
};
// Looked up by the unshifted character: Ctrl+6 is found, Ctrl+^ is not. The 0 for '2' is a real
// result, told from failure by the return value.
const CtrlKey CtrlKeys[] = {{'2', 0x03, 0x00}, {'6', 0x07, 0x1E}, {'-', 0x0C, 0x1F},
                            {'[', 0x1A, 0x1B}, {']', 0x1B, 0x1D}, {'\\', 0x2B, 0x1C}};

// 0xSSCC: the BIOS word itself.
bool keyStrokeOfWord(const std::string& name, KeyStroke& stroke) {
    char* end;
    // The caller has checked the length and the 0x, so the digits start at index 2. 0x1C0D splits
    // into scan code 1Ch and character 0Dh.
    unsigned long word = std::strtoul(name.c_str() + 2, &end, 16);
    if (*end) return false;
    stroke = {(u8)(word >> 8), (u8)word, 0};
    return true;
}

// Shift+, Ctrl+ and Alt+ before the key's name: their bits, and the key.
bool heldShifts(std::string& key, u8& held) {
    held = 0;
    for (;;) {
        size_t plus = key.find('+');
        // A plus at the very end is the key, not a separator: "Ctrl++" loses "Ctrl+" and leaves
        // "+". A name without a plus passes unchanged with no shifts held.
        if (plus == std::string::npos || plus + 1 >= key.size()) return true;
        std::string mod = key.substr(0, plus);
        if (equalNoCase(mod, "Shift"))
            held |= ShiftLeft;
        else if (equalNoCase(mod, "Ctrl"))
            held |= ShiftCtrl;
        else if (equalNoCase(mod, "Alt"))
            held |= ShiftAlt;
        else
            return false;
        // Going round again allows several prefixes in any order, as in "Ctrl+Alt+X".
        key = key.substr(plus + 1);
    }
}

// A named key: F1..F10, the cursor keys with Ctrl, the rest of the table.
bool namedKeyStroke(const std::string& key, u8 held, KeyStroke& stroke) {
    int f;
    if (functionKey(key, f)) {
        // With several shifts held one row must win: Alt before Ctrl before Shift. The keys of a
        // row are consecutive, so Shift+F3 is 54h + 3 - 1 = 56h.
        u8 base = (held & ShiftAlt)    ? AltFunctionKeys
                  : (held & ShiftCtrl) ? CtrlFunctionKeys
                  : (held & ShiftLeft) ? ShiftFunctionKeys
                                       : FunctionKeys;
        stroke = {(u8)(base + f - 1), 0, held};
        return true;
    }
    // This must come before the plain table, which has many of the same names: Ctrl+Enter gives 10
    // here, where Enter gives 13. Names absent here, such as Tab, fall through to the plain table;
    // Break is found only with Ctrl held.
    if (held & ShiftCtrl)
        for (const Named& n : CtrlCursor)
            if (equalNoCase(key, n.name)) {
                stroke = {n.scan, n.character, held};
                return true;
            }
    for (const Named& n : Plain)
        if (equalNoCase(key, n.name)) {
            u8 character = n.character;
            if (n.scan == ScanTab && (held & ShiftLeft)) character = 0;   // Shift+Tab
            stroke = {n.scan, character, held};
            return true;
        }
    return false;
}

// A key of the layout with the shifts held: Alt gives the scan code alone,
// Ctrl the control character, Shift the shifted character.
bool characterKeyStroke(char key, u8 held, KeyStroke& stroke) {
    bool shifted;
    const Layout* k = layoutOf(key, shifted);
    if (!k) return false;
    unsigned char c = (unsigned char)key;
    if (held & ShiftAlt) {
        u8 scan = k->scan;
        if (scan >= DigitRowFirst && scan <= DigitRowLast) scan = (u8)(scan + AltDigitRowOffset);
        stroke = {scan, 0, held};
        return true;
    }
    if (held & ShiftCtrl) {
        if (std::isalpha(c)) {
            // Letters count from '@', so x and X both give 58h - 40h = 18h.
            stroke = {k->scan, (u8)(std::toupper(c) - '@'), held};
            return true;
        }
        for (const CtrlKey& ck : CtrlKeys)
            if (ck.key == key) {
                stroke = {ck.scan, ck.character, held};
                return true;
            }
        return false;
    }
    if (held & ShiftLeft) {
        // Either character of a key will do: Shift+1 and Shift+! both give '!'.
        char shiftedChar = std::isalpha(c) ? (char)std::toupper(c) : k->shifted;
        stroke = {k->scan, (u8)shiftedChar, held};
        return true;
    }
    stroke = {k->scan, c, held};
    return true;
}

}   // namespace

bool keyStrokeOf(const std::string& name, KeyStroke& stroke) {
    if (name.empty()) return false;
    if (name.size() == 6 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) return keyStrokeOfWord(name, stroke);
    // A lone character skips the prefix parsing, so "+" is simply the plus key.
    if (name.size() == 1) return keyStrokeOfCharacter((unsigned char)name[0], stroke);
    u8 held;
    std::string key = name;
    if (!heldShifts(key, held)) return false;
    // Named keys go first; their names are longer than one character, so they cannot hide a key of
    // the layout.
    if (namedKeyStroke(key, held, stroke)) return true;
    return key.size() == 1 && characterKeyStroke(key[0], held, stroke);
}

}   // namespace virtualpc
