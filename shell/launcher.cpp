// Acting on a selection: the password gate, the view switch, nested menus,
// and the hand-off batch file that lets DOS run the command.
#include "shell/shell.h"
#include "screen/dosServices.h"
#include "screen/handOffWords.h"
#include "screen/mouse.h"
#include "screen/text.h"
#include "screen/video.h"

// Words end at a blank only; white space before a word is skipped. The last
// of the MaxCommandWords words keeps the rest of the command as it stands,
// so a long command is never cut short.
int splitCommandWords(const char* command, char* storage, const char* words[MaxCommandWords]) {
    int count = 0;
    const char* p = command;
    for (;;) {
        while (isBlankSpace((u8)*p)) p++;
        if (*p == 0) break;
        words[count++] = storage;
        if (count == MaxCommandWords) {
            textCopy(storage, p);
            textTrimEnd(storage, isBlankSpace);
            break;
        }
        while (*p && *p != ' ') *storage++ = *p++;
        *storage++ = 0;
    }
    return count;
}

// Every byte of the hand-off handed to DOS, to be compared with the size the
// file has once it is closed: a full disk may report a write as done.
static u16 handOffBytes;

static bool writeFileText(i16 file, const char* text, bool lineEnd) {
    u16 n = textLength(text);
    handOffBytes = (u16)(handOffBytes + n + (lineEnd ? 2 : 0));
    bool ok = writeFile(file, text, n) == (i16)n;
    if (lineEnd) ok = writeFile(file, HandOffLineEnd, 2) == 2 && ok;
    return ok;
}

static bool writeDriveLine(i16 file, const char* path) {
    if (textLength(path) < 2 || path[1] != ':') return true;
    char drive[3] = {path[0], ':', 0};
    return writeFileText(file, drive, true);
}

// After a failed hand-off nothing of it, and nothing older, may be left to
// run: the file goes, or where DOS will not delete it, it is emptied. False
// when it could be neither.
static bool removeOrEmptyHandOff() {
    u16 error = deleteFile(HandOffName);
    if (error == 0 || error == DosErrorFileNotFound || error == DosErrorPathNotFound) return true;
    i16 file = createFile(HandOffName);
    if (file < 0) return false;
    return closeFile(file) == 0;
}

// Where the menu was, for the Linux hand-off's reader to bring it back
// there (as -G): "REM PLACE m5,FILE". A file named from the root gets the
// drive the terminal machine takes off again, so it reads as a file name.
static bool writePlaceLine(i16 file) {
    char number[7];
    bool ok =
        writeFileText(file, PlaceLineStart, false) && writeFileText(file, menuView.viewBase != 0 ? "s" : "m", false) &&
        writeFileText(file, decimalText(number, screenState.currentItem), false) && writeFileText(file, ",", false);
    if (menuTable.loadedFrom[0] == '/') ok = writeFileText(file, "C:", false) && ok;
    return writeFileText(file, menuTable.loadedFrom, true) && ok;
}

// The command line: on a Linux terminal the command with its blanks as
// they stand (the same line as DOS gets where the words have one blank
// each); DOS gets the words again with one blank each.
static bool writeCommandLine(i16 file, char* cut, const char* const* words, int count, bool asWritten) {
    bool ok = true;
    if (asWritten) {
        char* text = cut;
        while (isBlankSpace((u8)*text)) text++;
        textTrimEnd(text, isBlankSpace);
        ok = writeFileText(file, text, false) && writeFileText(file, " ", false) && ok;
    } else {
        for (int i = 0; i < count; i++)
            ok = writeFileText(file, words[i], false) && writeFileText(file, " ", false) && ok;
    }
    return writeFileText(file, " ", true) && ok;
}

bool writeHandOff(const char* directory, const char* command, bool* oldRemains) {
    *oldRemains = false;
    char cut[LineRoom + 1];
    textCopyLimited(cut, command, menuLineLimit());
    i16 p = findText(cut, PauseMark);
    // On Linux (P) is the pause only at the end of the command (blanks
    // after it aside): elsewhere it is text for sh, as in echo "(P)".
    if (commandsCanBeSh && namesKeepCase()) {
        textTrimEnd(cut, isBlankSpace);
        u16 n = textLength(cut);
        p = n >= 3 && textEqual(cut + n - 3, PauseMark) ? (i16)(n - 3) : (i16)-1;
    }
    bool pause = p >= 0;
    if (pause) cut[p] = 0;
    char storage[LineRoom + MaxCommandWords + 2];
    const char* words[MaxCommandWords];
    int count = splitCommandWords(cut, storage, words);

    // An old hand-off must never run in place of this one.
    deleteFile(HandOffName);
    i16 file = createFile(HandOffName);
    if (file < 0) {
        *oldRemains = !removeOrEmptyHandOff();
        return false;
    }
    bool ok = true;
    handOffBytes = 0;
    bool asWritten = namesKeepCase();
    bool runs = count > 0 && !textEqual(words[0], DosCommand);
    if (asWritten && runs) ok = writePlaceLine(file) && ok;
    if (directory[0] != 0) {
        // A directory of any length ("/", "~") goes over whole where names
        // are kept as written; DOS gets a drive of two characters as a
        // drive line only.
        if (textLength(directory) > 2 || asWritten)
            ok = writeFileText(file, DirectoryLineStart, false) && writeFileText(file, directory, true) && ok;
        if (!asWritten) ok = writeDriveLine(file, directory) && ok;
    }
    if (runs) {
        ok = writeCommandLine(file, cut, words, count, asWritten) && ok;
        if (pause) ok = writeFileText(file, PauseLine, true) && ok;
        ok = writeFileText(file, DirectoryLineStart, false) && writeFileText(file, startup.startDirectory, true) && ok;
        ok = writeDriveLine(file, startup.startDirectory) && ok;
        ok = writeFileText(file, WayBackLine, true) && ok;
    }
    if (closeFile(file) != 0) ok = false;
    if (ok && sizeOfFile(HandOffName) != (i32)handOffBytes) ok = false;
    if (!ok) *oldRemains = !removeOrEmptyHandOff();
    return ok;
}

