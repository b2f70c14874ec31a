// Text files of a UTF-8 host as the code page 437 cells a DOS program
// knows: each character one byte, and back again.
#pragma once
#include <string>
#include <vector>

namespace virtualpc {

// The cell for a character code page 437 does not hold (■).
constexpr unsigned char ReplacementCell = 0xFE;

// The characters of BYTES, each as its UTF-8 bytes; false when BYTES is not
// valid UTF-8 (or holds a NUL).
bool utf8Characters(const std::string& bytes, std::vector<std::string>* characters);

// The cell of one character: ASCII as it is, a character of the upper half
// of code page 437 as its byte, anything else ReplacementCell.
unsigned char cellOfCharacter(const std::string& character);

// A line the program was given with replacement cells in it, and the
// characters they stood for: what is written back is looked up here.
struct ServedLine {
    std::string cells;
    std::vector<std::string> characters;   // one per cell
};

// Cells as UTF-8: the upper half as code page 437's characters; a
// replacement cell as the character it stood for in the served line around
// it that matches it best (the most cells on both sides), else ■.
std::string utf8OfCells(const std::string& cells, const std::vector<ServedLine>& served);

}   // namespace virtualpc
