#include "pc/virtual/screenDump.h"
#include "pc/virtual/codePage437.h"

#include <cstdio>

namespace virtualpc {

std::string screenRow(const VirtualPc& pc, int row) {
    std::string line;
    // What a person sees: a character in its background colour is a blank.
    bool monochrome = pc.mode() == VideoModeMonochrome;
    // A character the cell's byte does not show is its text; the cell a wide
    // one covers adds nothing.
    for (int column = 0; column < ScreenColumns; column++) {
        if (looksBlank(pc.cellAttribute(row, column), monochrome))
            line += ' ';
        else if (pc.cellColumns(row, column) == 0)
            continue;
        else if (!pc.cellText(row, column).empty())
            line += pc.cellText(row, column);
        else
            line += glyphOf(pc.cellChar(row, column));
    }
    return line;
}

std::string screenText(const VirtualPc& pc) {
    std::string out = "screen\n";
    for (int row = 0; row < ScreenRows; row++) out += screenRow(pc, row) + "\n";
    return out;
}

std::string attributeText(const VirtualPc& pc) {
    std::string out = "attributes\n";
    char hex[4];
    for (int row = 0; row < ScreenRows; row++) {
        for (int column = 0; column < ScreenColumns; column++) {
            (void)std::snprintf(hex, sizeof hex, "%02X", pc.cellAttribute(row, column));
            out += hex;
        }
        out += "\n";
    }
    return out;
}

std::string cursorLine(const VirtualPc& pc) {
    char line[96];
    (void)std::snprintf(line, sizeof line, "cursor %d %d %s mode %d border %d\n", pc.cursorRow(), pc.cursorColumn(),
                        pc.cursorShown() ? "shown" : "hidden", pc.mode(), pc.border());
    return line;
}

std::string screenDump(const VirtualPc& pc) {
    return screenText(pc) + attributeText(pc) + cursorLine(pc);
}

}   // namespace virtualpc