static const char* reasonOfDosError(u16 error) {
    switch (error) {
    case DosErrorFileNotFound: return "No Such File";
    case DosErrorPathNotFound: return "No Such Directory";
    case DosErrorAccessDenied: return "Permission Denied";
    default: return "It Cannot Be Read";
    }
}

// The notice of a nested menu file that does not open, with the reason,
// until a key or a click; the menu then stays as it was.
static void tellNestNotOpened(const char* file, u16 error, i16 longLine) {
    clearWindow(NoticeArea, colours.clearAttribute);
    char shown[MaxNestNameShown + 1];
    textCopyLimited(shown, file, MaxNestNameShown);
    for (char* c = shown; *c; c++)
        if ((u8)*c < 32) *c = '?';
    i16 n = (i16)textLength(shown);
    putTextAt("Cannot Open  ", 11, (u16)(39 - (n + 13) / 2), colours.item, colours.background);
    putText(shown, colours.title, colours.background);
    char reason[48];
    if (longLine != 0) {
        char number[7];
        textCopy(reason, "Line ");
        textAppend(reason, decimalText(number, longLine < 0 ? (i16)-longLine : longLine));
        if (longLine < 0) {
            textAppend(reason, " Holds A Zero Byte");
        } else {
            textAppend(reason, " Is Longer Than ");
            textAppend(reason, decimalText(number, (i16)(menuLineLimit() - 2)));
            textAppend(reason, " Characters");
        }
    } else {
        textCopy(reason, reasonOfDosError(error));
    }
    putTextAt(reason, 13, (u16)(39 - textLength(reason) / 2), colours.item, colours.background);
    putTextAt("Press A Key", 15, 34, colours.notice, colours.background);
    MouseReport mouse;
    takeKeyOrMouse(waitForKeyOrMouse(&mouse, colours.background, nullptr));
    clearWindow(NoticeArea, colours.clearAttribute);
}

// A nested menu file: the notice, then its menu in place of this one.
static void openNestedMenu(const char* command, const char* name) {
    if (!startup.quietNest) {
        clearWindow(NoticeArea, colours.clearAttribute);
        // A long name is cut so that the notice stays inside the frame.
        char shown[MaxNestNameShown + 1];
        textCopyLimited(shown, name, MaxNestNameShown);
        i16 n = (i16)textLength(shown);
        putTextAt("Changing To  ", 12, (u16)(39 - (n + 13) / 2), colours.item, colours.background);
        putText(shown, colours.title, colours.background);
    }
    screenState.fullRedraw = false;
    const char* named = command + sizeof NestCommand - 1;
    const char* file = *named ? named : startup.menuFileName;
    // On a Linux terminal a menu file that does not open is said, and
    // the menu stays: one mistyped line must not end the user's
    // launcher. On DOS the shell ends, as for its first file.
    if (namesKeepCase()) {
        i16 longLine = 0;
        u16 error = menuFileOpenError(file, &longLine);
        if (error != 0 || longLine != 0) {
            tellNestNotOpened(file, error, longLine);
            screenState.itemToKeep = screenState.currentItem;
            return;
        }
    }
    loadMenuFile(file);
    clearWindow(MenuInside, colours.clearAttribute);
}

// The hand-off written, and the shell's end: 0, or 1 with what went wrong.
[[noreturn]] static void handOffAndEnd(const char* directory, const char* command) {
    bool oldRemains;
    bool written = writeHandOff(directory, command, &oldRemains);
    clearWindow(WholeScreen, colours.clearAttribute);
    setCursorPosition(0, 0, 0);
    if (!written) {
        putPromptText("Could Not Write  ", colours.item, colours.background);
        putPromptText(HandOffName, colours.title, colours.background);
        if (oldRemains) {
            putPromptText("\r\nThe Old ", colours.item, colours.background);
            putPromptText(HandOffName, colours.title, colours.background);
            putPromptText(" Remains", colours.item, colours.background);
        }
        putPromptText("\r\n", colours.item, colours.background);
        orderlyExit(1);
    }
    orderlyExit(0);
}

void launchSelection(const Selection& selection) {
    const char* directory = selection.directory;
    const char* command = selection.command;
    const char* name = selection.name;
    const char* password = selection.password;
    const char* menuLock = menuPassword();
    if (password[0] != 0) {
        if (!askPassword(password, colours.item, colours.background)) return;
    } else if ((textEqual(command, DosCommand) || command[0] == 0) && menuLock[0] != 0) {
        if (!askPassword(menuLock, colours.item, colours.background)) return;
    } else if ((textEqual(command, DosCommand) || command[0] == 0) && !leavingAllowed()) {
        return;   // no leaving without a password where the machine allows none
    }
    if (textEqual(command, SwapCommand)) {
        // Without a submenu to go to (no header line, or nothing after it)
        // the menu stays as it is.
        if (menuView.viewBase != 0 || menuTable.subCount > 0) toggleView();
        return;
    }
    if (textStartsWith(command, NestCommand)) {
        openNestedMenu(command, name);
        return;
    }
    handOffAndEnd(directory, command);
}
