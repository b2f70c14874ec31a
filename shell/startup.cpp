// Start-up of the menu shell: break guard, argument list, colour scheme,
// options, start directory and the main loop.
#include "shell/shell.h"
#include "screen/dosServices.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/text.h"
#include "screen/video.h"

// Sets up the shell's shared records, then alternates between drawing the menu and running the
// selection loop until some path ends the process. Settings come in layers: fixed defaults,
// colours for the video mode, the words of CMENU, then those of the command line, so a later layer
// overrides an earlier one. Options must be read before the screen attributes are derived from the
// colours and before the menu file is loaded by name. The exits here go through orderlyExit, which
// undoes what start-up took over.
ColourScheme colours;
StartupState startup;
BreakGuard breakGuard;
const char versionText[] = "Version 4.0F  06-01-88";

static const char UsageText[] =
    "MENU [options] [menu file]: the menu shell (MENUSH.COM), started by MENU.BAT\r\n"
    "Options, also read from CMENU first; - or /, small or capital letters:\r\n"
    "  -B  -C      monochrome / colour         -S   the clock without seconds\r\n"
    "  -In         blank after n idle minutes  -E   Esc does nothing\r\n"
    "  -R          no \"Changing To\" notice    -V   the version   -N  no mouse\r\n"
    "  -Mtn -Frn -Lan -Ren -Den -Tin -Lon -Bkn  title, frame, item, highlight,\r\n"
    "              description, clock, notice, background colour (0-15)\r\n"
    "Files: MENU.DAT (here, else beside MENUSH.COM), runit.bat (the hand-off,\r\n"
    "written here), MENU.BAT (runs it and starts the menu again).\r\n"
    "Exit: 0 after a hand-off, -V or this text; 1 after an error.\r\n"
    "More: USING.TXT (keys, options, the menu file) and README.TXT.\r\n";

namespace {

// Room for every word CMENU can contribute, however long the value: each
// word is kept up to the longest file name, the rest of it is dropped.
char cmenuWords[MaxArguments][FileNameRoom + 1];

// The records are zeroed first and the defaults that are not zero set after it; the other order
// would wipe them. breakGuard is left alone: menuMain clears its flag itself.
void resetShellState() {
    fillBytes(&colours, 0, sizeof colours);
    fillBytes(&startup, 0, sizeof startup);
    textCopy(startup.menuFileName, "MENU.DAT");
    startup.secondsShown = true;
    fillBytes(&menuTable, 0, sizeof menuTable);
    menuTable.firstLoad = true;
    fillBytes(&menuView, 0, sizeof menuView);
    fillBytes(&screenState, 0, sizeof screenState);
    fillBytes(&status, 0, sizeof status);
}

// Keeps the pointer and copies nothing, so the word must outlive the list. Once the list is full,
// further words are dropped without notice.
void appendArgument(const char* word) {
    if (startup.argumentCount < MaxArguments) startup.arguments[startup.argumentCount++] = word;
}

// LETTERS counts the option's letters after the - or /: for -Mt15 it is 2 and the number starts at
// word + 3, for -I10 it is 1.
i16 numberAfter(const char* word, int letters) {
    return decimalValue(word + 1 + letters);
}

// "m5,FILE" or "s2,FILE": the view, the item, the menu file (the rest of
// the word after the first comma, which no file named in a menu line holds).
void readPlace(const char* text) {
    u8 view = upcaseLetter((u8)text[0]);
    i16 comma = findChar(text, ',');
    // In "m5,FILE" the comma is at index 2; a lower index leaves no room for an item number. A
    // refused word leaves placeFile as it was, and while that is empty returnToPlace does nothing.
    if ((view != 'M' && view != 'S') || comma < 2) return;
    startup.placeInSubmenu = view == 'S';
    startup.placeItem = decimalValue(text + 1);
    textCopyLimited(startup.placeFile, text + comma + 1, fileNameLimit());
}

// Back to the place of -G where it can still be had: its menu file loaded
// (when it opens), its view; the item to draw first, or 0.
i16 returnToPlace() {
    if (startup.placeFile[0] == 0) return 0;
    if (!textEqual(startup.placeFile, menuTable.loadedFrom)) {
        i16 longLine = 0;
        startup.placeOpening = true;
        bool opens = menuFileOpenError(startup.placeFile, &longLine) == 0 && longLine == 0;
        if (opens) loadMenuFile(startup.placeFile);
        startup.placeOpening = false;
        if (!opens) return 0;
    }
    if (startup.placeInSubmenu && menuTable.subCount > 0) toggleView();
    return startup.placeItem;
}

}   // namespace

void setMonochromeDefaults() {
    colours.displayMode = VideoModeMonochrome;
    colours.title = 15;
    colours.frame = colours.item = colours.highlight = colours.description = 7;
    colours.clock = colours.notice = 7;
    colours.background = 0;
}

void setColourDefaults(i16 mode) {
    colours.displayMode = mode;
    colours.title = 2;
    colours.frame = 4;
    colours.item = 12;
    colours.highlight = 14;
    colours.description = 12;
    colours.clock = 2;
    colours.notice = 2;
    colours.background = 1;
}

