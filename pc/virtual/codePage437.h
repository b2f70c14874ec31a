// Code page 437 glyphs as Unicode.
#pragma once
#include <string>

namespace virtualpc {
extern const char32_t CodePage437[256];
std::string utf8Of(char32_t c);
std::string glyphOf(unsigned char cell);   // UTF-8 of the glyph of one screen byte
}  // namespace virtualpc
