// KESTRIL, the menu builder: program-wide records shared by its parts.
#pragma once
#include "pc/machineFacts.h"
#include "machineRoom.h"
#include "builder/kestrilMain.h"
#include "screen/menuFileFormat.h"

struct BuilderColours {
    i16 prompt;
    i16 emphasis;
    i16 notice;
    i16 background;
    u8 clearAttribute;
};

enum { LastScreenColumn = 79 };

enum {
    MaxTitle = 30,
    MaxName = 19,
    MaxDescription = 54,
    MaxDirectory = 59,
    MaxCommand = 49,
    MaxPassword = 7,
    RecordSlots = 62,
    MaxItemsPerPage = 21,
    MaxMenuFileName = 69,   // on DOS; a Linux terminal's may be longer (menuFileNameLimit)
    MenuFileNameRoom = RoomForMenuFileName
};

struct BuilderRecord {
    char name[MaxTitle + 1];
    char description[MaxDescription + 1];
    char directory[MaxDirectory + 1];
    char command[RoomForCommand + 1];   // MaxCommand on DOS
    char password[MaxPassword + 1];
    // A record read from a menu file (-E): its line there, written back as
    // it is while the record's fields are the line's.
    const char* source;
};

// The five fields of a menu file's line as the shell splits them: each
// field skips one comma before it and runs to the next comma.
struct FieldSpans {
    u16 start[5];
    u16 length[5];
    u16 rest;     // where the text after the fifth field starts
    bool fifth;   // a comma before the fifth field
};
void splitRecordLine(const char* text, u16 length, FieldSpans* spans);
// Field F of the line is WORD, exactly.
bool spanIs(const char* text, const FieldSpans& spans, i16 f, const char* word);
// A line of the menu file read for -E: its text and line end.
MenuLineFound sourceLine(const char* source);
// The record of such a line, its fields as the shell splits them.
void recordOfLine(const char* source, BuilderRecord* record);

struct RecordStore {
    BuilderRecord slots[RecordSlots];
};

struct DialogueState {
    char menuFileName[MenuFileNameRoom + 1];
    char backupName[MenuFileNameRoom + 1];
    bool passwordsWanted;
    i16 submenuBase;
    i16 itemNumber;
    bool omitSubmenu;
    i16 recordCount;
    // Changing a menu: every answer is kept, as by Enter, up to the name of
    // item skipTo (the main menu's items counted first), or with SkipToSave
    // up to "Save This Menu?".
    i16 skipTo;
    i16 mainItems;   // the main menu's items, once its page is done
};
enum { SkipToSave = 0x7FFF };

// A menu file read to be changed (-E): every answer it holds, offered again,
// and every line kept as it was unless an answer changes it.
struct EditSource {
    bool active;   // -E with a file that exists
    bool passwordsWanted;
    bool ownSubmenu;
    bool omitSubmenu;
    // Without KESTRIL's own ending (its EXIT line, its submenus): every line
    // stays where it is, the submenu (when there is a header) with it.
    bool ownLayout;
    char lineEnd[3];    // the first line's, for new lines
    const char* tail;   // a Ctrl+Z and after it, or empty lines at the end
    u16 tailLength;
    const char* const* defaultLines;   // the default submenu the file has (DOS's or Linux's)
    BuilderRecord title;               // name and password
    BuilderRecord submenuLead;         // the submenu's title and description
    const char* header;                // the submenu's header line, if any
    i16 mainCount, subCount;
    BuilderRecord main[MaxItemsPerPage];
    BuilderRecord sub[MaxItemsPerPage];
};
extern EditSource editSource;
// Reads the menu file for changing; false with the reason (its line and
// what to change) when the questions could not take the file again.
bool readMenuForEditing(const char* fileName, char* reason);
// Whether the file's bytes differ from the menu the answers make.
bool menuFileDiffers(const char* fileName);
enum { ReasonRoom = 80 };

extern BuilderColours builderColours;
extern RecordStore recordStore;
extern DialogueState dialogue;

// ---- saving ----
// The backup name of a menu file name: its extension replaced by .OLD in
// the same directory; false when it would not fit.
bool makeBackupName(const char* menuFileName, char* backupName);
// Before the first question: whether the menu file can be saved where it is
// to go (a directory that takes a new file, a name that is not its own
// backup, neither it nor the backup a directory or read-only, and what the
// machine's own replace needs). On refusal a line says why and the answer
// is false.
bool menuFileCanBeSaved();
// SavedBeside: the menu file changed while the user answered (another
// program's doing, on a machine that can tell); it is left as it is, and
// the new menu is in savedAs beside it.
enum SaveResult { SaveFailed, SavedFirstUse, SavedWithBackup, SavedBeside };
struct SaveReport {
    SaveResult result;
    u16 error;                                // the DOS error of a failed save
    char leftBehind[MenuFileNameRoom + 16];   // a scratch file DOS would not delete
    // A file this run renamed that DOS would not rename back: where it is,
    // and its own name.
    char strandedAs[MenuFileNameRoom + 16];
    char strandedName[MenuFileNameRoom + 16];
    char savedAs[MenuFileNameRoom + 16];
};
void saveMenu(SaveReport* report);