void buildArgumentList(const char* cmenu, int argc, const char* const* argv) {
    startup.argumentCount = 0;
    // Word 0 is the program's name, which readOptions skips, so 19 places remain. CMENU's words
    // take theirs before those of the command line.
    appendArgument(argc > 0 ? argv[0] : "MENU");
    for (int w = 0; cmenu && w < MaxArguments; w++) {
        while (isBlankSpace((u8)*cmenu)) cmenu++;
        if (*cmenu == 0) break;
        u16 n = 0;
        for (; *cmenu && *cmenu != ' '; cmenu++)
            if (n < fileNameLimit()) cmenuWords[w][n++] = *cmenu;
        cmenuWords[w][n] = 0;
        appendArgument(cmenuWords[w]);
    }
    for (int i = 1; i < argc; i++) appendArgument(argv[i]);
}

bool applyOption(const char* word) {
    if (word[0] != '-' && word[0] != '/') {
        textCopyLimited(startup.menuFileName, word, fileNameLimit());
        return false;
    }
    u8 letter = upcaseLetter((u8)word[1]);
    // A lone "-" already ends at word[1]; word[2] would lie past its end.
    u8 third = word[1] ? upcaseLetter((u8)word[2]) : 0;
    switch (letter) {
    case 'B':
        if (third == 0) {
            // Replaces the whole scheme, so the order of words matters: "-Mt4 -B" ends with title
            // 15, "-B -Mt4" with title 4.
            setMonochromeDefaults();
        } else if (third == 'K') {
            colours.background = numberAfter(word, 2);
            if (colours.background > 8) colours.background = 0;
        }
        break;
    case 'C': setColourDefaults(3); break;
    case 'D':
        if (third == 'E') colours.description = numberAfter(word, 2);
        break;
    case 'E': startup.escapeDisabled = true; break;
    // -Fr3 sets the frame colour; any other -F word sets the idle limit just as -I does, so -F5
    // equals -I5.
    case 'F':
        if (third == 'R')
            colours.frame = numberAfter(word, 2);
        else
            startup.idleLimit = (u16)numberAfter(word, 1);
        break;
    case 'G': readPlace(word + 2); break;
    case 'I': startup.idleLimit = (u16)numberAfter(word, 1); break;
    case 'N': startup.mouseOff = true; break;
    case 'L':
        if (third == 'A')
            colours.item = numberAfter(word, 2);
        else if (third == 'O')
            colours.notice = numberAfter(word, 2);
        break;
    case 'M':
        if (third == 'T') colours.title = numberAfter(word, 2);
        break;
    case 'R':
        if (third == 0)
            startup.quietNest = true;
        else if (third == 'E')
            colours.highlight = numberAfter(word, 2);
        break;
    case 'S': startup.secondsShown = false; break;
    case 'T':
        if (third == 'I') colours.clock = numberAfter(word, 2);
        break;
    case 'V': return true;
    default: break;
    }
    return false;
}

void readOptions() {
    for (int i = 1; i < startup.argumentCount; i++) {
        // Words are applied in order, and -V ends the shell at once, before the menu file is
        // loaded.
        if (applyOption(startup.arguments[i])) {
            putPromptText(versionText, 7, 0);
            putPromptText("\r\n", 7, 0);
            orderlyExit(0);
        }
    }
}

void deriveAttributes() {
    // On the 16-bit pattern: a negative colour is kept as given.
    u16 background = (u16)colours.background;
    // Background 1 gives 10h here and 17h for clearAttribute, which adds foreground 7.
    colours.backgroundAttribute = (u8)(background << 4);
    colours.clearAttribute = (u8)((background << 4) + 7);
}

void recordStartDirectory() {
    u16 drive = getCurrentDrive();
    char* text = startup.startDirectory;
    text[0] = (char)('A' + drive);
    text[1] = ':';
    text[2] = '\\';
    text[3] = 0;
    // DOS counts drives from 0 when asked for the current one, but from 1 here, where 0 means the
    // default: drive C is 2 above and 3 now. The path comes without its leading backslash, hence
    // the one written before it.
    getCurrentDirectory(drive + 1, text + 3);
}

int menuMain(int argc, const char* const* argv) {
    resetShellState();
    breakGuard.installed = false;
    installBreakGuard();
    for (int i = 1; i < argc; i++)
        if (isHelpWord(argv[i])) {
            putPromptText(UsageText, 7, 0);
            orderlyExit(0);
        }
    textCopyLimited(startup.programPath, argc > 0 ? argv[0] : "", fileNameLimit());
    buildArgumentList(getEnvironment("CMENU"), argc, argv);
    i16 mode = (i16)getVideoMode();
    if (mode == VideoModeMonochrome)
        setMonochromeDefaults();
    else
        setColourDefaults(mode);
    recordStartDirectory();
    readOptions();
    deriveAttributes();
    loadMenuFile(startup.menuFileName);
    i16 firstItem = returnToPlace();
    mouseStart(!startup.mouseOff);
    screenState.fullRedraw = true;
    for (;;) {
        drawMenu(firstItem);
        selectionLoop();
        firstItem = screenState.itemToKeep;
        screenState.itemToKeep = 0;
    }
}
