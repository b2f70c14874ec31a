// The text form of a screen: 25 rows of glyphs, 25 rows of attribute bytes
// in hex, and a line for the cursor, the mode and the border.
#pragma once
#include "pc/virtual/virtualPc.h"
#include <string>

namespace virtualpc {
std::string screenText(const VirtualPc& pc);           // "screen" and 25 rows
std::string attributeText(const VirtualPc& pc);        // "attributes" and 25 rows
std::string cursorLine(const VirtualPc& pc);           // "cursor ROW COL shown|hidden mode N border N"
std::string screenDump(const VirtualPc& pc);           // all three
std::string screenRow(const VirtualPc& pc, int row);   // one row of glyphs
}   // namespace virtualpc
