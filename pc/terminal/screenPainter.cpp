/*
 * Compares each visible cell of the PC's screen with what was painted last, puts the ones that
 * differ into the terminal writer, and returns the writer's bytes for the caller to send. A window
 * too small gets a wrapped notice instead, and paintScreen returns early. The ScreenPainting
 * passed in carries the memory from one call to the next: cells, border, position and whether the
 * notice is up. It must therefore stay with the same writer, and whoever disturbs the terminal
 * sets forceRedraw before the next call.
 */
#include "pc/terminal/screenPainter.h"
#include "pc/virtual/codePage437.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace terminalpc {

using virtualpc::ScreenColumns;
using virtualpc::ScreenRows;

namespace {

// TEXT in lines of at most WIDTH characters, broken at blanks.
std::vector<std::string> wrapped(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line, word;
    // Moves the gathered word into the lines. A word longer than WIDTH is cut into full-width
    // pieces first, so WIDTH must be at least 1 for the loop to end.
    auto flushWord = [&] {
        while ((int)word.size() > width) {
            if (!line.empty()) lines.push_back(line), line.clear();
            lines.push_back(word.substr(0, (size_t)width));
            word.erase(0, (size_t)width);
        }
        // Two blanks in a row, or one at the end, arrive here with no word, so runs of blanks
        // shrink to one.
        if (word.empty()) return;
        // The 1 is the blank between: at width 10, "This" and "screen" need 4 + 1 + 6 = 11, so
        // "screen" starts a new line.
        if (!line.empty() && (int)(line.size() + 1 + word.size()) > width) lines.push_back(line), line.clear();
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char c : text) {
        if (c == ' ')
            flushWord();
        else
            word += c;
    }
    flushWord();
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The notice of a window too small for the PC's screen, in the terminal's
// own colours, drawn once (again after a forced redraw).
std::string paintTooSmallNotice(const virtualpc::VirtualPc& pc, TerminalWriter& writer, ScreenPainting& state,
                                int fewestRows) {
    std::string out;
    const int lines = writer.rows(), cols = writer.columns();
    // With the notice already up and no redraw asked for, the result stays empty and nothing is
    // sent.
    if (!state.tooSmall || state.forceRedraw) {
        char size[96];
        (void)std::snprintf(size, sizeof size, "This screen needs a terminal of at least %d x %d; this one is %d x %d.",
                            ScreenColumns, fewestRows, cols, lines);
        std::vector<std::string> notice =
            wrapped(std::string(size) + (pc.leaveGuarded() ? " Make the window larger. Keys do nothing until then."
                                                           : " Make the window larger, or press q to leave. Other "
                                                             "keys do nothing until then."),
                    cols);
        CellStyle plain;   // the terminal's own colours, whatever the menu uses
        plain.foreground = plain.background = CellStyle::TerminalDefault;
        for (int y = 0; y < lines; y++)
            for (int x = 0; x < cols; x++) {
                // Every cell of the window is put, blank past the notice's end, so nothing of an
                // earlier picture stays; lines of the notice below the window's last row are lost.
                const std::string& text = y < (int)notice.size() ? notice[(size_t)y] : std::string();
                writer.put(y, x, x < (int)text.size() ? (unsigned char)text[(size_t)x] : ' ', plain);
            }
        writer.cursor(false, 0, 0);
        out = writer.update();
    }
    state.tooSmall = true;
    state.forceRedraw = false;
    return out;
}

}   // namespace

ScreenPainting::ScreenPainting() {
    std::memset(shownChar, 0xFF, sizeof shownChar);
    std::memset(shownAttribute, 0xFF, sizeof shownAttribute);
    std::memset(shownColumns, 1, sizeof shownColumns);
}

std::string paintScreen(const virtualpc::VirtualPc& pc, TerminalWriter& writer, ScreenPainting& state, bool useColour,
                        bool brightColours) {
    // Without colour the style is the monochrome one even in a colour mode, while the blank test
    // below goes by the PC's mode alone.
    auto put = [&](int y, int x, unsigned char ch, unsigned char a, bool monochrome, const std::string& text = "",
                   int columns = 1) {
        writer.put(y, x, ch, styleOfAttribute(a, monochrome || !useColour, brightColours), text, columns);
    };
    bool monochrome = pc.mode() == VideoModeMonochrome;
    // Too few rows for all 25: the spare ones at the top are left off.
    const int lines = writer.rows(), cols = writer.columns();
    const int fewestRows = ScreenRows - state.spareTopRows;
    int rowsShown = lines >= ScreenRows ? ScreenRows : fewestRows;
    int firstRow = ScreenRows - rowsShown;
    if (lines < fewestRows || cols < ScreenColumns) return paintTooSmallNotice(pc, writer, state, fewestRows);
    // The notice has overwritten the window, but the remembered cells still describe the PC's
    // screen, so they cannot be compared with.
    if (state.tooSmall) state.forceRedraw = true;
    state.tooSmall = false;
    int top = (lines - rowsShown) / 2 - firstRow, left = (cols - ScreenColumns) / 2;
    // The low three bits become the background: border 1 gives attribute 10h.
    unsigned char borderAttribute = (unsigned char)((pc.border() & 7) << 4);
    if (state.forceRedraw || state.border != pc.border() || top != state.lastTop || left != state.lastLeft) {
        // The border colour fills everything around the 80 x 25 screen.
        for (int y = 0; y < lines; y++)
            for (int x = 0; x < cols; x++)
                if (y < top + firstRow || y >= top + ScreenRows || x < left || x >= left + ScreenColumns)
                    put(y, x, ' ', monochrome ? 0 : borderAttribute, monochrome);
        state.border = pc.border();
        state.lastTop = top;
        state.lastLeft = left;
        std::memset(state.shownChar, 0xFF, sizeof state.shownChar);
    }
    for (int r = firstRow; r < ScreenRows; r++)
        for (int c = 0; c < ScreenColumns; c++) {
            unsigned char ch = pc.cellChar(r, c), a = pc.cellAttribute(r, c);
            const std::string* text = &pc.cellText(r, c);
            // 0 marks a cell covered by the wide character before it.
            int columns = pc.cellColumns(r, c);
            // A glyph in its own background colour looks like a blank:
            // send it as one, so that an over-painted text costs nothing.
            static const std::string none;
            if (virtualpc::looksBlank(a, monochrome)) {
                ch = ' ';
                // In colour only the background is kept: 11h becomes 10h.
                a = (unsigned char)(monochrome ? 0 : a & 0x70);
                text = &none;
                columns = 1;
            }
            int i = r * ScreenColumns + c;
            if (!state.forceRedraw && state.shownChar[i] == ch && state.shownAttribute[i] == a &&
                state.shownMono == monochrome && state.shownColumns[i] == columns && state.shownText[i] == *text)
                continue;
            state.shownChar[i] = ch;
            state.shownAttribute[i] = a;
            state.shownText[i] = *text;
            state.shownColumns[i] = (unsigned char)columns;
            put(top + r, left + c, ch, a, monochrome, *text, columns);
        }
    // Set only after the loop: set inside it, a change of mode would count for the first cell
    // alone.
    state.shownMono = monochrome;
    state.forceRedraw = false;
    // A cursor in a row left off at the top is hidden, as its line would lie above the window.
    bool cursorOn = pc.cursorShown() && pc.cursorRow() >= firstRow && pc.cursorRow() < ScreenRows &&
                    pc.cursorColumn() < ScreenColumns;
    writer.cursor(cursorOn, top + pc.cursorRow(), left + pc.cursorColumn());
    return writer.update();
}

}   // namespace terminalpc
