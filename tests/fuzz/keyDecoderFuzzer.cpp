// Fuzzes the terminal's key decoder: any byte stream gives only keystrokes a
// PC keyboard can make, and a pause always empties what it holds back.
// Byte 0xFF in the input stands for such a pause.
#include "pc/terminal/keyDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    terminalpc::KeyDecoder decoder;
    virtualpc::KeyStroke k;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0xFF) {
            decoder.timeout();
            if (decoder.waitingForMore()) __builtin_trap();
        } else {
            decoder.feed(data[i]);
        }
        while (decoder.next(k)) {
            bool pcScan = k.scan <= 0x84 || k.scan == 0x8D || k.scan == 0x91;
            if (!pcScan || (k.shifts & 0xF0) != 0) __builtin_trap();
            if (k.scan == 0 && k.character == 0) __builtin_trap();
        }
    }
    decoder.timeout();
    while (decoder.next(k)) {}
    if (decoder.waitingForMore()) __builtin_trap();
    return 0;
}
