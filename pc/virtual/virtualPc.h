// The in-memory PC: a text-mode video adapter, the BIOS keyboard buffer and
// shift state, a clock that moves only when told, a current drive and
// directory, an environment and DOS file services on a host directory.
//
// A program runs on the calling thread. Whenever it looks for a key and none
// is pending, the machine calls its driver, which may press a key, let
// virtual time pass, look at the screen, or stop the program.
#pragma once

#include "pc/pc.h"
#include "pc/virtual/textEncoding.h"
#include "pc/virtual/virtualDrive.h"

#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace virtualpc {

enum { ScreenRows = 25, ScreenColumns = 80, VideoPages = 8, KeyBufferSlots = 16 };

// BIOS addresses the machine hands out for vectors 9, 15h and 1Bh, and
// the break guard's two handlers: the scan-code intercept (15h) and the one
// that runs after the BIOS (9).
constexpr FarAddress BiosKeyboardHandler = 0xF000E987u;
constexpr FarAddress BiosSystemHandler = 0xF000F859u;
constexpr FarAddress BiosBreakHandler = 0xF000FF54u;
constexpr FarAddress BreakGuardHandler = 0x0070C0DEu;
constexpr FarAddress BreakInterceptHandler = 0x0070C2DEu;
// DOS's own Ctrl+C handler (vector 23h at power-on), which ends the program,
// and the program's handler that ignores the break.
constexpr FarAddress DosBreakHandler = 0x02551234u;
constexpr FarAddress BreakIgnoreHandler = 0x0070C1DEu;

enum class FileOperation { Open, Create, Read, Write, Seek, Close, Delete, Rename, Attributes, Count };
const char* fileOperationName(FileOperation op);
// A host file system's error (errno) as DOS would name it: a full disk or
// quota is Disk Full, the rest Access Denied.
u16 hostFileError(int error);

struct FaultPlan {
    // Fail the n-th file operation (1-based, counted over every kind; a host
    // call of a one-step replace counts as one and fails as an I/O error
    // would), or the n-th allocation; 0 for none.
    int failFileOperationNumber = 0;
    int failAllocationNumber = 0;
    // More file operations to fail, by the same count.
    std::set<int> failFileOperationNumbers;
    // Fail every operation of these kinds.
    std::set<FileOperation> failAlways;
    // A disk that takes only this many more bytes (-1: no limit). A write
    // past it stores what fits and reports that count, as DOS does, or with
    // fullDiskReportsAll the whole count, as DOSBox does.
    long diskRoomBytes = -1;
    bool fullDiskReportsAll = false;
    // Stop the program, as a kill would, at the n-th file operation (a host
    // call of a one-step replace counts as one); 0 for none.
    int stopAtFileOperationNumber = 0;
};

// Every seam function the programs call, one counter each.
enum class Call {
#define SEAM_CALL(call, result, function, parameters, arguments, name) call,
#include "pc/seamCalls.def"
#undef SEAM_CALL
    Count
};
const char* callName(Call call);

// What the machine counts while a program runs: the tests read it, the
// fault plans count by it.
struct MachineCounters {
    long calls[(int)Call::Count] = {};   // every BIOS and DOS call, by the seam
    int fileOperations = 0;              // of every kind, as FaultPlan counts them
    int allocations = 0;
    long timeSlicesReleased = 0;
    long droppedWrites = 0;   // characters written outside the 80 x 25 screen
};

class VirtualPc;

// Called when the running program looks for a key and none is pending.
class MachineDriver {
public:
    virtual ~MachineDriver() = default;
    virtual void idle(VirtualPc& pc) = 0;
};

// Thrown through the program to end it: by dosExit, by DOS acting on Ctrl+C,
// or by a driver that stops the run.
struct ProgramExit {
    int code;
};
struct ProgramStopped {};

