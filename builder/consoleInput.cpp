// The builder's edited input line, read and echoed through DOS.
#include "builder/builder.h"
#include "screen/dosServices.h"
#include "screen/text.h"
#include "screen/video.h"

namespace {

enum { EscapeKey = 27, LeaveRow = 23, LeaveColumn = 22, FullRow = 21, FullColumn = 5 };

// Esc at a question: "Leave Without Saving?" on a row no question uses; the
// cursor goes back to where it was.
bool confirmLeaving() {
    u16 at = getCursorPosition(0);
    promptAt("Leave Without Saving? ", LeaveRow, LeaveColumn);
    emphasise("Y/N ");
    u8 key = readConsoleKey();
    if (key == 0) readConsoleKey();
    clearRows(LeaveRow, LeaveRow);
    setCursorPosition((u16)(at >> 8), (u16)(at & 0xFF), 0);
    return key == 'y' || key == 'Y';
}

// A key past the end of a full answer: on DOS it takes the last character
// back, as it always has; where names are kept as written (Linux) it is
// not taken, and a line says so (until the answer ends). True when the key
// is to be dropped.
bool refusedAsFull(i16 maxLength, bool* told) {
    if (!namesKeepCase()) return false;
    if (!*told) {
        u16 at = getCursorPosition(0);
        char number[7];
        promptAt("This Answer Is Full: ", FullRow, FullColumn);
        emphasise(decimalText(number, maxLength));
        prompt(" Characters");
        setCursorPosition((u16)(at >> 8), (u16)(at & 0xFF), 0);
        *told = true;
    }
    return true;
}

// An answer longer than its row has room for (a Linux command) scrolls
// within the row: the row shows the answer's end, the cursor after it.
struct AnswerRow {
    u16 row, column;
    i16 width;   // the cells the answer may use, the cursor's included
};

bool scrolls(const AnswerRow& view, i16 count) {
    return count >= view.width;
}

void showEnd(const AnswerRow& view, const char* buffer, i16 count, bool masked) {
    i16 first = scrolls(view, count) ? (i16)(count - (view.width - 1)) : 0;
    setCursorPosition(view.row, view.column, 0);
    // An answer row is at most 80 cells: the i16 the DOS build counts in holds it.
    for (i16 i = first; i < first + view.width - 1; i++)   // NOLINT(bugprone-too-small-loop-variable)
        echoConsole(i < count ? (masked ? (u8)'.' : (u8)buffer[i]) : (u8)' ');
    setCursorPosition(view.row, (u16)(view.column + (count - first)), 0);
}

}   // namespace

u8 answerScan;

void showSkipKeys() {
    clearRows(0, 0);
    promptAt("F9 ", 0, 5);
    emphasise("Goes To An Item");
    prompt("    F10 ");
    emphasise("Keeps Every Other Answer");
    prompt(": Save This Menu?");
}

namespace {

// F9: the number of the item to go to, on a row no question uses.
void askItemToGoTo() {
    u16 at = getCursorPosition(0);
    promptAt("Go To Item Number? ", LeaveRow, LeaveColumn);
    char number[3] = {};
    editLine(number, 2, AllCapitals, EchoTyped);
    clearRows(LeaveRow, LeaveRow);
    setCursorPosition((u16)(at >> 8), (u16)(at & 0xFF), 0);
    i16 item = decimalValue(number);
    if (item > 0) dialogue.skipTo = item;
}

}   // namespace

u8 readAnswerKey() {
    if (dialogue.skipTo) return 13;
    for (;;) {
        u8 key = readConsoleKey();
        if (key == 0) {
            answerScan = readConsoleKey();
            if (!editSource.active || (answerScan != ScanF9 && answerScan != ScanF10)) return 0;
            static bool asking;
            if (asking) continue;
            asking = true;
            if (answerScan == ScanF10)
                dialogue.skipTo = SkipToSave;
            else
                askItemToGoTo();
            asking = false;
            if (dialogue.skipTo) return 13;
            continue;
        }
        if (key != EscapeKey) return key;
        if (confirmLeaving()) closeWithoutSaving();
    }
}

