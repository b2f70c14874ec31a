// SMALLRUN PARAGRAPHS REPORT PROGRAM [WORDS...]: runs PROGRAM (its whole
// name, .COM included) with WORDS as its command tail in a block of
// PARAGRAPHS paragraphs of 16 bytes, counted from its PSP, as an
// application's DOS shell runs a program: it shrinks its own block to its
// segment, holds the memory it does not give and EXECs. Below the block it
// leaves a hole for the copy of the environment that DOS makes first; right
// after the block stands a block of its own, filled with a pattern, so that
// a write past the block's end shows. REPORT gets one line:
//   free=XXXX exit=XXXX kept=1
// free: the largest free block just before the EXEC (the one the program
// gets), exit: the program's return code (AL) and how it ended (AH), kept:
// 1 while the block after it, its memory control block and its first 64 KiB,
// are as the probe left them. SMALLRUN ends with the program's exit code,
// or with 2 when the memory cannot be arranged so.
//
// SMALLRUN PARAGRAPHS: stays resident and leaves a free block of PARAGRAPHS
// after itself, as a resident program that takes much memory does.
#include "pc/pc.h"

extern "C" u16 runProgram(const char* path, const void* parameterBlock);

namespace {

enum { SegmentParagraphs = 0x1000, HoleParagraphs = 256, PatternWord = 0xA55A, McbBytes = 16 };

struct ExecBlock {
    u16 environment;   // 0: a copy of the probe's
    u16 tailOffset, tailSegment;
    u16 fcb1Offset, fcb1Segment;
    u16 fcb2Offset, fcb2Segment;
};

u16 codeSegment() {
    u16 cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// AH=4Ah on the probe's own block; false where DOS refuses.
bool resizeOwnBlock(u16 paragraphs) {
    u16 ax = 0x4A00, bx = paragraphs;
    u8 carry;
    asm volatile("int $0x21; setc %1" : "+a"(ax), "=qm"(carry), "+b"(bx) : : "cc", "memory");
    return !carry;
}

// AH=48h: the segment of a new block, or 0; LARGEST gets the largest free
// block where the call fails.
u16 allocate(u16 paragraphs, u16* largest = nullptr) {
    u16 ax = 0x4800, bx = paragraphs;
    u8 carry;
    asm volatile("int $0x21; setc %1" : "+a"(ax), "=qm"(carry), "+b"(bx) : : "cc", "memory");
    if (largest) *largest = bx;
    return carry ? 0 : ax;
}

u16 largestFreeBlock() {
    u16 largest = 0;
    allocate(0xFFFF, &largest);
    return largest;
}

// AH=49h.
void release(u16 segment) {
    u16 ax = 0x4900;
    asm volatile("pushw %%es; movw %1, %%es; int $0x21; popw %%es" : "+a"(ax) : "r"(segment) : "cc", "memory");
}

// AH=4Dh: the exit code of the program that ended (AL) and how (AH).
u16 lastExitCode() {
    u16 ax = 0x4D00;
    asm volatile("int $0x21" : "+a"(ax) : : "cc");
    return ax;
}

u8 farByte(u16 segment, u16 offset) {
    u8 value;
    asm volatile("pushw %%fs; movw %1, %%fs; movb %%fs:(%2), %0; popw %%fs"
                 : "=q"(value)
                 : "r"(segment), "r"((u32)offset));
    return value;
}

void fill(u16 segment, u16 words) {
    u16 di = 0;
    asm volatile("pushw %%es; movw %3, %%es; rep stosw; popw %%es"
                 : "+c"(words), "+D"(di)
                 : "a"((u16)PatternWord), "r"(segment)
                 : "memory");
}

bool stillFilled(u16 segment, u16 words) {
    u16 di = 0;
    u8 same;
    asm volatile("pushw %%es; movw %4, %%es; repe scasw; popw %%es; setz %2"
                 : "+c"(words), "+D"(di), "=qm"(same)
                 : "a"((u16)PatternWord), "r"(segment)
                 : "cc", "memory");
    return same;
}

u16 decimal(const char* text) {
    u16 value = 0;
    for (; *text >= '0' && *text <= '9'; text++) value = (u16)(value * 10 + (*text - '0'));
    return value;
}

char* hex(char* out, u16 value) {
    for (int i = 3; i >= 0; i--) {
        u8 d = (u8)((value >> (i * 4)) & 15);
        *out++ = (char)(d < 10 ? '0' + d : 'A' + d - 10);
    }
    return out;
}

char* text(char* out, const char* t) {
    while (*t) *out++ = *t++;
    return out;
}

[[noreturn]] void stayResident(u16 leave) {
    u16 owned = (u16)(*(volatile u16*)(u32)PspMemoryEnd - codeSegment());
    if (owned < leave + 1 + SegmentParagraphs) dosExit(2);
    u16 ax = 0x3100, dx = (u16)(owned - leave - 1);
    asm volatile("int $0x21" : : "a"(ax), "d"(dx));
    __builtin_unreachable();
}

ExecBlock execBlock;
char tail[128];
u8 mcbBefore[McbBytes];

}   // namespace

int smallBlockMain(int argc, const char* const* argv) {
    if (argc == 2) stayResident(decimal(argv[1]));
    if (argc < 4) return 2;
    u16 paragraphs = decimal(argv[1]);
    u16 length = 0;
    for (int i = 4; i < argc; i++) {
        tail[1 + length++] = ' ';
        for (const char* w = argv[i]; *w && length < 125; w++) tail[1 + length++] = *w;
    }
    tail[0] = (char)length;
    tail[1 + length] = '\r';

    // The probe keeps its segment; then come the hole, a spacer that keeps
    // the hole and the block from joining once both are free, the block,
    // and the rest of memory, held by the probe, one after the other.
    if (!resizeOwnBlock(SegmentParagraphs)) return 2;
    u16 hole = allocate(HoleParagraphs);
    u16 spacer = allocate(HoleParagraphs);
    u16 block = allocate(paragraphs);
    u16 restParagraphs = largestFreeBlock();
    u16 rest = allocate(restParagraphs);
    if (!hole || !spacer || !block || !rest || block == hole + HoleParagraphs + 1 || rest != block + paragraphs + 1)
        return 2;
    u16 patternWords = restParagraphs < SegmentParagraphs ? (u16)(restParagraphs * 8) : 0x8000;
    fill(rest, patternWords);
    for (u16 i = 0; i < McbBytes; i++) mcbBefore[i] = farByte((u16)(rest - 1), i);
    release(block);
    release(hole);

    u16 cs = codeSegment();
    execBlock.environment = 0;
    execBlock.tailOffset = (u16)(u32)tail;
    execBlock.tailSegment = cs;
    execBlock.fcb1Offset = 0x5C;
    execBlock.fcb1Segment = cs;
    execBlock.fcb2Offset = 0x6C;
    execBlock.fcb2Segment = cs;
    u16 free = largestFreeBlock();
    u16 error = runProgram(argv[3], &execBlock);
    u16 exit = error ? (u16)(0xFF00 | error) : lastExitCode();

    bool kept = stillFilled(rest, patternWords);
    for (u16 i = 0; i < McbBytes; i++) kept = kept && farByte((u16)(rest - 1), i) == mcbBefore[i];
    release(rest);
    release(spacer);

    char line[64];
    char* p = text(line, "free=");
    p = hex(p, free);
    p = text(p, " exit=");
    p = hex(p, exit);
    p = text(p, kept ? " kept=1\r\n" : " kept=0\r\n");
    i16 f = dosCreate(argv[2]);
    if (f < 0) return 2;
    dosWrite(f, line, (u16)(p - line));
    dosClose(f);
    return (u8)exit;
}
