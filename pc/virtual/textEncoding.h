// UTF-8 characters, and the code page 437 cells that show them.
#pragma once
#include <string>
#include <vector>

namespace virtualpc {

// The cell for a character code page 437 does not hold (■).
constexpr unsigned char ReplacementCell = 0xFE;

// The characters of BYTES, each as its UTF-8 bytes; false when BYTES is not
// valid UTF-8 (or holds a NUL).
bool utf8Characters(const std::string& bytes, std::vector<std::string>* characters);

// The code of one character's UTF-8 bytes (a byte alone: its value).
char32_t codeOf(const std::string& character);

// The cell of one character: ASCII as it is, a character of the upper half
// of code page 437 as its byte, anything else ReplacementCell.
unsigned char cellOfCharacter(const std::string& character);

}   // namespace virtualpc
