// Reading a menu file back for KESTRIL -E: every line must be one that the
// builder writes itself, so that changing the menu loses nothing. Anything
// else is refused, naming the line.
#include "builder/builder.h"
#include "screen/dosServices.h"
#include "screen/text.h"

EditSource editSource;

namespace {

// Title, items, the EXIT line, a submenu of 21 items and its closing line,
// each at most 200 bytes: what a file of KESTRIL's can hold, and more.
enum { MaxFileBytes = RoomForMenuFile, MaxFields = 8 };
char fileBytes[MaxFileBytes + 1];

struct Line {
    const char* fields[MaxFields];
    i16 fieldCount;
    i16 number;
};

char* reasonOut;

bool refuse(i16 line, const char* what, const char* more = "", const char* after = "") {
    char number[7];
    textCopy(reasonOut, "Line ");
    textAppend(reasonOut, numberText(number, line));
    textAppend(reasonOut, ": ");
    textAppend(reasonOut, what);
    textAppend(reasonOut, more);
    textAppend(reasonOut, after);
    return false;
}

// Splits the bytes into lines ended by CR LF, each line into its fields
// (the commas become the ends of the fields). Where names are kept as
// written (Linux), LF alone ends a line too, as a Linux editor writes it;
// the first line says which, and every line must end the same way, so that
// the file is written back as it was.
char* nextLine;

bool lineEndsWithLf(const char* start, const char* end) {
    return end == start || end[-1] != '\r';
}

bool takeLine(Line* line, i16 number) {
    line->number = number;
    line->fieldCount = 0;
    if (*nextLine == 0) return false;
    char* start = nextLine;
    char* end = start;
    while (*end && *end != '\n') end++;
    bool lf = *end == '\n' && lineEndsWithLf(start, end);
    if (number == 1 && namesKeepCase()) editSource.linesEndWithLf = lf;
    if (*end != '\n' || lf != editSource.linesEndWithLf)
        return refuse(number, editSource.linesEndWithLf ? "Not Ended By LF" : "Not Ended By CR LF");
    char* text = lf ? end : end - 1;
    // The shell reads a line whole only up to this length: a longer one
    // could not be written back as it is.
    if (text - start > writtenLineLimit()) {
        char limit[7];
        return refuse(number, "Longer Than ", numberText(limit, writtenLineLimit()), " Characters");
    }
    *text = 0;
    nextLine = end + 1;
    line->fields[line->fieldCount++] = start;
    for (char* p = start; *p; p++)
        if (*p == ',') {
            *p = 0;
            if (line->fieldCount == MaxFields) return refuse(number, "Too Many Fields");
            line->fields[line->fieldCount++] = p + 1;
        }
    return true;
}

bool lineIs(const Line& line, const char* text) {
    // Compares the fields with a line as the writer writes it.
    const char* t = text;
    for (i16 f = 0; f < line.fieldCount; f++) {
        if (f > 0) {
            if (*t != ',') return false;
            t++;
        }
        for (const char* c = line.fields[f]; *c; c++, t++)
            if (*t != *c) return false;
    }
    return *t == 0;
}

bool fits(const Line& line, i16 field, i16 limit, const char* what) {
    if (textLength(line.fields[field]) <= limit) return true;
    char number[7];
    char more[24];
    textCopy(more, " Longer Than ");
    textAppend(more, numberText(number, limit));
    return refuse(line.number, what, more);
}

// An item line: name, description, directory, command, and the password
// when the file has passwords.
bool readItem(const Line& line, BuilderRecord* item) {
    i16 wanted = editSource.passwordsWanted ? 5 : 4;
    if (line.fieldCount != wanted)
        return refuse(line.number, editSource.passwordsWanted ? "An Item Without A Password Field"
                                                              : "Five Fields Without Passwords");
    if (line.fields[0][0] == 0) return refuse(line.number, "An Item Without A Name");
    if (textEqual(line.fields[1], SubmenuWord)) return refuse(line.number, "An Item Described As SUBMENU");
    if (!fits(line, 0, MaxName, "Name") || !fits(line, 1, MaxDescription, "Description") ||
        !fits(line, 2, MaxDirectory, "Directory") || !fits(line, 3, commandLimit(), "Command"))
        return false;
    if (wanted == 5 && !fits(line, 4, MaxPassword, "Password")) return false;
    textCopy(item->name, line.fields[0]);
    textCopy(item->description, line.fields[1]);
    textCopy(item->directory, line.fields[2]);
    textCopy(item->command, line.fields[3]);
    textCopy(item->password, wanted == 5 ? line.fields[4] : "");
    return true;
}

// How the rest of the file begins: with the default utility submenu and the
// line that closes it, to the byte, and then nothing (Whole) or more
// (Longer); or otherwise (an own submenu may begin with the same line).
enum DefaultSubmenuFound { NotDefault, Whole, Longer };
DefaultSubmenuFound restIsSubmenu(const char* p, const char* const* lines) {
    const char* lineEnd = editSource.linesEndWithLf ? "\n" : "\r\n";
    for (i16 k = 0; k <= DefaultSubmenuLines; k++) {
        const char* line = k < DefaultSubmenuLines ? lines[k] : ReturnLine;
        if (!textStartsWith(p, line)) return NotDefault;
        p += textLength(line);
        if (!textStartsWith(p, lineEnd)) return NotDefault;
        p += textLength(lineEnd);
    }
    return *p == 0 ? Whole : Longer;
}

// Either default submenu, the machine's first: a DOS file changed on Linux
// keeps DOS's, and is written back with it.
DefaultSubmenuFound restIsDefaultSubmenu(const char* p) {
    const char* const* own = defaultSubmenuLines();
    const char* const* other = own == DefaultSubmenu ? LinuxDefaultSubmenu : DefaultSubmenu;
    const char* const* tables[] = {own, other};
    for (const char* const* lines : tables) {
        DefaultSubmenuFound found = restIsSubmenu(p, lines);
        if (found == NotDefault) continue;
        editSource.defaultLines = lines;
        return found;
    }
    return NotDefault;
}

// The items of a page, up to the line that ends it.
bool readItems(Line* line, i16* number, const char* endLine, BuilderRecord* items, i16* count, const char* tooMany,
               const char* missing) {
    for (;;) {
        if (!takeLine(line, ++*number)) return reasonOut[0] ? false : refuse(*number, missing);
        if (lineIs(*line, endLine)) return true;
        if (*count == MaxItemsPerPage) return refuse(*number, tooMany);
        if (!readItem(*line, &items[*count])) return false;
        ++*count;
    }
}

}   // namespace

