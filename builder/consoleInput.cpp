// The builder's edited input line, read and echoed through DOS.
#include "builder/builder.h"
#include "screen/dosServices.h"
#include "screen/text.h"

void editLine(char* buffer, i16 maxLength, LetterCase letters, Echo echo) {
    bool allCapitals = letters == AllCapitals;
    bool masked = echo == EchoMasked;
    i16 count = 0;
    u8 previous = 0;
    for (;;) {
        u8 key = readConsoleKey();
        if (key == 13) {
            buffer[count] = 0;
            return;
        }
        if (key == 0) {
            // An extended key (0, then its scan code) has no meaning here:
            // both bytes are dropped, so it neither ends nor fills the line.
            readConsoleKey();
            continue;
        }
        // A comma would end the field in the menu file, and control
        // characters would end or split its line: neither is taken.
        if (key == ',' || (key < 32 && key != 8) || key == 127) continue;
        if (key >= 'a' && key <= 'z' && (allCapitals || count == 0 || isBlankSpace(previous))) key = (u8)(key - 32);
        if (count >= maxLength) key = 8;
        if (key == 8) {
            if (count == 0) continue;
            echoConsole(8);
            echoConsole(' ');
            echoConsole(8);
            count--;
            previous = 8;
            continue;
        }
        echoConsole(masked ? '.' : key);
        buffer[count++] = (char)key;
        previous = key;
    }
}

char* numberText(char* buffer, i16 value) {
    return decimalText(buffer, value);
}
