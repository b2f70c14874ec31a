// KEYSTUFF WORD...: puts BIOS key words (hex scan code and character, such
// as 1C0D for Enter) into the keyboard buffer, as if typed. 15 fit.
#include "pc/pc.h"

static u16 hexWord(const char* text) {
    u16 value = 0;
    for (; *text; text++) {
        char c = *text;
        u16 digit = c >= '0' && c <= '9'   ? (u16)(c - '0')
                    : c >= 'a' && c <= 'f' ? (u16)(c - 'a' + 10)
                    : c >= 'A' && c <= 'F' ? (u16)(c - 'A' + 10)
                                           : 0;
        value = (u16)(value * 16 + digit);
    }
    return value;
}

int keyStuffMain(int argc, const char* const* argv) {
    for (int i = 1; i < argc; i++) {
        u16 ax = 0x0500, cx = hexWord(argv[i]);
        asm volatile("int $0x16" : "+a"(ax), "+c"(cx) : : "cc");
    }
    return 0;
}