// What a restricted session lets the program reach (a login whose user is
// to get the program's items and nothing else): the files it may read,
// opened by the session's own rule; the one file it may write; the
// passwords the session keeps; whether its user may leave at all.
struct HostRestrictions {
    std::function<int(const std::string& hostPath)> openForReading;   // a descriptor, or -1
    std::string writableFile;
    // As machineCheckPassword: with TYPED null the characters that may be
    // typed for FIELD, else 1 right, 0 wrong; -1 for a field it leaves to
    // the program.
    std::function<i16(const char* field, const char* typed)> checkPassword;
    bool leavingAllowed = true;
};

struct Clock {
    int32_t days = 0;           // since 1 January 1980
    int32_t centiseconds = 0;   // of the day
};

class VirtualPc {
public:
    VirtualPc();
    ~VirtualPc();

    // ---- configuration at power-on ----
    void powerOn(int videoMode);
    void setAdapterEga(bool ega) { egaAdapter = ega; }
    // Whether the BIOS's keyboard handler calls INT 15h AH=4Fh (default yes).
    void setKeyIntercept(bool present) { keyIntercept = present; }
    void setDate(int year, int month, int day);
    void setTime(int hour, int minute, int second, int hundredths = 0);
    void setCurrentDirectory(const std::string& dosPath);   // "C:\\UTIL"
    void setHostDirectory(const std::string& path) { driveC.root = path; }
    void setEnvironment(const std::string& name, const std::string& value);
    void setDriver(MachineDriver* d) { driver = d; }

    // ---- running a program ----
    struct RunResult {
        bool ended;
        int exitCode;
    };
    typedef int (*ProgramEntry)(int argc, const char* const* argv);
    RunResult run(ProgramEntry entry, const std::vector<std::string>& args);

    // ---- the keyboard ----
    // A key press through interrupt 9: heldShifts are the shift bits (0..3)
    // held while the key goes down.
    void pressKey(u8 scan, u8 character, u8 heldShifts = 0);
    void setLock(u8 bit, bool on);
    bool keyPending() const { return keyHead != keyTail; }
    int keysBuffered() const;

    // ---- the mouse (a driver on interrupt 33h, present unless turned off) ----
    void setMouseDriver(bool present) { mouseDriver = present; }
    // What the driver will report, one state per look of the program's:
    // a move, a button going down and up, a wheel notch.
    void mouseMoveTo(int row, int column);
    void mouseClick(int row, int column, u8 button);
    void mouseWheel(int row, int column, int notches);
    // One state as it is: the buttons held, and the wheel's notches.
    void mouseSample(int row, int column, u8 buttons, int wheel);
    bool mouseEventsPending() const { return !mouseStates.empty(); }
    void dropMouseEvents() { mouseStates.clear(); }
    size_t mouseEventsLeft() const { return mouseStates.size(); }
    bool pointerShown() const { return pointerLevel == 0; }
    // The cell the shown pointer covers: row * 80 + column, or -1.
    int pointerCell() const {
        return pointerShown() && pointerRow >= 0 ? pointerRow * ScreenColumns + pointerColumn : -1;
    }

    // ---- time ----
    void advance(int32_t centiseconds);
    Clock clock() const { return now; }
    void dateOf(int& year, int& month, int& day, int& weekday) const;
    void timeOf(int& hour, int& minute, int& second, int& hundredths) const;

