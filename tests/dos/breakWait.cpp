// BRKWAIT: writes STARTED.TXT, then polls DOS for keys for about eight
// seconds and writes SURVIVED.TXT. A Ctrl+C that DOS acts on ends it first.
#include "pc/pc.h"

static void touch(const char* name) {
    i16 f = dosCreate(name);
    if (f >= 0) dosClose(f);
}

static u32 ticks() {
    u32 value;
    asm volatile("pushw %%fs; movw $0x40, %%ax; movw %%ax, %%fs; movl %%fs:(0x6C), %0; popw %%fs" : "=r"(value) : : "ax");
    return value;
}

int breakWaitMain(int, const char* const*) {
    touch("STARTED.TXT");
    u32 start = ticks();
    while (ticks() - start < 8 * 18) {
        if (dosInputStatus()) dosReadNoEcho();
    }
    touch("SURVIVED.TXT");
    return 0;
}
