// BRKSTATE CLEAR | BRKSTATE FILE: clears the BIOS break flag (bit 7 of
// 0040:0071, set by the BIOS keyboard handler when it sees Ctrl+Break), or
// writes a line to FILE with that flag, the vectors a break guard may take
// (9, 15h, 1Bh, 23h), the critical-error vector (24h) and DOS's BREAK setting, so a test sees what a program
// left behind, and the largest free block of memory.
#include "pc/pc.h"

static u8 biosBreakFlag() {
    u8 value;
    asm volatile("pushw %%fs; movw $0x40, %%ax; movw %%ax, %%fs; movb %%fs:(0x71), %0; popw %%fs"
                 : "=q"(value)
                 :
                 : "ax");
    return value;
}

static void clearBiosBreakFlag() {
    asm volatile("pushw %%fs; movw $0x40, %%ax; movw %%ax, %%fs; andb $0x7F, %%fs:(0x71); popw %%fs"
                 :
                 :
                 : "ax", "memory");
}

// The largest block of conventional memory DOS could give, in paragraphs
// (AH=48h with BX=FFFFh fails and answers it in BX).
static u16 largestFreeBlock() {
    u16 ax = 0x4800, bx = 0xFFFF;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cc", "memory");
    return bx;
}

static char* hex(char* out, u32 value, int digits) {
    for (int i = digits - 1; i >= 0; i--) {
        u8 d = (u8)((value >> (i * 4)) & 15);
        *out++ = (char)(d < 10 ? '0' + d : 'A' + d - 10);
    }
    return out;
}

int breakStateMain(int argc, const char* const* argv) {
    if (argc < 2) return 1;
    const char* a = argv[1];
    if ((a[0] == 'C' || a[0] == 'c') && (a[1] == 'L' || a[1] == 'l')) {
        clearBiosBreakFlag();
        return 0;
    }
    char line[96];
    char* p = line;
    for (const char* t = "break="; *t; t++) *p++ = *t;
    *p++ = (biosBreakFlag() & 0x80) ? '1' : '0';
    for (const char* t = " int9="; *t; t++) *p++ = *t;
    p = hex(p, dosGetVector(9), 8);
    for (const char* t = " int15="; *t; t++) *p++ = *t;
    p = hex(p, dosGetVector(0x15), 8);
    for (const char* t = " int1B="; *t; t++) *p++ = *t;
    p = hex(p, dosGetVector(0x1B), 8);
    for (const char* t = " int23="; *t; t++) *p++ = *t;
    p = hex(p, dosGetVector(0x23), 8);
    for (const char* t = " int24="; *t; t++) *p++ = *t;
    p = hex(p, dosGetVector(0x24), 8);
    for (const char* t = " breakon="; *t; t++) *p++ = *t;
    *p++ = dosBreakChecking() ? '1' : '0';
    for (const char* t = " free="; *t; t++) *p++ = *t;
    p = hex(p, largestFreeBlock(), 4);
    *p++ = '\r';
    *p++ = '\n';
    i16 f = dosCreate(a);
    if (f < 0) return 1;
    dosWrite(f, line, (u16)(p - line));
    dosClose(f);
    return 0;
}
