// Reading a menu file back for KESTRIL -E: every line read as the shell
// reads it, and kept with its own bytes, so that a line the user does not
// change is written back as it was and no line comes or goes unasked. What
// the questions cannot take again (a field longer than its answer may be,
// more items than a page holds) is refused before the first question,
// naming the line and what to change.
#include "builder/builder.h"
#include "screen/dosServices.h"
#include "screen/text.h"

EditSource editSource;

namespace {

// Title, items, the EXIT line, a submenu of 21 items and its closing line,
// each at most 200 bytes: what a file of KESTRIL's can hold, and more.
enum { MaxFileBytes = RoomForMenuFile, MaxLines = MaxItemsPerPage * 2 + 5 };
char fileBytes[MaxFileBytes + 1];

// The lines of the file up to its tail (a Ctrl+Z and what follows it, or
// the empty lines at the end, which the shell does not read).
const char* lines[MaxLines];
i16 lineCount;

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

// Whether line INDEX is TEXT ended as the file's first line is: the fixed
// lines that the writer writes again so.
bool lineIs(i16 index, const char* text) {
    MenuLineFound line = sourceLine(lines[index]);
    const char* end = editSource.lineEnd;
    if (line.length != textLength(text) || line.endLength != textLength(end)) return false;
    for (u16 i = 0; i < line.length + line.endLength; i++)
        if (lines[index][i] != (i < line.length ? text[i] : end[i - line.length])) return false;
    return true;
}

bool fits(i16 line, u16 length, i16 limit, const char* what) {
    if ((i16)length <= limit) return true;
    char number[7];
    char more[24];
    textCopy(more, " Longer Than ");
    textAppend(more, numberText(number, limit));
    return refuse(line, what, more, ": Shorten It");
}

// Line INDEX as a record, each field no longer than its question takes
// (the title's NAMELIMIT, or an item's).
bool readRecord(i16 index, BuilderRecord* record, i16 nameLimit) {
    i16 number = (i16)(index + 1);
    FieldSpans spans;
    splitRecordLine(lines[index], sourceLine(lines[index]).length, &spans);
    static const char* const what[] = {"Name", "Description", "Directory", "Command", "Password"};
    const i16 limits[] = {nameLimit, MaxDescription, MaxDirectory, commandLimit(), MaxPassword};
    for (i16 f = 0; f < 5; f++)
        if (!fits(number, spans.length[f], limits[f], index == 0 && f == 0 ? "Title" : what[f])) return false;
    recordOfLine(lines[index], record);
    if (record->password[0]) editSource.passwordsWanted = true;
    return true;
}

// The lines FIRST to LAST (not included) as the items of one page. An
// item without a name (an empty line among them) is kept where it is and
// not asked; a description the shell would take for the submenu's header
// cannot be answered again.
bool readItems(i16 first, i16 last, BuilderRecord* items, i16* count, const char* page) {
    if (last - first > MaxItemsPerPage)
        return refuse((i16)(first + MaxItemsPerPage + 1), "More Than 21 ", page, " Items: Remove Some");
    for (i16 i = first; i < last; i++) {
        BuilderRecord& item = items[(*count)++];
        if (!readRecord(i, &item, MaxName)) return false;
        if (item.name[0] && isReservedDescription(item.description))
            return refuse((i16)(i + 1), "Described As SUBMENU: Describe It Otherwise");
    }
    return true;
}

// The whole file into fileBytes, cut into its lines and its tail; false
// with the reason.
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
    fileBytes[got] = 0;
    for (i16 i = 0, line = 1; i < got; i++) {
        if (fileBytes[i] == 0) return refuse(line, "A Zero Byte In The File");
        // CR LF, a lone CR and LF each end a line, as the shell reads them.
        if (fileBytes[i] == '\n' || (fileBytes[i] == '\r' && fileBytes[i + 1] != '\n')) line++;
    }
    u16 at = 0, tail = 0;
    i16 seen = 0;
    lineCount = 0;
    while (at < (u16)got && fileBytes[at] != CtrlZ) {
        MenuLineFound found = findMenuLine(fileBytes + at, (u16)(got - at), (u16)(got - at));
        // The shell reads a line whole only up to this length: a longer one
        // could not be written back as it is.
        if ((i16)found.length > writtenLineLimit()) {
            char limit[7];
            return refuse((i16)(seen + 1), "Longer Than ", numberText(limit, writtenLineLimit()),
                          " Characters: Shorten It");
        }
        if (seen < MaxLines) lines[seen] = fileBytes + at;
        at = (u16)(at + found.length + found.endLength);
        seen++;
        if (found.length == 0) continue;
        if (seen > MaxLines) return refuse(seen, "More Lines Than A Menu Of KESTRIL's: Remove Some");
        tail = at;
        lineCount = seen;
    }
    editSource.tail = fileBytes + tail;
    editSource.tailLength = (u16)(got - tail);
    return true;
}

