// Replaying the terminal writer's bytes into libvterm, a real terminal
// emulator, and comparing every cell with the virtual PC's screen. Header
// only, for the replay tests and the replay fuzzer.
#pragma once
#include "pc/terminal/screenPainter.h"
#include "pc/terminal/terminalWriter.h"
#include "pc/virtual/codePage437.h"
#include "pc/virtual/scriptDriver.h"
#include "pc/virtual/virtualPc.h"

#include <string>
#include <vector>

extern "C" {
#include <vterm.h>
}

namespace testing_support {

using terminalpc::TerminalWriter;

// PC colour to ANSI colour, written out again here on purpose: the test's
// own idea of what each cell must show.
inline const int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Replay {
    VTerm* vt;
    VTermScreen* screen;
    Replay(int rows, int columns) {
        vt = vterm_new(rows, columns);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
    }
    ~Replay() { vterm_free(vt); }
    void feed(const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
    void resize(int rows, int columns) { vterm_set_size(vt, rows, columns); }
};

inline int indexOf(const VTermColor& c) {
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
}

// Compares the emulator's screen with the PC's; the first difference, or "".
inline std::string difference(const Replay& replay, const virtualpc::VirtualPc& pc, bool sixteen, int top, int left,
                              int rows = 0, int columns = 0) {
    bool monochrome = pc.mode() == VideoModeMonochrome;
    // Around the PC's screen: blanks in the border colour.
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < columns; x++) {
            if (y >= top && y < top + virtualpc::ScreenRows && x >= left && x < left + virtualpc::ScreenColumns)
                continue;
            VTermScreenCell cell;
            vterm_screen_get_cell(replay.screen, VTermPos{y, x}, &cell);
            std::string at = "border row " + std::to_string(y) + " column " + std::to_string(x) + ": ";
            if (cell.chars[0] && cell.chars[0] != U' ') return at + "not blank";
            if (!monochrome && indexOf(cell.bg) != Ansi[pc.border() & 7]) return at + "not the border colour";
        }
    for (int r = 0; r < virtualpc::ScreenRows; r++)
        for (int c = 0; c < virtualpc::ScreenColumns; c++) {
            if (top + r < 0) continue;   // on 24 rows the PC's first row is not shown
            unsigned char ch = pc.cellChar(r, c), a = pc.cellAttribute(r, c);
            bool blank = virtualpc::looksBlank(a, monochrome) || ch == ' ' || ch == 0 || ch == 0xFF;
            VTermScreenCell cell;
            vterm_screen_get_cell(replay.screen, VTermPos{top + r, left + c}, &cell);
            char32_t shown = cell.chars[0] ? cell.chars[0] : U' ';
            char32_t wanted = blank ? U' ' : virtualpc::CodePage437[ch];
            std::string at = "row " + std::to_string(r) + " column " + std::to_string(c) + ": ";
            if (shown != wanted)
                return at + "shows U+" + std::to_string((unsigned)shown) + ", not U+" +
                       std::to_string((unsigned)wanted);
            if (monochrome) continue;   // the colours of the monochrome screen are attributes
            int bg = Ansi[(a >> 4) & 7];
            if (indexOf(cell.bg) != bg)
                return at + "background " + std::to_string(indexOf(cell.bg)) + ", not " + std::to_string(bg);
            if (blank) continue;
            int fg = Ansi[a & 7] + ((a & 8) && sixteen ? 8 : 0);
            if (indexOf(cell.fg) != fg)
                return at + "foreground " + std::to_string(indexOf(cell.fg)) + ", not " + std::to_string(fg);
            if (!sixteen && (a & 8) && !cell.attrs.bold) return at + "not bold";
        }
    return "";
}

// Draws the PC's screen through the writer into the emulator at every look
// for a key (after the script's own step), and checks it each time.
class ReplayDriver : public virtualpc::MachineDriver {
public:
    ReplayDriver(virtualpc::MachineDriver& keys, TerminalWriter& terminalWriter, Replay& emulator, bool sixteenColours,
                 int terminalRows, int terminalColumns = 80)
        : script(keys),
          writer(terminalWriter),
          replay(emulator),
          sixteen(sixteenColours),
          rows(terminalRows),
          columns(terminalColumns) {
        painting.spareTopRows = 1;   // as the programs' sessions have it
    }
    void idle(virtualpc::VirtualPc& pc) override {
        if (pc.displayGeneration() != painted) paint(pc);
        script.idle(pc);
    }
    // The terminal driver's own painting: the border, the blanks, the
    // layout on 24 rows, all of it.
    void paint(virtualpc::VirtualPc& pc) {
        int top = rows >= 25 ? (rows - 25) / 2 : -1, left = (columns - 80) / 2;
        std::string bytes = terminalpc::paintScreen(pc, writer, painting, true, sixteen);
        total += bytes.size();
        paints.push_back(bytes.size());
        replay.feed(bytes);
        std::string d = difference(replay, pc, sixteen, top, left, rows, columns);
        if (!d.empty() && firstDifference.empty()) firstDifference = "step " + std::to_string(steps) + ": " + d;
        steps++;
        painted = pc.displayGeneration();
    }
    // After a resize or a stop, as the terminal driver does: draw it all.
    void forget() { painting.forceRedraw = true; }
    std::string firstDifference;
    size_t total = 0;
    std::vector<size_t> paints;   // the bytes of each painting, in order
    int steps = 0;

private:
    uint64_t painted = ~0ull;
    terminalpc::ScreenPainting painting;
    virtualpc::MachineDriver& script;
    TerminalWriter& writer;
    Replay& replay;
    bool sixteen;
    int rows;
    int columns;
};

}   // namespace testing_support