// ---- text: on the screen in the builder's colours, numbers, DOS errors; the end without saving ----
// Where the cursor is left at the end, so that DOS's prompt comes on a line
// of its own below the builder's last words.
enum { PromptRow = 22 };
void clearRows(i16 top, i16 bottom);   // whole rows, with the clear attribute
void promptAt(const char* text, i16 row, i16 column);
void prompt(const char* text);
void emphasise(const char* text);
// "Press RETURN ONLY For <what>" with the key words emphasised.
void pressReturnFor(i16 row, i16 column, const char* what);
// Over an answer that is already there: "Press RETURN To Keep <what>".
void pressReturnToKeep(i16 row, i16 column, const char* what);
char* numberText(char* buffer, i16 value);
const char* textOfDosError(u16 error);
// The end without saving: says what became of the menu file, exit code 0.
[[noreturn]] void closeWithoutSaving();

// ---- item pages ----
void enterItems();
i16 layoutHintColumns(i16 entries);

// ---- the menu file writer ----
// The fixed lines: after the main items, the default utility submenu (its
// lead item, header and items, then the EXIT TO DOS item), and the last.
enum { DefaultSubmenuLines = 11 };
extern const char ExitLine[];
extern const char ReturnLine[];
extern const char* const DefaultSubmenu[DefaultSubmenuLines];
extern const char* const LinuxDefaultSubmenu[DefaultSubmenuLines];
// The default submenu of this machine: DOS's disk utilities, or where names
// are kept as written (Linux) a Linux one.
const char* const* defaultSubmenuLines();
// Without a file handle the writer compares what it would write with the
// file open as compareHandle: failed is then set by the first difference.
enum { NoFileHandle = -1, CtrlZ = DosTextEnd };
struct MenuFileWriter {
    i16 handle;
    bool failed;
    u16 error;   // the DOS error of the first failed write
    u16 used;
    u16 total;           // every byte handed to DOS so far
    i16 compareHandle;   // the file to compare with, when there is no handle
    bool lineOpen;       // a kept last line without a line end was written
    char buffer[256];
};
void startWriter(MenuFileWriter* stream, i16 handle);
void writeMenuFile(MenuFileWriter* stream);
void writeDefaultSubmenu(MenuFileWriter* stream, bool omit);
void writeText(MenuFileWriter* stream, const char* text);
void writeLineEnd(MenuFileWriter* stream);
// Writes what is buffered; false when anything written so far failed.
bool flushWriter(MenuFileWriter* stream);

// ---- console input ----
// The longest line the shell reads back whole: it reads 120 bytes at a
// time, the CR LF included.
enum { MaxWrittenLine = MenuLineText };
// What a line and a command may hold here: DOS's MaxWrittenLine and
// MaxCommand, or on a Linux terminal (where names keep their case) what
// the shell reads whole there.
i16 writtenLineLimit();
i16 commandLimit();
i16 menuFileNameLimit();
// How the edited line capitalises what is typed, and how it echoes it.
// AsSh: as typed, a command for sh (Linux), whose commas are taken (the
// menu file gets them as sh reads them, see writeRecord).
enum LetterCase { AllCapitals, CapitalsAtWordStarts, AsTyped, AsSh };
enum Echo { EchoTyped, EchoMasked };
// A key for any question; Esc asks "Leave Without Saving?" and, when the
// answer is yes, ends the builder with every file as it was. An extended
// key is 0, its scan code then in answerScan. Changing a menu, F10 and F9
// start skipping (skipTo), and while it lasts every key is Enter.
u8 readAnswerKey();
extern u8 answerScan;
// Changing a menu: the line on row 0 that names F9 and F10.
void showSkipKeys();
// Reads a line into the buffer, starting from what it already holds.
void editLine(char* buffer, i16 maxLength, LetterCase letters, Echo echo);
// A description that would make its line the submenu's header in the shell:
// SUBMENU in any case, with blanks around it.
bool isReservedDescription(const char* text);
// An item's description, which may not be the reserved word: a note says so
// and the line is edited again.
void editDescription(char* description);
// The same for the name of an item the file had: true when Del removed it.
bool editLineOrRemove(char* buffer, i16 maxLength, LetterCase letters);
