// The menu file and the in-memory menu table.
#include "shell/shell.h"
#include "screen/dosServices.h"
#include "screen/text.h"
#include "screen/video.h"

MenuTable menuTable;
MenuView menuView;

u16 fileNameLimit() {
    return namesKeepCase() ? (u16)FileNameRoom : (u16)MaxFileName;
}

u16 menuLineLimit() {
    return namesKeepCase() ? (u16)LineRoom : (u16)MaxLineBytes;
}

// One more byte than a line may hold is read, so that a CR that ends the
// last place of a line is seen with the LF after it. The file position is
// then left where the next line starts (on a Ctrl+Z: there, so the next
// read ends the file).
bool readMenuLine(i16 handle, char* buffer, u16* length) {
    u16 limit = menuLineLimit();
    i16 got = readFile(handle, buffer, (u16)(limit + 1));
    if (got <= 0 || (u8)buffer[0] == DosTextEnd) return false;
    MenuLineFound line = findMenuLine(buffer, (u16)got, limit);
    buffer[line.length] = 0;
    i16 next = (i16)(line.length + line.endLength);
    if (line.endLength > 0 || next < got) seekFile(handle, -(i32)(got - next));
    *length = line.length;
    return true;
}

static bool isLineEnd(u8 c) {
    return c == '\r' || c == '\n';
}

void trimLineEnd(char* line) {
    textTrimEnd(line, isLineEnd);
}

char* splitField(char* position, char** block, bool asSh) {
    if (*position == ',') position++;
    char* out = *block;
    if (commandsCanBeSh) {
        for (u16 n = fieldLength(position, 0xFFFF, asSh); n > 0; n--) *out++ = *position++;
    } else {
        while (*position && *position != ',') *out++ = *position++;
    }
    *out++ = 0;
    *block = out;
    return position;
}

void upcaseInPlace(char* text) {
    for (; *text; text++) *text = (char)upcaseLetter((u8)*text);
}

void releaseMenu() {
    for (i16 i = 0; i < menuTable.lineCount; i++) {
        releaseBlock(menuTable.slots[i].block);
        menuTable.slots[i].block = nullptr;
    }
    menuTable.lineCount = 0;
}

namespace {

// The sample menu as a package installs it beside the program (the FreeDOS
// package's BIN\MENUSHEL.DAT): a name of the package's, never the user's.
const char PackageSampleName[] = "MENUSHEL.DAT";

bool namesAPlace(const char* name) {
    for (; *name; name++)
        if (*name == '\\' || *name == '/' || *name == ':') return true;
    return false;
}

// NAME in the directory of the file PATH (nothing when PATH has none).
bool besideFile(const char* path, const char* name, char* out) {
    u16 cut = 0;
    for (u16 i = 0; path[i]; i++)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') cut = (u16)(i + 1);
    if (cut == 0 || cut + textLength(name) > fileNameLimit()) return false;
    textCopyLimited(out, path, cut);
    textAppend(out, name);
    return true;
}

// Where names keep their case (Linux) a name from ~ is one from the home
// directory, as an item's directory is: *path gets it.
bool homePathOf(const char* name, char* path) {
    if (!namesKeepCase() || name[0] != '~' || (name[1] != 0 && name[1] != '/')) return false;
    const char* home = getEnvironment("HOME");
    if (!home || !*home || textLength(home) + textLength(name) > fileNameLimit()) return false;
    textCopy(path, home);
    textAppend(path, name + 1);
    return true;
}

// Where names keep their case, a relative path with a directory in it is
// first looked for from the directory of the menu file that named it (not
// the file of -G, which is the path it opened under before), so that menu
// files that name each other may be moved together: *path gets it.
bool besideNamingFile(const char* name, const char* namedBy, char* path) {
    return namesKeepCase() && name[0] != '/' && namesAPlace(name) && !startup.placeOpening &&
           besideFile(namedBy, name, path);
}

// Opens a menu file as DOS finds it; a bare name that is not in the current
// directory is then looked for beside the menu file that named it and beside
// the shell's own program file. *path gets the name that opened.
i16 openMenuFile(const char* name, const char* namedBy, char* path) {
    if (homePathOf(name, path)) return openFile(path);
    if (besideNamingFile(name, namedBy, path)) {
        i16 beside = openFile(path);
        if (beside >= 0) return beside;
    }
    textCopy(path, name);
    i16 handle = openFile(name);
    if (handle >= 0 || namesAPlace(name)) return handle;
    const char* places[] = {namedBy, startup.programPath};
    for (const char* place : places) {
        if (!besideFile(place, name, path)) continue;
        handle = openFile(path);
        if (handle >= 0) return handle;
    }
    textCopy(path, name);
    return handle;
}

}   // namespace

// The number of the first line longer than the shell reads whole, minus
// the number of one that holds a zero byte (where the text ends in the
// shell's strings), or 0. DOS reads the rest of a long line as the next
// line, and a line up to its zero, as it always has; where names are kept
// as written (Linux) the file is refused instead, so that a command is
// never run cut, nor its tail as an invented item.
static i16 firstLongLine(i16 handle) {
    char line[LineRoom + 2];
    u16 length;
    for (i16 n = 1; n <= MaxMenuLines && readMenuLine(handle, line, &length); n++) {
        if (length == menuLineLimit()) return n;
        if (textLength(line) < length) return (i16)-n;
    }
    return 0;
}

u16 menuFileOpenError(const char* fileName, i16* longLine) {
    char name[FileNameRoom + 1];
    textCopyLimited(name, fileName, fileNameLimit());
    char path[FileNameRoom + 1];
    i16 handle = openMenuFile(name, menuTable.firstLoad ? "" : menuTable.loadedFrom, path);
    if (handle < 0) return (u16)-handle;
    *longLine = firstLongLine(handle);
    closeFile(handle);
    return 0;
}

