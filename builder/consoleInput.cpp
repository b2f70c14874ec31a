// The builder's edited input line, read and echoed through DOS.
#include "builder/builder.h"
#include "screen/dosServices.h"
#include "screen/text.h"

// The line starts from what the buffer holds (empty for a new menu; the
// answer of the file when a menu is changed), echoed as it will be stored.
// With removable, Del ends the line and the answer is true.
static bool editLineFrom(char* buffer, i16 maxLength, LetterCase letters, Echo echo, bool removable) {
    bool allCapitals = letters == AllCapitals;
    bool masked = echo == EchoMasked;
    i16 count = (i16)textLength(buffer);
    if (count > maxLength) count = maxLength;
    buffer[count] = 0;
    for (i16 i = 0; i < count; i++) echoConsole(masked ? '.' : (u8)buffer[i]);
    u8 previous = count > 0 ? (u8)buffer[count - 1] : 0;
    for (;;) {
        u8 key = readConsoleKey();
        if (key == 13) {
            buffer[count] = 0;
            return false;
        }
        if (key == 0) {
            // An extended key (0, then its scan code) has no meaning here
            // but Del where an item can be removed: both bytes are dropped,
            // so it neither ends nor fills the line.
            if (readConsoleKey() == ScanDelete && removable) return true;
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

void editLine(char* buffer, i16 maxLength, LetterCase letters, Echo echo) {
    editLineFrom(buffer, maxLength, letters, echo, false);
}

bool editLineOrRemove(char* buffer, i16 maxLength, LetterCase letters) {
    return editLineFrom(buffer, maxLength, letters, EchoTyped, true);
}

char* numberText(char* buffer, i16 value) {
    return decimalText(buffer, value);
}