bool menuFileDiffers(const char* fileName) {
    i16 handle = openFile(fileName);
    if (handle < 0) return true;
    i16 got = readFile(handle, fileBytes, MaxFileBytes);
    closeFile(handle);
    if (got < 0 || got == MaxFileBytes) return true;
    MenuFileWriter stream;
    startWriter(&stream, NoFileHandle);
    stream.compareWith = fileBytes;
    stream.compareLength = (u16)got;
    writeMenuFile(&stream);
    flushWriter(&stream);
    return stream.failed || stream.total != (u16)got;
}

namespace {

// The whole file into fileBytes, a final Ctrl+Z taken off (and noted);
// false with the reason.
bool readWholeFile(const char* fileName, char* reason) {
    i16 handle = openFile(fileName);
    if (handle < 0) {
        textCopy(reason, textOfDosError((u16)-handle));
        return false;
    }
    i16 got = readFile(handle, fileBytes, MaxFileBytes);
    char extra;
    bool more = got == MaxFileBytes && readFile(handle, &extra, 1) > 0;
    closeFile(handle);
    if (got < 0) {
        textCopy(reason, textOfDosError((u16)-got));
        return false;
    }
    if (more) {
        textCopy(reason, "Longer Than Any Menu KESTRIL Writes");
        return false;
    }
    // DOS editors may end a file with Ctrl+Z: kept, and written again.
    if (got > 0 && fileBytes[got - 1] == CtrlZ) {
        editSource.endsWithCtrlZ = true;
        got--;
    }
    fileBytes[got] = 0;
    for (i16 i = 0; i < got; i++)
        if (fileBytes[i] == 0) return refuse(1, "A Zero Byte In The File");
    nextLine = fileBytes;
    return true;
}

// The first line: the title, and the menu password with passwords.
bool readTitleLine(Line* line, char* reason) {
    if (!takeLine(line, 1)) return reason[0] ? false : refuse(1, "The File Is Empty");
    if (line->fieldCount != 4 && line->fieldCount != 5) return refuse(1, "A Title Line Of 4 Or 5 Fields Expected");
    if (line->fields[1][0] || line->fields[2][0] || line->fields[3][0])
        return refuse(1, "A Title Line With More Than A Title");
    if (line->fields[0][0] == 0) return refuse(1, "Starts With A Comma");
    if (!fits(*line, 0, MaxTitle, "Title")) return false;
    editSource.passwordsWanted = line->fieldCount == 5;
    if (editSource.passwordsWanted && !fits(*line, 4, MaxPassword, "Menu Password")) return false;
    textCopy(editSource.title.name, line->fields[0]);
    textCopy(editSource.title.password, editSource.passwordsWanted ? line->fields[4] : "");
    return true;
}

// An own submenu: the line that leads to it, its header, its items, and
// nothing after them. LINE holds the line that leads to it.
bool readOwnSubmenu(Line* line, i16* number, char* reason) {
    i16 wanted = editSource.passwordsWanted ? 5 : 4;
    BuilderRecord& lead = editSource.submenuLead;
    if (line->fieldCount != wanted || line->fields[2][0] || !textEqual(line->fields[3], SwapCommand) ||
        (wanted == 5 && line->fields[4][0]) || line->fields[0][0] == 0)
        return refuse(*number, "Not The Line That Leads To A Submenu");
    if (!fits(*line, 0, MaxName, "Submenu Title") || !fits(*line, 1, MaxDescription, "Submenu Description"))
        return false;
    textCopy(lead.name, line->fields[0]);
    textCopy(lead.description, line->fields[1]);
    if (!takeLine(line, ++*number)) return reason[0] ? false : refuse(*number, "No Submenu Line");
    if (line->fieldCount != wanted || !textEqual(line->fields[0], lead.name) ||
        !textEqual(line->fields[1], SubmenuWord) || line->fields[2][0] || line->fields[3][0] ||
        (wanted == 5 && line->fields[4][0]))
        return refuse(*number, "Not The Submenu Line For ", lead.name);
    editSource.ownSubmenu = true;
    if (!readItems(line, number, ReturnLine, editSource.sub, &editSource.subCount, "More Than 21 Submenu Items",
                   "No RETURN TO MAIN Line"))
        return false;
    if (takeLine(line, ++*number) || reason[0])
        return reason[0] ? false : refuse(*number, "A Line After The Last One KESTRIL Writes");
    return true;
}

}   // namespace

bool readMenuForEditing(const char* fileName, char* reason) {
    reasonOut = reason;
    reason[0] = 0;
    fillBytes(&editSource, 0, sizeof editSource);
    if (!readWholeFile(fileName, reason)) return false;
    Line line;
    i16 number = 1;
    if (!readTitleLine(&line, reason)) return false;
    if (!readItems(&line, &number, ExitLine, editSource.main, &editSource.mainCount, "More Than 21 Main Items",
                   "No EXIT Line After The Items"))
        return false;
    // Then nothing (the submenu omitted), the default submenu, or an own one.
    DefaultSubmenuFound found = restIsDefaultSubmenu(nextLine);
    if (found == Longer)
        return refuse((i16)(number + DefaultSubmenuLines + 2), "A Line After The Last One KESTRIL Writes");
    if (found == Whole) {
        editSource.active = true;
        return true;
    }
    if (!takeLine(&line, ++number)) {
        if (reason[0]) return false;
        editSource.omitSubmenu = true;
        editSource.active = true;
        return true;
    }
    if (!readOwnSubmenu(&line, &number, reason)) return false;
    editSource.active = true;
    return true;
}
