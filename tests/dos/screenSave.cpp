// SCRSAVE FILE: writes the text screen (80 x 25 cells of character and
// attribute), then cursor row, column, start and end line, and the mode, to
// FILE. Run after a program ends, it catches what that program left.
#include "pc/pc.h"
#include "screen/video.h"

static u8 farByte(u16 segment, u16 offset) {
    u8 value;
    asm volatile("pushw %%fs; movw %1, %%fs; movb %%fs:(%2), %0; popw %%fs"
                 : "=q"(value)
                 : "r"(segment), "r"((u32)offset));
    return value;
}

static u8 cells[4000 + 8];

int screenSaveMain(int argc, const char* const* argv) {
    if (argc < 2) return 1;
    u16 position = biosGetCursorPos(0);
    u16 mode = biosGetVideoState() & 0xFF;
    u16 segment = (mode & 0x7F) == 7 ? 0xB000 : 0xB800;
    for (u16 i = 0; i < 4000; i++) cells[i] = farByte(segment, i);
    // The cursor shape as the BIOS keeps it at 0040:0060.
    cells[4000] = (u8)(position >> 8);
    cells[4001] = (u8)position;
    cells[4002] = farByte(0x40, 0x61);
    cells[4003] = farByte(0x40, 0x60);
    cells[4004] = (u8)mode;
    i16 file = dosCreate(argv[1]);
    if (file < 0) return 2;
    dosWrite(file, cells, 4005);
    dosClose(file);
    return 0;
}
