// The floor the benchmark measures menu against: the least a program can
// do to put menu's first screen on a terminal. It does the same work at
// start that needs no menu (the locale as menu reads it, terminfo, reading
// MENU.DAT, the terminal taken over) but no virtual PC and no shell: the screen comes
// ready as vpc dumped it (SCREEN-DUMP), and the terminal machine's own
// writer sends it, so its bytes are menu's and the difference in time and
// CPU is what the machine and the shell cost. It then waits until ended.
// Usage: floorMenu SCREEN-DUMP   (in the directory of MENU.DAT)
#include "pc/terminal/terminalMachine.h"
#include "pc/terminal/terminalWriter.h"
#include "pc/virtual/textEncoding.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

enum { Rows = 25, Columns = 80 };

// One row of the dump's glyphs as code page 437 bytes, as the terminal
// machine reads a UTF-8 file.
bool cellsOf(const std::string& line, unsigned char* cells) {
    std::vector<std::string> characters;
    if (!virtualpc::utf8Characters(line, &characters)) return false;
    for (int c = 0; c < Columns; c++)
        cells[c] =
            (size_t)c < characters.size() ? virtualpc::cellOfCharacter(characters[(size_t)c]) : (unsigned char)' ';
    return true;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: floorMenu SCREEN-DUMP\n");
        return 2;
    }
    bool utf8 = terminalpc::localeIsUtf8();
    terminalpc::TerminalCapabilities caps;
    if (!terminalpc::loadTerminalCapabilities(nullptr, caps)) return 2;
    std::ifstream menuFile("MENU.DAT", std::ios::binary);
    std::stringstream menuBytes;
    menuBytes << menuFile.rdbuf();
    std::ifstream dump(argv[1]);
    std::string line;
    unsigned char glyphs[Rows][Columns];
    if (!std::getline(dump, line) || line != "screen") return 2;
    for (auto& row : glyphs)
        if (!std::getline(dump, line) || !cellsOf(line, row)) return 2;
    if (!std::getline(dump, line) || line != "attributes") return 2;
    terminalpc::TerminalWriter writer(caps, utf8);
    writer.resize(Rows, Columns);
    for (int r = 0; r < Rows; r++) {
        if (!std::getline(dump, line) || line.size() < 2 * Columns) return 2;
        for (int c = 0; c < Columns; c++) {
            unsigned char attribute = (unsigned char)std::stoi(line.substr(2 * (size_t)c, 2), nullptr, 16);
            writer.put(r, c, glyphs[r][c], terminalpc::styleOfAttribute(attribute, false, caps.colors >= 16));
        }
    }
    writer.cursor(false, 0, 0);
    std::string out = writer.enter() + writer.update();
    for (size_t done = 0; done < out.size();) {
        ssize_t n = write(STDOUT_FILENO, out.data() + done, out.size() - done);
        if (n <= 0) return 1;
        done += (size_t)n;
    }
    for (;;) pause();
}
