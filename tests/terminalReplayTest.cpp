// The terminal writer's bytes, replayed into a real terminal emulator
// (libvterm), give exactly the virtual PC's screen after every step: every
// cell's character and colours, for several terminal descriptions.
#include <gtest/gtest.h>

#include "pc/terminal/terminalWriter.h"
#include "pc/virtual/codePage437.h"
#include "pc/virtual/scriptDriver.h"
#include "shell/shell.h"
#include "tests/support/machineHarness.h"

extern "C" {
#include <vterm.h>
}

using terminalpc::CellStyle;
using terminalpc::TerminalCapabilities;
using terminalpc::TerminalWriter;
using testing_support::Machine;

namespace {

// PC colour to ANSI colour, written out again here on purpose: the test's
// own idea of what each cell must show.
const int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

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

int indexOf(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }

// Compares the emulator's screen with the PC's; the first difference, or "".
std::string difference(const Replay& replay, const virtualpc::VirtualPc& pc, bool sixteen, int top, int left) {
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
    ReplayDriver(virtualpc::ScriptDriver& script, TerminalWriter& writer, Replay& replay, bool sixteen, int rows)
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
    virtualpc::ScriptDriver& script;
    TerminalWriter& writer;
    Replay& replay;
    bool sixteen;
    int rows;
};

std::string itemsMenu(int n) {
    std::string s = "T,,,\r\n";
    for (int i = 1; i <= n; i++) s += "ITEM" + std::to_string(i) + ",Description number " + std::to_string(i) + ",,X\r\n";
    return s;
}

TEST(TerminalReplay, EveryStepShowsThePcScreenOnEveryTerminal) {
    const std::string sample = "MAIN,,,,BOSS\r\nWP,Write letters,C:\\WP,WP.EXE\r\nCALC,Sums,,CALC.EXE,PW\r\nDB,Data,,DB.EXE\r\n"
                               "NEST,Another menu,,(NEST)OTHER.DAT\r\nTOOLS,The submenu,,SWAP\r\nTOOLS,SUBMENU,,\r\n"
                               "CHK,Check,,CHKDSK\r\nBACK,Back,,SWAP\r\n";
    struct Session { const char* what; std::string menu; std::vector<std::string> args; std::string script; } sessions[] = {
        {"every movement key", sample, {"MENU"}, "key Down Up Right Left Tab Space Home End Shift+Tab\nkey c d w\nwait 2\n"},
        {"SWAP and back", sample, {"MENU"}, "key End Up Enter\nkey Enter\nkey Home\n"},
        {"NEST", sample, {"MENU"}, "key Down Down Down Down Enter\nkey Enter\n"},
        {"the password prompt", sample, {"MENU"}, "key Right Enter\ntype pw\nkey Backspace Enter\n"},
        {"blanking and waking", sample, {"MENU", "-I1"}, "wait 130\nkey Down\nkey Down\n"},
        {"the 49-item window", itemsMenu(49), {"MENU"}, "key End\nkey PgUp PgUp\nkey Home\nkey PgDn\n"},
        {"monochrome", sample, {"MENU", "-B"}, "key Down Right\n"},
        {"bright colours", sample, {"MENU", "-Mt14", "-La11", "-Bk4"}, "key Down\n"},
    };
    for (const char* term : {"xterm-256color", "linux", "xterm-color"}) {
        TerminalCapabilities caps;
        ASSERT_TRUE(terminalpc::loadTerminalCapabilities(term, caps)) << term;
        bool sixteen = caps.colors >= 16;
        for (auto& s : sessions) {
            for (int rows : {25, 30}) {
                Machine m;
                m.files.write("MENU.DAT", s.menu);
                m.files.write("OTHER.DAT", "OTHER,,,\r\nA,,,B\r\n");
                std::vector<virtualpc::ScriptStep> steps;
                std::string error;
                ASSERT_TRUE(virtualpc::parseScript(s.script, steps, error)) << error;
                virtualpc::ScriptDriver script(steps, 100);
                TerminalWriter writer(caps, true);
                writer.resize(rows, 80);
                Replay replay(rows, 80);
                replay.feed(writer.enter());
                ReplayDriver driver(script, writer, replay, sixteen, rows);
                m.pc.setDriver(&driver);
                m.pc.powerOn(3);
                m.pc.run(menuMain, s.args);
                EXPECT_EQ(driver.firstDifference, "") << term << ", " << rows << " rows, " << s.what;
                EXPECT_GT(driver.steps, 2) << s.what;
            }
        }
    }
}

// A resize in the middle: nothing is known any more, and all is drawn again.
TEST(TerminalReplay, AResizeDrawsTheWholeScreenAgain) {
    TerminalCapabilities caps;
    ASSERT_TRUE(terminalpc::loadTerminalCapabilities("xterm-256color", caps));
    Machine m;
    m.files.write("MENU.DAT", itemsMenu(10));
    std::vector<virtualpc::ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(virtualpc::parseScript("key Down\nkey Down\n", steps, error));
    virtualpc::ScriptDriver script(steps, 100);
    TerminalWriter writer(caps, true);
    writer.resize(25, 80);
    Replay replay(25, 80);
    ReplayDriver driver(script, writer, replay, true, 25);
    m.pc.setDriver(&driver);
    m.pc.powerOn(3);
    m.pc.run(menuMain, {"MENU"});
    replay.resize(25, 80);
    replay.feed(std::string(400, 'x'));   // someone else wrote over it
    writer.resize(25, 80);
    driver.paint(m.pc);
    EXPECT_EQ(driver.firstDifference, "");
}

}  // namespace
