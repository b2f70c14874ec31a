// A program that exercises the video services; it runs in the virtual PC and
// as SCRTEST.COM on DOS, and the two screens must be the same.
#include "screen/keyboard.h"
#include "screen/video.h"

int screenTestMain(int, const char* const*) {
    setVideoMode(3);
    scrollWindowUp(0, 0, 24, 0, 79, 0x17);
    putTextAt("Video services", 0, 0, 15, 1);
    putTextAt("red on green", 2, 5, 4, 2);
    putTextAt("tab:\tafter", 3, 0, 14, 1);
    putTextAt("line one\nline two\rback", 5, 10, 10, 0);
    putTextAt("wrap>", 8, 77, 12, 4);
    for (int row = 10; row <= 16; row++) putTextAt("scroll me", (u16)row, 40, (u16)(row - 8), 0);
    scrollWindowUp(2, 10, 16, 40, 50, 0x4E);
    scrollWindowUp(0, 18, 20, 60, 70, 0x2F);
    putTextAt("\x01\x02\x03\xB0\xB1\xB2\xC9\xCD\xBB\xFE", 22, 2, 7, 0);
    writeChar('B', 9, 17, 1, 0);
    char mode[3] = {(char)('0' + getVideoMode() / 10), (char)('0' + getVideoMode() % 10), 0};
    putTextAt(mode, 23, 0, 7, 0);
    u16 position = getCursorPosition(0);
    char where[8] = {(char)('0' + (position >> 8) / 10),   (char)('0' + (position >> 8) % 10),   ',',
                     (char)('0' + (position & 0xFF) / 10), (char)('0' + (position & 0xFF) % 10), 0};
    putTextAt(where, 23, 10, 7, 0);
    setCursorShape(7, 6, 7);
    setCursorPosition(24, 79, 0);
    writeChar('Z', 0, 7, 0, 0);   // the cursor ends below the screen; nothing scrolls
    setCursorPosition(12, 34, 0);
    return 0;
}
