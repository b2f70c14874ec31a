// The PC's text screen painted into the terminal writer: centred in the
// border colour, without the rows the program leaves unused at the top
// where the terminal has too few, or the notice of a window too small. The
// terminal driver and the replay tests paint with this one function.
#pragma once
#include "pc/terminal/terminalWriter.h"
#include "pc/virtual/virtualPc.h"

#include <string>

namespace terminalpc {

// What was painted last, so that an update sends only what changed.
struct ScreenPainting {
    bool forceRedraw = true;   // draw it all (at the start, after a resize or a stop)
    bool tooSmall = false;     // the notice is shown, not the PC's screen
    bool shownMono = false;
    int border = -1, lastTop = -1, lastLeft = -1;   // where the PC's screen sits
    // Rows at the top the program never draws on while it runs: a terminal
    // of that many rows fewer than 25 shows the rest.
    int spareTopRows = 0;
    unsigned char shownChar[virtualpc::ScreenRows * virtualpc::ScreenColumns];
    unsigned char shownAttribute[virtualpc::ScreenRows * virtualpc::ScreenColumns];
    std::string shownText[virtualpc::ScreenRows * virtualpc::ScreenColumns];
    unsigned char shownColumns[virtualpc::ScreenRows * virtualpc::ScreenColumns];
    ScreenPainting();
};

// The bytes that make the terminal show the PC's screen now.
std::string paintScreen(const virtualpc::VirtualPc& pc, TerminalWriter& writer, ScreenPainting& state, bool useColour,
                        bool brightColours);

}   // namespace terminalpc
