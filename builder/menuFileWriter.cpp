// Turns the record store into the lines of a menu file.
#include "builder/builder.h"
#include "screen/dosServices.h"
#include "screen/text.h"

// Walks the record slots in order and emits comma-separated lines, with the exit line, a stock
// submenu and the return line placed around them. Bytes gather in the stream's buffer; a full
// buffer or flushWriter sends them to a DOS handle or, under NoFileHandle, compares them with
// bytes in memory. A stream needs startWriter first and flushWriter last, or its tail is neither
// written nor compared. Failures do not stop the walk: they stay in the stream for the caller to
// read.
const char ExitLine[] = "EXIT,Leave Menu System,,DOS,";
const char ReturnLine[] = "RETURN TO MAIN ,Return To Main Menu,,SWAP";
const char* const DefaultSubmenu[DefaultSubmenuLines] = {
    "UTILITIES,Menu Utilities,,SWAP",
    "UTILITIES,SUBMENU,,,",
    "FORMAT A,Format A Disk In Drive A,,FORMAT.COM A:",
    "SYSTEM A,Format A BOOTABLE Disk In Drive A,,FORMAT.COM A:/S",
    "DIR A:/W,Wide Directory of Drive A,,DIR A:/W(P)",
    "DIR A:/P,Long Directory Of Drive A,,DIR A:/P(P)",
    "CHKDSK,CheckDisk The Hard Disk,,CHKDSK.COM /F/V(P)",
    "TREE,Tree Directory Of Drive C,,TREE.COM(P)",
    "DISKCOPY A ->A,Diskcopy From Drive A To Drive A,,DISKCOPY.COM A: A:",
    "CHKDSK A,Chkdsk A Disk In Drive A,,CHKDSK.COM A:/F/V(P)",
    "EXIT TO DOS,Exit To DOS,,DOS,",
};
const char* const LinuxDefaultSubmenu[DefaultSubmenuLines] = {
    "UTILITIES,Menu Utilities,,SWAP",
    "UTILITIES,SUBMENU,,,",
    "FILES,The Files Of This Directory,,ls -l(P)",
    "HOME,The Files Of Your Home Directory,~,ls -l(P)",
    "DISK SPACE,Free Space On The File Systems,,df -h(P)",
    "MEMORY,Free Memory,,free -h(P)",
    "PROCESSES,Your Processes,,ps -f(P)",
    "UPTIME,How Long The System Has Been Up,,uptime(P)",
    "WHO,Who Is Logged In,,who(P)",
    "ROOT,The Root Directory,/,ls(P)",
    "EXIT,Leave Menu System,,DOS,",
};

const char* const* defaultSubmenuLines() {
    return namesKeepCase() ? LinuxDefaultSubmenu : DefaultSubmenu;
}

void startWriter(MenuFileWriter* stream, i16 handle) {
    stream->handle = handle;
    stream->failed = false;
    stream->error = 0;
    stream->used = 0;
    stream->total = 0;
    stream->compareHandle = NoFileHandle;
    stream->lineOpen = false;
}

// Compares the buffer with the file's next bytes.
static void compareBuffered(MenuFileWriter* stream) {
    char bytes[sizeof stream->buffer];
    i16 got = readFile(stream->compareHandle, bytes, stream->used);
    if (got != (i16)stream->used) stream->failed = true;
    for (i16 i = 0; i < got; i++)
        if (bytes[i] != stream->buffer[i]) stream->failed = true;
    stream->total = (u16)(stream->total + stream->used);
    stream->used = 0;
}

bool flushWriter(MenuFileWriter* stream) {
    if (stream->handle == NoFileHandle) {
        compareBuffered(stream);
        return !stream->failed;
    }
    if (stream->used > 0) {
        // Counts the bytes handed over, not those DOS took: writeNewMenu checks the file's size
        // against this.
        stream->total = (u16)(stream->total + stream->used);
        i16 written = writeFile(stream->handle, stream->buffer, stream->used);
        // A negative result is a DOS error code; a short count without an error means the disk is
        // full. The first failure keeps its code, whatever later flushes return.
        if (written != (i16)stream->used && !stream->failed) {
            stream->failed = true;
            stream->error = written < 0 ? (u16)-written : (u16)DosErrorDiskFull;
        }
        // Emptied after a failure as well, so that writeByte has room again.
        stream->used = 0;
    }
    return !stream->failed;
}

static void writeByte(MenuFileWriter* stream, char c) {
    if (stream->used == sizeof stream->buffer) flushWriter(stream);
    stream->buffer[stream->used++] = c;
}

void writeText(MenuFileWriter* stream, const char* text) {
    while (*text) writeByte(stream, *text++);
}

// CR LF, as DOS and the shell expect, or for a file read with -E the line
// end of its first line; LF alone for a new file where names are kept as
// written (Linux).
void writeLineEnd(MenuFileWriter* stream) {
    writeText(stream, editSource.active ? editSource.lineEnd : namesKeepCase() ? "\n" : "\r\n");
}

static void writeBytes(MenuFileWriter* stream, const char* bytes, u16 count) {
    for (u16 i = 0; i < count; i++) writeByte(stream, bytes[i]);
}

// Before a line: a kept last line without a line end gets one now.
static void startLine(MenuFileWriter* stream) {
    if (stream->lineOpen) writeLineEnd(stream);
    stream->lineOpen = false;
}