// The line end of the file's first line, which new and fixed lines get.
void takeLineEnd() {
    MenuLineFound first = sourceLine(lines[0]);
    if (first.endLength == 0) {
        textCopy(editSource.lineEnd, namesKeepCase() ? "\n" : "\r\n");
        return;
    }
    textCopyLimited(editSource.lineEnd, lines[0] + first.length, first.endLength);
}

// Where the submenu's header is as the shell finds it: the last line
// described exactly SUBMENU, not the one right after the title; or 0.
i16 headerLine() {
    i16 header = 0;
    for (i16 i = 2; i < lineCount; i++) {
        FieldSpans spans;
        splitRecordLine(lines[i], sourceLine(lines[i]).length, &spans);
        if (spanIs(lines[i], spans, 1, SubmenuWord)) header = i;
    }
    return header;
}

// KESTRIL's own endings of the main menu, which its questions ask about:
// the EXIT line alone (the submenu omitted), or the EXIT line and the
// default submenu, or the EXIT line and an own submenu closed by the
// RETURN TO MAIN line. The main menu's items end at *MAINEND.
bool kestrilEnding(i16 header, i16* mainEnd) {
    if (header == 0) {
        *mainEnd = (i16)(lineCount - 1);
        if (lineCount >= 2 && lineIs(*mainEnd, ExitLine)) {
            editSource.omitSubmenu = true;
            return true;
        }
        return false;
    }
    *mainEnd = (i16)(header - 2);
    if (header < 3 || !lineIs(*mainEnd, ExitLine) || !lineIs((i16)(lineCount - 1), ReturnLine)) return false;
    const char* const* tables[] = {defaultSubmenuLines(),
                                   defaultSubmenuLines() == DefaultSubmenu ? LinuxDefaultSubmenu : DefaultSubmenu};
    // Either default submenu, the machine's first: a DOS file changed on
    // Linux keeps DOS's, and is written back with it.
    for (const char* const* table : tables) {
        if (lineCount != header + DefaultSubmenuLines) break;
        i16 k = 0;
        while (k < DefaultSubmenuLines && lineIs((i16)(header - 1 + k), table[k])) k++;
        if (k < DefaultSubmenuLines) continue;
        editSource.defaultLines = table;
        return true;
    }
    // An own submenu: the line that leads to it (a SWAP of the same name),
    // its header, its items and the RETURN TO MAIN line.
    BuilderRecord lead, head;
    if (!readRecord((i16)(header - 1), &lead, MaxName) || !readRecord(header, &head, MaxName)) return false;
    if (!textEqual(lead.command, SwapCommand) || lead.directory[0] || lead.password[0] ||
        !textEqual(lead.name, head.name) || head.directory[0] || head.command[0] || head.password[0] ||
        isReservedDescription(lead.description))
        return false;
    editSource.submenuLead = lead;
    editSource.header = lines[header];
    editSource.ownSubmenu = true;
    return readItems((i16)(header + 1), (i16)(lineCount - 1), editSource.sub, &editSource.subCount, "Submenu");
}

}   // namespace

bool menuFileDiffers(const char* fileName) {
    i16 handle = openFile(fileName);
    if (handle < 0) return true;
    MenuFileWriter stream;
    startWriter(&stream, NoFileHandle);
    stream.compareHandle = handle;
    writeMenuFile(&stream);
    flushWriter(&stream);
    char extra;
    bool longer = readFile(handle, &extra, 1) != 0;
    closeFile(handle);
    return stream.failed || longer;
}

bool readMenuForEditing(const char* fileName, char* reason) {
    reasonOut = reason;
    reason[0] = 0;
    fillBytes(&editSource, 0, sizeof editSource);
    if (!readWholeFile(fileName, reason)) return false;
    if (lineCount == 0) return refuse(1, "The File Is Empty");
    takeLineEnd();
    if (!readRecord(0, &editSource.title, MaxTitle)) return false;
    FieldSpans title;
    splitRecordLine(lines[0], sourceLine(lines[0]).length, &title);
    if (title.fifth) editSource.passwordsWanted = true;
    i16 header = headerLine();
    i16 mainEnd;
    if (!kestrilEnding(header, &mainEnd)) {
        if (reason[0]) return false;
        // The file's own layout: every line an item where it stands, the
        // header and its items too when there is a submenu.
        fillBytes(editSource.sub, 0, sizeof editSource.sub);
        editSource.subCount = 0;
        editSource.ownSubmenu = editSource.omitSubmenu = false;
        editSource.defaultLines = nullptr;
        editSource.ownLayout = true;
        mainEnd = header ? header : lineCount;
        editSource.header = header ? lines[header] : nullptr;
        BuilderRecord head;
        if (header && (!readRecord(header, &head, MaxName) ||
                       !readItems((i16)(header + 1), lineCount, editSource.sub, &editSource.subCount, "Submenu")))
            return false;
    }
    if (!readItems(1, mainEnd, editSource.main, &editSource.mainCount, "Main")) return false;
    editSource.active = true;
    return true;
}
