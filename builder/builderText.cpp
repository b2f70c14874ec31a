// The builder's text on the screen, in its colours, the words for numbers
// and DOS errors, and the end without saving, which every part may reach.
#include "builder/builder.h"
#include "screen/dosServices.h"
#include "screen/text.h"
#include "screen/video.h"

// A scroll by 0 lines is the BIOS way to blank the whole window. Both bounds are included, so
// clearRows(20, 20) blanks one row.
void clearRows(i16 top, i16 bottom) {
    scrollWindowUp(0, top, bottom, 0, LastScreenColumn, builderColours.clearAttribute);
}

void promptAt(const char* text, i16 row, i16 column) {
    putTextAt(text, row, column, builderColours.prompt, builderColours.background);
}

void prompt(const char* text) {
    putText(text, builderColours.prompt, builderColours.background);
}

void emphasise(const char* text) {
    putText(text, builderColours.emphasis, builderColours.background);
}

// Only the first piece is given a position; the others continue from where the cursor was left, so
// the order of the calls is the order on the screen.
void pressReturnFor(i16 row, i16 column, const char* what) {
    promptAt("Press ", row, column);
    emphasise("RETURN ONLY ");
    prompt("For ");
    emphasise(what);
}

void pressReturnToKeep(i16 row, i16 column, const char* what) {
    promptAt("Press ", row, column);
    emphasise("RETURN ");
    prompt("To Keep ");
    emphasise(what);
}

// The buffer needs 7 bytes for the longest value, -32768 and its ending zero.
char* numberText(char* buffer, i16 value) {
    return decimalText(buffer, value);
}

const char* textOfDosError(u16 error) {
    switch (error) {
    case DosErrorFileNotFound: return "File Not Found";
    case DosErrorPathNotFound: return "Path Not Found";
    case DosErrorTooManyOpenFiles: return "Too Many Open Files";
    case DosErrorAccessDenied: return "Access Denied";
    case DosErrorDiskFull: return "Disk Full";
    default: return "DOS Error";
    }
}

void closeWithoutSaving() {
    clearRows(0, 24);
    u8 attributes;
    promptAt("Not Saved: ", 10, 15);
    emphasise(dialogue.menuFileName);
    // A result of 0 means that the file exists and still has its old contents; for a new menu
    // there is no such file yet.
    prompt(fileAttributes(dialogue.menuFileName, &attributes) == 0 ? " Is As It Was" : " Was Not Written");
    setCursorPosition(PromptRow, 0, 0);
    endProcess(0);
}