    // ---- what the program sees, for the seam ----
    void biosSetMode(u8 mode);
    void biosSetCursorType(u8 start, u8 end) {
        cursorStart = start;
        cursorEnd = end;
    }
    void biosSetCursorPos(u8 page, u8 row, u8 column);
    u16 biosGetCursorPos(u8 page) const;
    void biosScrollUp(u8 lines, u8 fill, u8 top, u8 left, u8 bottom, u8 right);
    void biosWriteCharAttr(u8 ch, u8 attribute, u8 page, u16 count);
    void biosSetPalette(u8 id, u8 colour);
    void biosSetOverscan(u8 colour);
    u8 biosEgaInfo() const { return egaAdapter ? 0x03 : 0x10; }
    u16 biosGetVideoState() const { return (u16)((columns << 8) | videoMode); }
    u16 biosReadKey();
    bool biosPeekKey(u16* word);
    u8 biosShiftFlags() const { return shiftFlags; }
    void dosDirectOutput(u8 ch);
    u8 dosReadNoEcho();
    u8 dosInputStatus();
    u8 dosCurrentDrive() const { return currentDrive; }
    void dosSetVector(u8 n, FarAddress a) { vectors[n] = a; }
    FarAddress dosGetVector(u8 n) const { return vectors[n]; }
    u16 dosGetCurrentDirectory(u8 drive, char* buffer64) const;
    u16 dosDelete(const char* name);
    u16 dosRename(const char* from, const char* to);
    // With host paths: SCRATCH takes NAME's place in one step, NAME's file
    // kept as BACKUP; else DosErrorInvalidFunction (DOS has no such call).
    u16 machineReplaceFile(const char* scratch, const char* name, const char* backup);
    // With host paths: why NAME could not be replaced so, tried on the
    // empty file PROBE; else null.
    const char* machineReplaceRefusal(const char* probe, const char* name);
    u16 dosGetAttributes(const char* name, u8* attributes);
    u16 dosTrueName(const char* name, char* buffer128) const;
    i16 dosOpen(const char* name, u8 access);
    i16 dosCreate(const char* name);
    i16 dosRead(i16 handle, void* buffer, u16 count);
    i16 dosWrite(i16 handle, const void* buffer, u16 count);
    i32 dosSeek(i16 handle, i32 offset, u8 whence);
    i16 dosClose(i16 handle);
    const char* dosGetEnvironment(const char* name) const;
    [[noreturn]] void dosExit(u8 code);
    void dosGetDate(DosDate* date) const;
    void dosGetTime(DosTime* time) const;
    void dosReleaseTimeSlice() { counted.timeSlicesReleased++; }
    // The program's idle call ends the instant of its look at the keyboard.
    void dosIdle() { justReadKey = justPeeked = false; }
    void* heapAllocate(u16 bytes);
    void heapRelease(void* block);
    bool biosCallsKeyIntercept() const { return keyIntercept; }
    FarAddress keyboardGuardEntry(u8 vector, FarAddress chainTo) {
        guardChain = chainTo;
        return vector == BiosSystemVector ? BreakInterceptHandler : BreakGuardHandler;
    }
    FarAddress breakIgnoreEntry() const { return BreakIgnoreHandler; }
    bool dosBreakChecking() const { return breakChecking; }
    void dosSetBreakChecking(bool on) { breakChecking = on; }
    u16 mouseResetDriver();
    void mouseShowPointer();
    void mouseHidePointer();
    u16 mouseGetState(u16* x, u16* y);