// Backspace: the last character (all its bytes) off the line, and off the
// screen.
static void eraseLastCharacter(const AnswerRow& view, char* buffer, i16* count, bool masked) {
    i16 start = (i16)lastCharacterStart(buffer, (u16)*count);
    if (scrolls(view, *count)) {
        showEnd(view, buffer, *count = start, masked);
        return;
    }
    echoConsole(8);
    echoConsole(' ');
    echoConsole(8);
    *count = start;
}

// The line starts from what the buffer holds (empty for a new menu; the
// answer of the file when a menu is changed), echoed as it will be stored.
// With removable, Del ends the line and the answer is true.
static bool editLineFrom(char* buffer, i16 maxLength, LetterCase letters, Echo echo, bool removable) {
    bool allCapitals = letters == AllCapitals;
    bool masked = echo == EchoMasked;
    i16 count = (i16)textLength(buffer);
    if (count > maxLength) count = maxLength;
    buffer[count] = 0;
    u16 at = getCursorPosition(0);
    AnswerRow view = {(u16)(at >> 8), (u16)(at & 0xFF), (i16)(LastScreenColumn + 1 - (at & 0xFF))};
    if (scrolls(view, count))
        showEnd(view, buffer, count, masked);
    else
        for (i16 i = 0; i < count; i++) echoConsole(masked ? '.' : (u8)buffer[i]);
    u8 previous = count > 0 ? (u8)buffer[count - 1] : 0;
    bool toldFull = false;
    for (;;) {
        u8 key = readAnswerKey();
        if (key == 13) {
            buffer[count] = 0;
            if (toldFull) clearRows(FullRow, FullRow);
            return false;
        }
        if (key == 0) {
            // An extended key (0, then its scan code) has no meaning here
            // but Del where an item can be removed: both bytes are dropped,
            // so it neither ends nor fills the line.
            if (answerScan == ScanDelete && removable) {
                if (toldFull) clearRows(FullRow, FullRow);
                return true;
            }
            continue;
        }
        // A comma would end the field in the menu file, and control
        // characters would end or split its line: neither is taken. A
        // command for sh takes commas: it is written so that sh reads them.
        if ((key == ',' && letters != AsSh) || (key < 32 && key != 8) || key == 127) continue;
        if (letters < AsTyped && key >= 'a' && key <= 'z' && (allCapitals || count == 0 || isBlankSpace(previous)))
            key = (u8)(key - 32);
        if (count >= maxLength && key != 8) {
            if (refusedAsFull(maxLength, &toldFull)) continue;
            key = 8;
        }
        if (key == 8) {
            if (count == 0) continue;
            eraseLastCharacter(view, buffer, &count, masked);
            previous = 8;
            continue;
        }
        buffer[count++] = (char)key;
        if (scrolls(view, count))
            showEnd(view, buffer, count, masked);
        else
            echoConsole(masked ? '.' : key);
        previous = key;
    }
}

void editLine(char* buffer, i16 maxLength, LetterCase letters, Echo echo) {
    editLineFrom(buffer, maxLength, letters, echo, false);
}

bool editLineOrRemove(char* buffer, i16 maxLength, LetterCase letters) {
    return editLineFrom(buffer, maxLength, letters, EchoTyped, true);
}

bool isReservedDescription(const char* text) {
    while (*text == ' ') text++;
    const char* word = SubmenuWord;
    for (; *word; word++, text++)
        if (upcaseLetter((u8)*text) != (u8)*word) return false;
    while (*text == ' ') text++;
    return *text == 0;
}

void editDescription(char* description) {
    u16 at = getCursorPosition(0);
    editLine(description, MaxDescription, CapitalsAtWordStarts, EchoTyped);
    while (isReservedDescription(description)) {
        dialogue.skipTo = 0;   // this answer the user must give
        promptAt("SUBMENU Is The Word For The Submenu's Own Line: Type Another", 20, 5);
        u16 row = (u16)(at >> 8), column = (u16)(at & 0xFF);
        scrollWindowUp(0, row, row, column, LastScreenColumn, builderColours.clearAttribute);
        setCursorPosition(row, column, 0);
        editLine(description, MaxDescription, CapitalsAtWordStarts, EchoTyped);
    }
    clearRows(20, 20);
}
