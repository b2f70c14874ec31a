// terminaldemo: the terminal machine on show. Colours, box characters and
// every glyph, then the BIOS word and key code of each key pressed; Esc twice
// in a row ends it.
#include "pc/terminal/terminalMachine.h"
#include "screen/keyboard.h"
#include "screen/text.h"
#include "screen/video.h"

// V must be 0 to 15; 10 gives 'A' and 15 gives 'F'. Callers shift or mask down to four bits first.
static char hexDigit(u16 v) {
    return (char)(v < 10 ? '0' + v : 'A' + v - 10);
}

static int demoMain(int, const char* const*) {
    setVideoMode(3);
    scrollWindowUp(0, 0, 24, 0, 79, 0x07);
    putTextAt("The terminal machine: 16 colours on 8 backgrounds", 0, 2, 15, 0);
    for (u16 bg = 0; bg < 8; bg++)
        for (u16 fg = 0; fg < 16; fg++) {
            // Each sample is three cells wide, a blank and two digits, so colour 15 starts at
            // column 47 and the block ends at 49, left of the box characters at 54.
            setCursorPosition((u16)(2 + bg), (u16)(2 + fg * 3), 0);
            writeChar(' ', bg, fg, 0, 0);
            writeChar(hexDigit(fg), bg, fg, 0, 0);
            writeChar(hexDigit(bg), bg, fg, 0, 0);
        }
    putTextAt("\xC9\xCD\xCD\xCB\xCD\xCD\xBB  \xDA\xC4\xC2\xC4\xBF  \xB0\xB1\xB2\xDB", 2, 54, 14, 1);
    putTextAt("\xBA  \xBA  \xBA  \xB3 \xB3 \xB3", 3, 54, 14, 1);
    putTextAt("\xC8\xCD\xCD\xCA\xCD\xCD\xBC  \xC0\xC4\xC1\xC4\xD9", 4, 54, 14, 1);
    for (u16 i = 0; i < 256; i++) {
        // Four rows of 64: glyph 65 lands in row 12, column 9.
        setCursorPosition((u16)(11 + i / 64), (u16)(8 + i % 64), 0);
        writeChar(i, 0, 7, 0, 0);
    }
    putTextAt("Press keys (Esc twice ends):", 16, 2, 10, 0);
    u16 lastCode = 0;
    int line = 0;
    for (;;) {
        // Polls without pausing until a key is there, so the read below has one to take.
        while (!keyWaiting()) {}
        u16 word = biosReadKey();
        u16 code = keyCodeOf(word);
        // The zeros are placeholders overwritten by position; a change to the wording must move
        // the indexes below with it.
        char text[48] = "scan 00  char 00  code 00  shift 00";
        u16 shift = getShiftFlags();
        text[5] = hexDigit(word >> 12);
        text[6] = hexDigit((word >> 8) & 15);
        text[14] = hexDigit((word >> 4) & 15);
        text[15] = hexDigit(word & 15);
        text[23] = hexDigit(code >> 4);
        text[24] = hexDigit(code & 15);
        text[33] = hexDigit(shift >> 4);
        text[34] = hexDigit(shift & 15);
        // Clears the one row first, since the rows are reused.
        scrollWindowUp(0, (u16)(17 + line), (u16)(17 + line), 0, 79, 0x07);
        putTextAt(text, (u16)(17 + line), 4, 7, 0);
        // Cycles through rows 17 to 23, overwriting the oldest line.
        line = (line + 1) % 7;
        // Tested after drawing, so the second Esc is shown too; another key in between resets the
        // pair.
        if (code == 27 && lastCode == 27) return 0;
        lastCode = code;
    }
}

int main(int argc, char** argv) {
    terminalpc::TerminalSession session;
    session.withMouse = false;
    return terminalpc::runOnTerminal(demoMain, std::vector<std::string>(argv, argv + argc), session);
}
