#include "screen/fileNames.h"
#include "pc/pc.h"
#include "screen/text.h"

u16 fileNameStart(const char* path) {
    u16 start = 0;
    for (u16 i = 0; path[i]; i++)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') start = (u16)(i + 1);
    return start;
}

namespace {

// One step of a path by the 8.3 rules, appended to out: the name before
// the first dot cut to 8, what follows it up to any further dot cut to 3;
// "." and ".." stay as they are.
void appendShortStep(char* out, u16* used, const char* step, u16 length) {
    auto put = [&](u8 c) {
        if (*used < DosTrueNameRoom - 1) out[(*used)++] = (char)upcaseLetter(c);
    };
    bool dots = length > 0 && length <= 2 && step[0] == '.' && step[length - 1] == '.';
    u16 i = 0;
    for (u16 kept = 0; i < length && (dots || step[i] != '.'); i++)
        if (dots || kept++ < 8) put((u8)step[i]);
    if (!dots && i < length) {
        u16 extensionStart = (u16)(i + 1);
        if (extensionStart < length && step[extensionStart] != '.') put('.');
        for (u16 j = extensionStart, kept = 0; j < length && step[j] != '.'; j++)
            if (kept++ < 3) put((u8)step[j]);
    }
    out[*used] = 0;
}

}   // namespace

void resolveFileName(const char* name, char* out) {
    if (dosTrueName(name, out) == 0) return;
    u16 used = 0;
    const char* step = name;
    for (const char* p = name;; p++) {
        if (*p == 0 || *p == '\\' || *p == '/' || *p == ':') {
            appendShortStep(out, &used, step, (u16)(p - step));
            if (*p == 0 || used >= DosTrueNameRoom - 1) break;
            out[used++] = *p == '/' ? '\\' : *p;
            out[used] = 0;
            step = p + 1;
        }
    }
    out[used] = 0;
}

bool sameFile(const char* a, const char* b) {
    char first[DosTrueNameRoom], second[DosTrueNameRoom];
    resolveFileName(a, first);
    resolveFileName(b, second);
    return textEqual(first, second);
}

bool isDeviceName(const char* name) {
    static const char* const devices[] = {"CON",  "NUL",  "AUX",  "PRN",  "CLOCK$", "COM1",
                                          "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
    char stem[9];
    const char* step = name + fileNameStart(name);
    u16 n = 0;
    while (step[n] && step[n] != '.' && n < 8) {
        stem[n] = (char)upcaseLetter((u8)step[n]);
        n++;
    }
    stem[n] = 0;
    // DOS cuts the name to eight letters before it looks for a device.
    for (const char* device : devices)
        if (textEqual(stem, device)) return true;
    return false;
}