    // ---- inspection ----
    u8 cellChar(int row, int column, int page = 0) const { return video[page][cellByte(row, column)]; }
    u8 cellAttribute(int row, int column, int page = 0) const { return video[page][cellByte(row, column) + 1]; }
    // A cell of a machine that takes characters in UTF-8: the character the
    // terminal shows there where its byte alone does not (one code page 437
    // lacks, or one with marks joined to it; else empty), and its columns:
    // 2 for a wide one, 0 for the cell after it, which it covers, else 1.
    const std::string& cellText(int row, int column, int page = 0) const;
    int cellColumns(int row, int column, int page = 0) const;
    int cursorRow(int page = 0) const { return cursor[page] >> 8; }
    int cursorColumn(int page = 0) const { return cursor[page] & 0xFF; }
    bool cursorShown() const { return (cursorStart & CursorOptionBits) != CursorHiddenBit; }
    u8 cursorStartLine() const { return cursorStart; }
    u8 cursorEndLine() const { return cursorEnd; }
    int mode() const { return videoMode; }
    int border() const { return borderColour; }
    bool breakGuardInstalled() const {
        return vectors[KeyboardVector] == BreakGuardHandler || vectors[BiosSystemVector] == BreakInterceptHandler;
    }
    bool breakIgnored() const { return vectors[DosBreakVector] == BreakIgnoreHandler; }
    std::string hostPathOf(const std::string& dosName, bool forCreate, u16* error = nullptr) const;
    // On a terminal the programs open host paths as any Linux program does:
    // a name from the root (\\ or /) is one from the host's root, any other
    // is from the directory of drive C:, ".." goes up, symbolic links are
    // followed (but never created through when they lead nowhere). The
    // default is confined: nothing outside the directory of drive C: can be
    // reached, through a link either.
    void openHostPaths() { driveC.hostPaths = true; }
    // How often the program looks at the clock while it waits (seconds, 0
    // never): a driver that waits need not wake it more often.
    void machineClockInterest(u16 seconds) { clockInterest = seconds; }
    u16 clockInterestSeconds() const { return clockInterest; }
    // Whether the program guards its way out (a password, or none at all):
    // a driver's own way out is then not offered.
    void machineLeaveGuarded(bool guarded) { leaveIsGuarded = guarded; }
    bool leaveGuarded() const { return leaveIsGuarded; }
    // The programs of the terminal machine give their text as characters in
    // UTF-8 (their textUnits.h): a character of more than one byte comes to
    // its cell byte by byte, and the cell shows it whole (see the video).
    void takeCharactersInUtf8();
    // The session's restrictions, for as long as the machine runs; none by default.
    void restrictTo(const HostRestrictions* r) { restrictions = r; }
    i16 machineCheckPassword(const char* field, const char* typed) const;
    bool machineLeavingAllowed() const { return !restrictions || restrictions->leavingAllowed; }
    // With host paths, names and commands keep their case, as Linux needs.
    bool machineNamesKeepCase() const { return driveC.hostPaths; }
    // A DOS name (as the program gives it, any case) that means a host
    // file, wherever the drive is, whose place is made only when the
    // program first names it (an empty path: none could be made).
    void mapFileWhenNamed(const std::string& dosName, std::function<std::string()> makePlace) {
        filesMadeWhenNamed.push_back({dosName, std::move(makePlace)});
    }
    size_t liveAllocations() const { return allocations.size(); }
    // A change counter for the screen, cursor, mode and border: drivers redraw
    // only when it moved.
    uint64_t displayGeneration() const { return displayChanges; }

    MachineCounters counted;
    long callCount(Call call) const { return counted.calls[(int)call]; }
    void count(Call call) { counted.calls[(int)call]++; }
    FaultPlan faults;
    FileOperation injectedFault = FileOperation::Count;   // the kind of the last operation failed on purpose
    long heapLimitBytes = 48L * 1024;                     // what one 64 KiB segment leaves for blocks
    bool endedByBreak = false;

private:
    bool fileFault(FileOperation op);
    bool hostStep();
    void callIdle();
    void teletype(u8 ch);
    void scrollUp(u8 lines, u8 fill, u8 top, u8 left, u8 bottom, u8 right);
    bool dosCheckBreak();
    void putKeyWord(u16 word);

    // A page holds a cell as two bytes, character and attribute, row by row.
    static size_t cellByte(int row, int column) { return ((size_t)row * ScreenColumns + (size_t)column) * 2; }
    u8 video[VideoPages][ScreenRows * ScreenColumns * 2];
    u16 cursor[VideoPages];
    u8 cursorStart = 6, cursorEnd = 7;
    u8 videoMode = 3;
    u8 columns = 80;
    u8 borderColour = 0;
    bool egaAdapter = true;
    uint64_t displayChanges = 0;

