// What the menu screen and the status line both draw with: the windows of
// the screen, clearing one, the cursor's shape and the border colour.
#include "shell/shell.h"
#include "screen/video.h"

const ScreenWindow WholeScreen = {0, 24, 0, 79};
const ScreenWindow MenuInside = {3, 20, 6, 74};
const ScreenWindow NoticeArea = {6, 20, 6, 74};

void clearWindow(const ScreenWindow& window, u8 attribute) {
    scrollWindowUp(0, (u16)window.top, (u16)window.bottom, (u16)window.left, (u16)window.right, attribute);
}

void setCursorVisible(bool visible) {
    if (!visible)
        setCursorShape(32, ColourCursorStart, ColourCursorEnd);
    else if (colours.displayMode == VideoModeMonochrome)
        setCursorShape(1, MonochromeCursorStart, MonochromeCursorEnd);
    else
        setCursorShape(7, ColourCursorStart, ColourCursorEnd);
}

void setBorderColour(i16 colour) {
    if ((egaInformation() & 0xFF) == 0x10)
        setPalette(0, (u16)colour);
    else
        setOverscanColour((u16)colour);
}
