// PROBE WORD...: stays resident and changes what a later program finds,
// for the tests of machines the test PC is not. The words:
//   NOC0   INT 15h AH=C0h says "not supported": a BIOS without the AH=4Fh
//          keyboard intercept, as on XT-class machines;
//   NO24   setting vector 24h does nothing: DOS's own critical-error
//          question stays, so a test can answer it Abort;
//   STUFF  a Ctrl+C word goes into the BIOS buffer at every timer tick
//          while another program's break handler is in place, for about
//          two seconds.
// The vectors are written into the table directly, so the program's own
// ending puts none of them back.
#include "pc/pc.h"

extern "C" {
void hideConfigurationHandler();
void keepCriticalErrorHandler();
void stuffCtrlCHandler();
extern FarAddress previousSystemHandler;
extern FarAddress previousDosHandler;
extern FarAddress previousTickHandler;
extern FarAddress foundBreakHandler;
}

namespace {

enum { TimerTickVector = 0x1C, DosVector = 0x21, WholeSegmentParagraphs = 0x1000 };

FarAddress readVector(u8 number) {
    FarAddress value;
    asm volatile("pushw %%fs; xorw %%ax, %%ax; movw %%ax, %%fs; movl %%fs:(,%1,4), %0; popw %%fs"
                 : "=r"(value)
                 : "r"((u32)number)
                 : "ax");
    return value;
}

void writeVector(u8 number, void (*handler)()) {
    u16 codeSegment;
    asm("movw %%cs, %0" : "=r"(codeSegment));
    FarAddress value = ((FarAddress)codeSegment << 16) | (u16)(u32)handler;
    asm volatile("cli; pushw %%fs; xorw %%ax, %%ax; movw %%ax, %%fs; movl %0, %%fs:(,%1,4); popw %%fs; sti"
                 :
                 : "r"(value), "r"((u32)number)
                 : "ax", "memory");
}

bool sameWord(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if ((*a | 0x20) != (*b | 0x20)) return false;
    return *a == *b;
}

}   // namespace

int residentProbeMain(int argc, const char* const* argv) {
    for (int i = 1; i < argc; i++) {
        if (sameWord(argv[i], "NOC0")) {
            previousSystemHandler = readVector(BiosSystemVector);
            writeVector(BiosSystemVector, hideConfigurationHandler);
        } else if (sameWord(argv[i], "NO24")) {
            previousDosHandler = readVector(DosVector);
            writeVector(DosVector, keepCriticalErrorHandler);
        } else if (sameWord(argv[i], "STUFF")) {
            previousTickHandler = readVector(TimerTickVector);
            foundBreakHandler = readVector(BiosBreakVector);
            writeVector(TimerTickVector, stuffCtrlCHandler);
        } else {
            return 1;
        }
    }
    u16 ax = 0x3100, dx = WholeSegmentParagraphs;   // keep the program resident
    asm volatile("int $0x21" : : "a"(ax), "d"(dx));
    return 0;
}
