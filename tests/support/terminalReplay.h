// Replaying the terminal writer's bytes into libvterm, a real terminal
// emulator, and comparing every cell with the virtual PC's screen. Header
// only, for the replay tests and the replay fuzzer.
#pragma once
#include "pc/terminal/terminalWriter.h"
#include "pc/virtual/codePage437.h"
#include "pc/virtual/scriptDriver.h"
#include "pc/virtual/virtualPc.h"

#include <string>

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

inline int indexOf(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }

// Compares the emulator's screen with the PC's; the first difference, or "".
inline std::string difference(const Replay& replay, const virtualpc::VirtualPc& pc, bool sixteen, int top, int left) {
    bool monochrome = pc.mode() == VideoModeMonochrome;
    for (int r = 0; r < virtualpc::ScreenRows; r++)
        for (int c = 0; c < virtualpc::ScreenColumns; c++) {
            unsigned char ch = pc.cellChar(r, c), a = pc.cellAttribute(r, c);
            bool blank = virtualpc::looksBlank(a, monochrome) || ch == ' ' || ch == 0 || ch == 0xFF;
            VTermScreenCell cell;
            vterm_screen_get_cell(replay.screen, VTermPos{top + r, left + c}, &cell);
            char32_t shown = cell.chars[0] ? cell.chars[0] : U' ';
            char32_t wanted = blank ? U' ' : virtualpc::CodePage437[ch];
            std::string at = "row " + std::to_string(r) + " column " + std::to_string(c) + ": ";
            if (shown != wanted) return at + "shows U+" + std::to_string((unsigned)shown) + ", not U+" + std::to_string((unsigned)wanted);
            if (monochrome) continue;   // the colours of the monochrome screen are attributes
            int bg = Ansi[(a >> 4) & 7];
            if (indexOf(cell.bg) != bg) return at + "background " + std::to_string(indexOf(cell.bg)) + ", not " + std::to_string(bg);
            if (blank) continue;
            int fg = Ansi[a & 7] + ((a & 8) && sixteen ? 8 : 0);
            if (indexOf(cell.fg) != fg) return at + "foreground " + std::to_string(indexOf(cell.fg)) + ", not " + std::to_string(fg);
            if (!sixteen && (a & 8) && !cell.attrs.bold) return at + "not bold";
        }
    return "";
}

// Draws the PC's screen through the writer into the emulator at every look
// for a key (after the script's own step), and checks it each time.
class ReplayDriver : public virtualpc::MachineDriver {
public:
    ReplayDriver(virtualpc::MachineDriver& script, TerminalWriter& writer, Replay& replay, bool sixteen, int rows)
        : script(script), writer(writer), replay(replay), sixteen(sixteen), rows(rows) {}
    void idle(virtualpc::VirtualPc& pc) override {
        if (pc.displayGeneration() != painted) paint(pc);
        script.idle(pc);
    }
    void paint(virtualpc::VirtualPc& pc) {
        bool monochrome = pc.mode() == VideoModeMonochrome;
        int top = (rows - 25) / 2, left = 0;
        unsigned char border = (unsigned char)((pc.border() & 7) << 4);
        for (int y = 0; y < rows; y++)
            for (int x = 0; x < 80; x++) {
                bool inside = y >= top && y < top + 25;
                unsigned char ch = inside ? pc.cellChar(y - top, x) : ' ';
                unsigned char a = inside ? pc.cellAttribute(y - top, x) : (monochrome ? 0 : border);
                if (virtualpc::looksBlank(a, monochrome)) {
                    ch = ' ';
                    a = (unsigned char)(monochrome ? 0 : a & 0x70);
                }
                writer.put(y, x, ch, terminalpc::styleOfAttribute(a, monochrome, sixteen));
            }
        writer.cursor(false, 0, 0);
        std::string bytes = writer.update();
        total += bytes.size();
        replay.feed(bytes);
        std::string d = difference(replay, pc, sixteen, top, left);
        if (!d.empty() && firstDifference.empty()) firstDifference = "step " + std::to_string(steps) + ": " + d;
        steps++;
        painted = pc.displayGeneration();
    }
    std::string firstDifference;
    size_t total = 0;
    int steps = 0;

private:
    uint64_t painted = ~0ull;
    virtualpc::MachineDriver& script;
    TerminalWriter& writer;
    Replay& replay;
    bool sixteen;
    int rows;
};

}  // namespace testing_support
