// Code page 437 glyphs as Unicode.
#pragma once
#include <string>

namespace virtualpc {
extern const char32_t CodePage437[256];
std::string utf8Of(char32_t c);
std::string glyphOf(unsigned char cell);   // UTF-8 of the glyph of one screen byte
// The code page 437 byte for a Unicode character (80h-FFh and the printable
// ASCII ones), or -1: the reverse of CodePage437.
int codePage437ByteOf(char32_t c);
// A character in its own background colour shows as a blank on a real
// screen (on a monochrome adapter: the attributes that show nothing).
inline bool looksBlank(unsigned char attribute, bool monochrome) {
    return monochrome ? (attribute & 0x77) == 0 : (attribute & 0x8F) == ((attribute >> 4) & 0x07);
}
}   // namespace virtualpc
