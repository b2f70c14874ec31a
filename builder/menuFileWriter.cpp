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

// Clears the comparison fields too, so a caller that wants a comparison sets them after this call.
void startWriter(MenuFileWriter* stream, i16 handle) {
    stream->handle = handle;
    stream->failed = false;
    stream->error = 0;
    stream->used = 0;
    stream->total = 0;
    stream->compareWith = nullptr;
    stream->compareLength = 0;
}

// Compares the buffer with the bytes in memory at the same place.
static void compareBuffered(MenuFileWriter* stream) {
    for (u16 i = 0; i < stream->used; i++) {
        // total holds the length of the earlier buffers: with total 512 and i 3, byte 515 is
        // compared. Output that stops short of compareLength does not set failed; total shows it.
        u16 at = (u16)(stream->total + i);
        if (at >= stream->compareLength || stream->compareWith[at] != stream->buffer[i]) stream->failed = true;
    }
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

// CR LF, as DOS and the shell expect; LF alone for a file read with it,
// and for a new file where names are kept as written (Linux).
void writeLineEnd(MenuFileWriter* stream) {
    bool lfOnly = editSource.active ? editSource.linesEndWithLf : namesKeepCase();
    if (!lfOnly) writeByte(stream, '\r');
    writeByte(stream, '\n');
}

static void writeLine(MenuFileWriter* stream, const char* text) {
    writeText(stream, text);
    writeLineEnd(stream);
}

static void writeRecord(MenuFileWriter* stream, const BuilderRecord& r) {
    // A line that starts with a comma loses its first field in the shell:
    // an empty title is written as one blank.
    writeText(stream, r.name[0] ? r.name : " ");
    writeByte(stream, ',');
    writeText(stream, r.description);
    writeByte(stream, ',');
    writeText(stream, r.directory);
    writeByte(stream, ',');
    writeText(stream, r.command);
    // The fifth field is written even when the password is empty, so the lines have the same
    // number of commas.
    if (dialogue.passwordsWanted) {
        writeByte(stream, ',');
        writeText(stream, r.password);
    }
    writeLineEnd(stream);
}

void writeDefaultSubmenu(MenuFileWriter* stream, bool omit) {
    writeLine(stream, ExitLine);
    if (omit) return;
    const char* const* lines =
        editSource.active && editSource.defaultLines ? editSource.defaultLines : defaultSubmenuLines();
    for (i16 k = 0; k < DefaultSubmenuLines; k++) writeLine(stream, lines[k]);
}

void writeMenuFile(MenuFileWriter* stream) {
    for (i16 r = 0; r < dialogue.recordCount && r < RecordSlots; r++) {
        // submenuBase counts from one: with 5, the exit line comes before slot 4, after four
        // records. 0 means that the records hold no submenu.
        if (dialogue.submenuBase != 0 && r == dialogue.submenuBase - 1) writeLine(stream, ExitLine);
        // Looks one record ahead because the entry that leads to the submenu stands just before
        // the SUBMENU record and must go with it. The exit line above is already out by then.
        if (dialogue.omitSubmenu && r + 1 < RecordSlots && textEqual(recordStore.slots[r + 1].description, SubmenuWord))
            break;
        writeRecord(stream, recordStore.slots[r]);
    }
    // Here the exit line comes from writeDefaultSubmenu, which writes it even when the submenu is
    // omitted.
    if (dialogue.submenuBase == 0) writeDefaultSubmenu(stream, dialogue.omitSubmenu);
    if (!dialogue.omitSubmenu) writeLine(stream, ReturnLine);
    if (editSource.active && editSource.endsWithCtrlZ) writeByte(stream, CtrlZ);
}
