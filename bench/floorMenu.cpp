// The floor the benchmark measures menu against: the least a program can
// do to put menu's first screen on a terminal. It does the same work at
// start that needs no menu (the locale as menu reads it, terminfo, reading
// MENU.DAT, the terminal taken over) but no virtual PC and no shell: the
// screen comes ready as vpc dumped it (SCREEN-DUMP), and the terminal
// machine's own writer sends it, so its bytes are menu's and the difference
// in time and CPU is what the machine and the shell cost. Files are read
// with read() and parsed in place, no stream, so that its own work stays
// below menu's. It then waits until ended.
// Usage: floorMenu SCREEN-DUMP   (in the directory of MENU.DAT)
#include "pc/terminal/terminalMachine.h"
#include "pc/terminal/terminalWriter.h"
#include "pc/virtual/textEncoding.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

enum { Rows = 25, Columns = 80 };

// The whole of a file, up to the buffer's size; -1 when it cannot be read.
long readWhole(const char* name, char* buffer, long room) {
    int fd = open(name, O_RDONLY);
    if (fd < 0) return -1;
    long used = 0;
    for (ssize_t n; used < room && (n = read(fd, buffer + used, (size_t)(room - used))) > 0;) used += n;
    close(fd);
    return used;
}

// A parse of the dump in place: its lines one after the other.
struct Lines {
    const char* at;
    const char* end;
    bool next(const char** line, long* length) {
        if (at >= end) return false;
        const char* stop = (const char*)std::memchr(at, '\n', (size_t)(end - at));
        if (!stop) stop = end;
        *line = at;
        *length = stop - at;
        at = stop + 1;
        return true;
    }
};

// One row of the dump's glyphs as code page 437 bytes, as the terminal
// machine reads a UTF-8 file.
bool cellsOf(const char* line, long length, unsigned char* cells) {
    std::vector<std::string> characters;
    if (!virtualpc::utf8Characters(std::string(line, (size_t)length), &characters)) return false;
    for (int c = 0; c < Columns; c++)
        cells[c] =
            (size_t)c < characters.size() ? virtualpc::cellOfCharacter(characters[(size_t)c]) : (unsigned char)' ';
    return true;
}

int hexDigit(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: floorMenu SCREEN-DUMP\n");
        return 2;
    }
    bool utf8 = terminalpc::localeIsUtf8();
    terminalpc::TerminalCapabilities caps;
    if (!terminalpc::loadTerminalCapabilities(nullptr, caps)) return 2;
    static char menuBytes[32768];
    static char dumpBytes[65536];
    if (readWhole("MENU.DAT", menuBytes, sizeof menuBytes) < 0) return 2;
    long dumpSize = readWhole(argv[1], dumpBytes, sizeof dumpBytes);
    if (dumpSize < 0) return 2;
    Lines dump{dumpBytes, dumpBytes + dumpSize};
    const char* line;
    long length;
    unsigned char glyphs[Rows][Columns];
    if (!dump.next(&line, &length) || length != 6 || std::memcmp(line, "screen", 6) != 0) return 2;
    for (auto& row : glyphs) {
        if (!dump.next(&line, &length) || !cellsOf(line, length, row)) return 2;
    }
    if (!dump.next(&line, &length) || length != 10 || std::memcmp(line, "attributes", 10) != 0) return 2;
    struct termios raw;
    if (tcgetattr(STDIN_FILENO, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    terminalpc::TerminalWriter writer(caps, utf8);
    writer.resize(Rows, Columns);
    for (int r = 0; r < Rows; r++) {
        if (!dump.next(&line, &length) || length < 2L * Columns) return 2;
        for (int c = 0; c < Columns; c++) {
            unsigned char attribute =
                (unsigned char)(hexDigit(line[2 * (size_t)c]) << 4 | hexDigit(line[2 * (size_t)c + 1]));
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