static void writeLine(MenuFileWriter* stream, const char* text) {
    startLine(stream);
    writeText(stream, text);
    writeLineEnd(stream);
}

// Whether the record still holds what its line in the file says (without
// passwords, a password the line had counts as changed).
static bool keepsItsLine(const BuilderRecord& r) {
    if (!r.source) return false;
    FieldSpans spans;
    splitRecordLine(r.source, sourceLine(r.source).length, &spans);
    const char* fields[] = {r.name, r.description, r.directory, r.command, dialogue.passwordsWanted ? r.password : ""};
    for (i16 f = 0; f < 5; f++)
        if (!spanIs(r.source, spans, f, fields[f])) return false;
    return true;
}

// A record as its line: the file's own bytes while nothing in it changed;
// else its fields, with the password field where the file's line had one
// (or a new line, with passwords) and the file's text after the fifth
// field, ended as the file's line was.
static void writeRecord(MenuFileWriter* stream, const BuilderRecord& r) {
    startLine(stream);
    MenuLineFound line = r.source ? sourceLine(r.source) : MenuLineFound{0, 0};
    if (keepsItsLine(r)) {
        writeBytes(stream, r.source, (u16)(line.length + line.endLength));
        stream->lineOpen = line.endLength == 0;
        return;
    }
    // A line that starts with a comma loses its first field in the shell:
    // an empty title is written as one blank.
    writeText(stream, r.name[0] ? r.name : " ");
    writeByte(stream, ',');
    writeText(stream, r.description);
    writeByte(stream, ',');
    writeText(stream, r.directory);
    writeByte(stream, ',');
    // A comma of the command that would end its field (outside sh's quotes,
    // after no backslash) goes as "\,", which sh reads as ",": the shell
    // then reads the command whole, and it runs as typed. A DOS command
    // has no comma.
    for (const char* c = r.command; commandsCanBeSh;) {
        u16 n = fieldLength(c, 0xFFFF, true);
        writeBytes(stream, c, n);
        c += n;
        if (!*c++) break;
        writeText(stream, "\\,");
    }
    if (!commandsCanBeSh) writeText(stream, r.command);
    FieldSpans spans = {};
    if (r.source) splitRecordLine(r.source, line.length, &spans);
    const char* password = dialogue.passwordsWanted ? r.password : "";
    if (r.source ? spans.fifth || password[0] : dialogue.passwordsWanted) {
        writeByte(stream, ',');
        writeText(stream, password);
    }
    if (!r.source) {
        writeLineEnd(stream);
        return;
    }
    writeBytes(stream, r.source + spans.rest, (u16)(line.length + line.endLength - spans.rest));
    stream->lineOpen = line.endLength == 0;
}

MenuLineFound sourceLine(const char* source) {
    u16 count = textLength(source);
    return findMenuLine(source, count, count);
}

void recordOfLine(const char* source, BuilderRecord* r) {
    FieldSpans spans;
    splitRecordLine(source, sourceLine(source).length, &spans);
    char* fields[] = {r->name, r->description, r->directory, r->command, r->password};
    for (i16 f = 0; f < 5; f++) textCopyLimited(fields[f], source + spans.start[f], spans.length[f]);
    r->source = source;
}

void splitRecordLine(const char* text, u16 length, FieldSpans* spans) {
    u16 p = 0;
    // The command as the shell reads it where names keep their case (Linux).
    bool asSh = commandsCanBeSh && namesKeepCase();
    for (i16 f = 0; f < 5; f++) {
        // What stands before the fifth field: a comma there or not.
        bool more = p < length;
        spans->fifth = more;
        if (more && text[p] == ',') p++;
        spans->start[f] = p;
        p = (u16)(p + (spans->length[f] = fieldLength(text + p, (u16)(length - p), f == 3 && asSh)));
    }
    spans->rest = p;
}

bool spanIs(const char* text, const FieldSpans& spans, i16 f, const char* word) {
    if (spans.length[f] != textLength(word)) return false;
    for (u16 i = 0; i < spans.length[f]; i++)
        if (text[spans.start[f] + i] != word[i]) return false;
    return true;
}

void writeDefaultSubmenu(MenuFileWriter* stream, bool omit) {
    writeLine(stream, ExitLine);
    if (omit) return;
    const char* const* lines =
        editSource.active && editSource.defaultLines ? editSource.defaultLines : defaultSubmenuLines();
    for (i16 k = 0; k < DefaultSubmenuLines; k++) writeLine(stream, lines[k]);
}

void writeMenuFile(MenuFileWriter* stream) {
    bool ownLayout = editSource.active && editSource.ownLayout;
    for (i16 r = 0; r < dialogue.recordCount && r < RecordSlots; r++) {
        if (!ownLayout && dialogue.submenuBase != 0 && r == dialogue.submenuBase - 1) writeLine(stream, ExitLine);
        if (dialogue.omitSubmenu && r + 1 < RecordSlots && textEqual(recordStore.slots[r + 1].description, SubmenuWord))
            break;
        writeRecord(stream, recordStore.slots[r]);
    }
    if (!ownLayout) {
        if (dialogue.submenuBase == 0) writeDefaultSubmenu(stream, dialogue.omitSubmenu);
        if (!dialogue.omitSubmenu) writeLine(stream, ReturnLine);
    }
    if (editSource.active) writeBytes(stream, editSource.tail, editSource.tailLength);
}