    u16 keyBuffer[KeyBufferSlots];
    int keyHead = 0, keyTail = 0;
    u8 shiftFlags = 0;
    bool breakPending = false;
    // The BIOS calls INT 15h AH=4Fh for each scan code (SeaBIOS, DOSBox and
    // most since the AT do); DOS's BREAK setting.
    bool keyIntercept = true;
    bool breakChecking = true;
    int pendingScan = -1;   // DOS 08h: second byte of an extended key
    // The status check that follows a BIOS key read belongs to the same
    // instant: it answers without handing control to the driver.
    bool justReadKey = false;
    bool justPeeked = false;

    FarAddress vectors[256];
    FarAddress guardChain = BiosKeyboardHandler;

    Clock now;
    u8 currentDrive = 2;
    std::string currentDirectory;   // without drive and leading backslash
    VirtualDrive driveC;            // the only drive with files
    std::vector<std::pair<std::string, std::string>> environment;
    mutable std::string environmentValue;

    std::map<int, int> openFiles;   // DOS handle -> host descriptor
    enum { FirstFileHandle = 5 };
    int freeHandle() const;
    void countFileOperation();
    bool utf8Characters = false;
    // The character being given to a cell byte by byte: its cell (page,
    // row, column), its bytes so far and how many it has in all.
    // The cells' characters (see cellText), with what the cell held before
    // the character's first byte came (a combining mark leaves it so).
    struct CellCharacter {
        std::string text;
        u8 columns = 1;
    };
    std::vector<CellCharacter> cellCharacters;   // VideoPages x ScreenRows x ScreenColumns, when in UTF-8
    struct PartCharacter {
        int page = -1, row = 0, column = 0;
        std::string bytes;
        size_t size = 0;
        u8 formerByte = 0, formerAttribute = 0;
        CellCharacter former;
    } partCharacter;
    CellCharacter* characterCell(int page, int row, int column);
    // The cell made a cell of one byte, and a wide character it was half of
    // a blank.
    void plainCell(int page, int row, int column);
    void startCharacter(u8 lead, int page, int row, int column);
    // A byte of a character to the cell at the cursor of PAGE; true when it
    // was one (and is taken), false when it is a cell of its own. *COLUMNS:
    // when it ended it, the columns the whole character took, else -1.
    bool takeCharacterByte(u8 byte, u8 page, int* columnsTaken);
    void placeCharacter(PartCharacter& part);
    void teletypeScroll();
    const HostRestrictions* restrictions = nullptr;
    // The file a one-step replace is to replace, as the refusal's trial
    // found it before the first question: it is replaced only while it is
    // still that file (or still absent).
    struct NotedFile {
        bool noted = false, existed = false;
        unsigned long long device = 0, inode = 0;
        long long size = 0, seconds = 0, nanoseconds = 0;
    } notedForReplace;
    static NotedFile noteOf(bool existed, const struct stat& st);
    static bool sameNote(const NotedFile& a, const NotedFile& b) {
        return a.existed == b.existed && a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.seconds == b.seconds && a.nanoseconds == b.nanoseconds;
    }
    bool mayChange(const std::string& hostPath) const {
        return !restrictions || hostPath == restrictions->writableFile;
    }
    u16 clockInterest = 1;
    bool leaveIsGuarded = false;
    mutable std::vector<std::pair<std::string, std::string>> mappedFiles;
    mutable std::vector<std::pair<std::string, std::function<std::string()>>> filesMadeWhenNamed;
    std::map<void*, size_t> allocations;
    long heapInUse = 0;

    MachineDriver* driver = nullptr;

    struct MouseSample {
        int x, y;
        u8 buttons;
        signed char wheel;
    };
    void drawPointer(bool on);
    bool mouseDriver = true;
    int mouseX = 320, mouseY = 96;   // pixels; a reset puts the pointer mid-screen
    u8 mouseButtons = 0;
    int pointerLevel = -1;   // the driver's show count: shown at 0
    int pointerRow = -1, pointerColumn = -1;
    u8 pointerSaved = 0;   // the attribute under the pointer
    std::vector<MouseSample> mouseStates;
};

// The machine the seam functions act on while a program runs.
VirtualPc& activeMachine();

}   // namespace virtualpc
