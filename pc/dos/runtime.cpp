// The small C runtime of the DOS programs: the routines the compiler calls,
// storage inside the segment, the argument list from the PSP's command tail,
// and the environment block.
#include "pc/pc.h"
#include "pc/dos/processGuard.h"

extern "C" {
extern char __bss_end[];
int programMain(int argc, const char* const* argv);
// Called by the start-up code once the block DOS gave is known to hold the
// program: HEAP_END is where the heap stops, below the stack's room.
[[noreturn]] void dosStart(u32 heapEnd);

void* memcpy(void* to, const void* from, unsigned long n) {
    char* t = (char*)to;
    const char* f = (const char*)from;
    while (n--) *t++ = *f++;
    return to;
}

void* memmove(void* to, const void* from, unsigned long n) {
    char* t = (char*)to;
    const char* f = (const char*)from;
    if (t < f) {
        while (n--) *t++ = *f++;
    } else {
        while (n--) t[n] = f[n];
    }
    return to;
}

void* memset(void* to, int value, unsigned long n) {
    char* t = (char*)to;
    while (n--) *t++ = (char)value;
    return to;
}

int memcmp(const void* a, const void* b, unsigned long n) {
    const unsigned char* x = (const unsigned char*)a;
    const unsigned char* y = (const unsigned char*)b;
    for (; n--; x++, y++)
        if (*x != *y) return *x - *y;
    return 0;
}
}

namespace {

// ---- storage: first fit over a list of blocks between the bss and the stack ----

struct BlockHeader {
    u16 size;   // of the whole block, header included
    u16 used;
};

BlockHeader* heapFirst;
u16 heapBytes;

void heapStart(u32 heapEnd) {
    u32 start = ((u32)__bss_end + 3) & ~3u;
    heapFirst = (BlockHeader*)start;
    heapBytes = (u16)(heapEnd - start);
    if (heapBytes >= sizeof(BlockHeader)) {
        heapFirst->size = heapBytes;
        heapFirst->used = 0;
    } else {
        heapBytes = 0;
    }
}

BlockHeader* nextBlock(BlockHeader* b) {
    u32 next = (u32)b + b->size;
    return next >= (u32)heapFirst + heapBytes ? nullptr : (BlockHeader*)next;
}

// ---- far memory ----

u8 farByte(u16 segment, u16 offset) {
    u8 value;
    asm volatile("pushw %%fs; movw %1, %%fs; movb %%fs:(%2), %0; popw %%fs"
                 : "=q"(value)
                 : "r"(segment), "r"((u32)offset));
    return value;
}

u16 nearWord(u16 offset) {
    return *(volatile u16*)(u32)offset;
}

// The environment is read where DOS keeps it, whatever its size (up to
// 32 KiB): NAME=VALUE strings, an empty one after the last, then a count and
// the program's own path. Only a value asked for and the path are copied;
// a value is copied whole (see copiedValue).
enum { MaxArgs = 40, ProgramNameBytes = 80, EnvironmentValueBytes = 256, EnvironmentLimit = 0x8000 };
char commandTail[128];
const char* argumentList[MaxArgs + 1];
char environmentValue[EnvironmentValueBytes];
char programName[ProgramNameBytes];
u16 environmentSegment;

// The offset of the empty string that ends the NAME=VALUE strings.
u16 endOfEnvironmentStrings() {
    u16 i = 0;
    if (farByte(environmentSegment, 0) == 0) return 0;
    for (; i + 1 < EnvironmentLimit; i++)
        if (farByte(environmentSegment, i) == 0 && farByte(environmentSegment, (u16)(i + 1)) == 0) return (u16)(i + 1);
    return i;
}

void findProgramName() {
    environmentSegment = nearWord(PspEnvironmentSegment);
    if (environmentSegment == 0) return;
    u16 at = (u16)(endOfEnvironmentStrings() + 1);
    if (farByte(environmentSegment, at) == 0 && farByte(environmentSegment, (u16)(at + 1)) == 0) return;
    at = (u16)(at + 2);
    for (u16 k = 0; k + 1 < ProgramNameBytes; k++) {
        programName[k] = (char)farByte(environmentSegment, (u16)(at + k));
        if (programName[k] == 0) break;
    }
}

int splitCommandTail() {
    const char* tail = (const char*)PspTail;
    u16 length = *(volatile u8*)PspTailLength;
    if (length > 126) length = 126;
    for (u16 i = 0; i < length; i++) commandTail[i] = tail[i];
    commandTail[length] = 0;
    int argc = 0;
    argumentList[argc++] = programName;
    char* p = commandTail;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r') p++;
        if (*p == 0 || argc == MaxArgs) break;
        argumentList[argc++] = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r') p++;
        if (*p == 0) break;
        *p++ = 0;
    }
    argumentList[argc] = nullptr;
    return argc;
}

// The value that starts at AT, whole: in the heap where it is longer than
// the static buffer and the heap has room, else as much as that buffer
// holds. The copy before is released.
char* heapValue;

const char* copiedValue(u16 at) {
    u16 length = 0;
    while ((u32)at + length < EnvironmentLimit && farByte(environmentSegment, (u16)(at + length)) != 0) length++;
    heapRelease(heapValue);
    heapValue = nullptr;
    char* to = environmentValue;
    u16 room = EnvironmentValueBytes - 1;
    if (length > room) {
        heapValue = (char*)heapAllocate((u16)(length + 1));
        if (heapValue) {
            to = heapValue;
            room = length;
        }
    }
    u16 k = 0;
    for (; k < length && k < room; k++) to[k] = (char)farByte(environmentSegment, (u16)(at + k));
    to[k] = 0;
    return to;
}

}   // namespace

void* heapAllocate(u16 bytes) {
    u16 need = (u16)((bytes + sizeof(BlockHeader) + 3) & ~3u);
    if (need < bytes) return nullptr;
    for (BlockHeader* b = heapBytes ? heapFirst : nullptr; b; b = nextBlock(b)) {
        if (b->used) continue;
        // Join the free blocks that follow.
        for (BlockHeader* n = nextBlock(b); n && !n->used; n = nextBlock(b)) b->size = (u16)(b->size + n->size);
        if (b->size < need) continue;
        if (b->size - need >= 8) {
            BlockHeader* rest = (BlockHeader*)((u32)b + need);
            rest->size = (u16)(b->size - need);
            rest->used = 0;
            b->size = need;
        }
        b->used = 1;
        return b + 1;
    }
    return nullptr;
}

void heapRelease(void* block) {
    if (block) ((BlockHeader*)block - 1)->used = 0;
}

const char* dosGetEnvironment(const char* name) {
    if (environmentSegment == 0) return nullptr;
    u16 entry = 0;
    while (entry < EnvironmentLimit && farByte(environmentSegment, entry) != 0) {
        const char* n = name;
        u16 e = entry;
        while (*n && farByte(environmentSegment, e) == (u8)*n) {
            n++;
            e++;
        }
        if (*n == 0 && farByte(environmentSegment, e) == '=') return copiedValue((u16)(e + 1));
        while (entry < EnvironmentLimit && farByte(environmentSegment, entry) != 0) entry++;
        entry++;
    }
    return nullptr;
}

void dosStart(u32 heapEnd) {
    guardTheProcess();
    heapStart(heapEnd);
    findProgramName();
    int argc = splitCommandTail();
    dosExit((u8)programMain(argc, argumentList));
}