// A file with a line too long to read whole ends the shell, naming the
// line; else it is opened again from its start.
static i16 refuseLongLines(i16 handle, const char* name) {
    i16 longLine = firstLongLine(handle);
    closeFile(handle);
    if (longLine == 0) return openFile(menuTable.loadedFrom);
    char number[7];
    putPromptText("Line ", colours.item, colours.background);
    putPromptText(decimalText(number, longLine < 0 ? (i16)-longLine : longLine), colours.item, colours.background);
    putPromptText(" Of  ", colours.item, colours.background);
    putPromptText(name, colours.title, colours.background);
    if (longLine < 0) {
        putPromptText("  Holds A Zero Byte\r\n", colours.item, colours.background);
        orderlyExit(1);
    }
    putPromptText("  Is Longer Than ", colours.item, colours.background);
    putPromptText(decimalText(number, (i16)(menuLineLimit() - 2)), colours.item, colours.background);
    putPromptText(" Characters\r\n", colours.item, colours.background);
    orderlyExit(1);
}

// The menu file NAME did not open: said, and the shell ends.
[[noreturn]] static void tellNotOpenedAndEnd(char* name) {
    putPromptText("Could Not Open  ", colours.item, colours.background);
    // A name from the environment may hold control characters: shown as
    // "?", they cannot move the cursor off the screen.
    for (char* c = name; *c; c++)
        if ((u8)*c < 32) *c = '?';
    putPromptText(name, colours.title, colours.background);
    putPromptText("\r\n", colours.item, colours.background);   // the prompt on a line of its own
    orderlyExit(1);
}

// Empty lines at the end of the file (an editor's last line end, typed
// once too often) are no items: those after LASTTEXT lines go, unless a
// line of text follows beyond the lines read.
static void dropEmptyLinesAtTheEnd(i16 handle, char* line, i16 lastText) {
    if (menuTable.lineCount == MaxMenuLines) {
        u16 length;
        while (readMenuLine(handle, line, &length))
            if (length > 0) return;
    }
    while (menuTable.lineCount > lastText) {
        MenuEntry& entry = menuTable.slots[--menuTable.lineCount];
        releaseBlock(entry.block);
        entry.block = nullptr;
    }
}

void loadMenuFile(const char* fileName) {
    char name[FileNameRoom + 1];
    textCopyLimited(name, fileName, fileNameLimit());
    char namedBy[FileNameRoom + 1];
    textCopy(namedBy, menuTable.firstLoad ? "" : menuTable.loadedFrom);
    if (!menuTable.firstLoad) releaseMenu();
    menuTable.lineCount = menuTable.mainCount = menuTable.subCount = 0;
    menuView.viewBase = menuView.viewCount = 0;
    screenState.currentItem = 0;
    screenState.firstGridRow = 0;
    menuTable.firstLoad = false;

    i16 handle = openMenuFile(name, namedBy, menuTable.loadedFrom);
    // No MENU.DAT of the user's, here or beside the program: the sample a
    // package installs beside the program under a name of its own, so that
    // an upgrade or a removal never replaces or takes the user's menu.
    if (handle < 0 && !*namedBy && textEqual(name, "MENU.DAT")) {
        i16 sample = openMenuFile(PackageSampleName, "", menuTable.loadedFrom);
        if (sample >= 0) handle = sample;
    }
    if (handle < 0) tellNotOpenedAndEnd(name);
    if (namesKeepCase()) handle = refuseLongLines(handle, name);
    char line[LineRoom + 2];
    i16 header = -1;
    i16 lastText = 0;
    for (i16 n = 0; n < MaxMenuLines; n++) {
        u16 length;
        if (!readMenuLine(handle, line, &length)) break;
        trimLineEnd(line);
        char* block = (char*)allocateBlock((u16)(length + 8));
        if (!block) {
            closeFile(handle);
            memoryError();
        }
        MenuEntry& entry = menuTable.slots[n];
        entry.block = block;
        char* p = line;
        entry.name = block;
        p = splitField(p, &block);
        entry.description = block;
        p = splitField(p, &block);
        if (textEqual(entry.description, SubmenuWord)) header = n;
        // DOS knows directories and commands in capitals; where names keep
        // their case (Linux) they stay as written.
        if (!namesKeepCase()) upcaseInPlace(p);
        entry.directory = block;
        p = splitField(p, &block);
        entry.command = block;
        // On Linux the command is read as sh reads it, so a comma that sh
        // takes as text (quoted, or after a backslash) is the command's.
        p = splitField(p, &block, commandsCanBeSh && namesKeepCase());
        entry.password = block;
        splitField(p, &block);
        menuTable.lineCount = (i16)(n + 1);
        if (length > 0) lastText = menuTable.lineCount;
    }
    dropEmptyLinesAtTheEnd(handle, line, lastText);
    closeFile(handle);
    if (header < 0 || header == 1) header = menuTable.lineCount;
    menuTable.mainCount = (i16)(header - 1);
    menuTable.subCount = (i16)(menuTable.lineCount - header - 1);
    menuView.viewBase = 0;
    menuView.viewCount = menuTable.mainCount;
}

const char* menuPassword() {
    return menuTable.lineCount > 0 ? menuTable.slots[0].password : "";
}

void toggleView() {
    screenState.fullRedraw = false;
    if (menuView.viewBase == 0) {
        menuView.viewBase = (i16)(menuTable.mainCount + 1);
        menuView.viewCount = menuTable.subCount;
    } else {
        menuView.viewBase = 0;
        menuView.viewCount = menuTable.mainCount;
    }
    screenState.firstGridRow = 0;
    clearWindow(MenuInside, colours.clearAttribute);
}
