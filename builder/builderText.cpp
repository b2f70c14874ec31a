// The builder's text on the screen, in its colours.
#include "builder/builder.h"
#include "screen/video.h"

// Scrolling by 0 lines blanks the whole window, as in the BIOS. Both rows are included:
// clearRows(20, 20) clears one.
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

// Only the first piece is given a position; the others continue from the cursor, so their order
// and trailing blanks make the sentence.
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
