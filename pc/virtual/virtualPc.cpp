#include "pc/virtual/virtualPc.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace virtualpc {

namespace {

VirtualPc* active = nullptr;

// Days since 1 January 1970 of a civil date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = (unsigned)(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (int64_t)doe - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = (unsigned)(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = (int)(doy - (153 * mp + 2) / 5 + 1);
    m = (int)(mp < 10 ? mp + 3 : mp - 9);
    y = (int)((int64_t)yoe + era * 400 + (m <= 2));
}

const int64_t Epoch1980 = daysFromCivil(1980, 1, 1);

std::string upper(std::string s) {
    for (char& c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

}  // namespace

const char* fileOperationName(FileOperation op) {
    static const char* names[] = {"open", "create", "read", "write", "seek", "close", "delete", "rename", "attributes"};
    static_assert(sizeof names / sizeof names[0] == (size_t)FileOperation::Count, "one name per operation");
    return op < FileOperation::Count ? names[(int)op] : "none";
}

VirtualPc& activeMachine() {
    if (!active) std::abort();
    return *active;
}

VirtualPc::VirtualPc() {
    for (auto& v : vectors) v = 0xF000FF53u;  // a bare IRET
    vectors[KeyboardVector] = BiosKeyboardHandler;
    vectors[BiosSystemVector] = BiosSystemHandler;
    vectors[BiosBreakVector] = BiosBreakHandler;
    vectors[DosBreakVector] = DosBreakHandler;
    powerOn(3);
    setDate(2026, 1, 1);
    setTime(10, 0, 0);
}

VirtualPc::~VirtualPc() {
    for (auto& f : openFiles) ::close(f.second);
    for (auto& a : allocations) std::free(a.first);
    if (active == this) active = nullptr;
}

void VirtualPc::powerOn(int mode) {
    biosSetMode((u8)mode);   // the machine's own start, not a call of the program's
}

void VirtualPc::setDate(int year, int month, int day) {
    now.days = (int32_t)(daysFromCivil(year, (unsigned)month, (unsigned)day) - Epoch1980);
}

void VirtualPc::setTime(int hour, int minute, int second, int hundredths) {
    now.centiseconds = ((hour * 60 + minute) * 60 + second) * 100 + hundredths;
}

void VirtualPc::setCurrentDirectory(const std::string& dosPath) {
    std::string p = dosPath;
    if (p.size() >= 2 && p[1] == ':') {
        currentDrive = (u8)(std::toupper((unsigned char)p[0]) - 'A');
        p = p.substr(2);
    }
    while (!p.empty() && (p[0] == '\\' || p[0] == '/')) p.erase(0, 1);
    while (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    currentDirectory = upper(p);
}

void VirtualPc::setEnvironment(const std::string& name, const std::string& value) {
    for (auto& e : environment)
        if (e.first == name) {
            e.second = value;
            return;
        }
    environment.push_back({name, value});
}

VirtualPc::RunResult VirtualPc::run(ProgramEntry entry, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    VirtualPc* previous = active;
    active = this;
    RunResult result{false, 0};
    try {
        int code = entry((int)args.size(), argv.data());
        result = {true, code & 0xFF};
    } catch (const ProgramExit& e) {
        result = {true, e.code & 0xFF};
    } catch (const ProgramStopped&) {
        result = {false, 0};
    }
    for (auto& f : openFiles) ::close(f.second);   // DOS closes a program's files
    openFiles.clear();
    for (auto& a : allocations) std::free(a.first);  // and takes back its memory
    allocations.clear();
    heapInUse = 0;
    active = previous;
    return result;
}

const char* callName(Call call) {
    static const char* names[] = {
        "int10/00", "int10/01", "int10/02", "int10/03", "int10/06", "int10/09", "int10/0B", "int10/1001", "int10/12",
        "int10/0F", "int16/00", "int16/01", "int16/02", "int21/06", "int21/08", "int21/0B", "int21/19", "int21/25",
        "int21/35", "int21/2A", "int21/2C", "int21/47", "int21/41", "int21/56", "int21/4300", "int21/3D", "int21/3C",
        "int21/3F", "int21/40", "int21/42", "int21/3E", "environment", "int21/4C", "int2F/1680", "heap/allocate",
        "heap/release", "keyboard guard entry", "break handler entry", "int33/00", "int33/01", "int33/02", "int33/03",
        "int21/60", "int15/C0", "int21/3300", "int21/3301", "clock interest"};
    static_assert(sizeof names / sizeof names[0] == (size_t)Call::Count, "one name per call");
    return call < Call::Count ? names[(int)call] : "none";
}

// ---- keyboard ----

int VirtualPc::keysBuffered() const {
    return (keyTail - keyHead + KeyBufferSlots) % KeyBufferSlots;
}

void VirtualPc::putKeyWord(u16 word) {
    int next = (keyTail + 1) % KeyBufferSlots;
    if (next == keyHead) return;   // buffer full: the BIOS beeps and drops it
    keyBuffer[keyTail] = word;
    keyTail = next;
}

void VirtualPc::pressKey(u8 scan, u8 character, u8 heldShifts) {
    u8 saved = shiftFlags;
    shiftFlags = (u8)((shiftFlags & 0xF0) | (heldShifts & 0x0F));
    bool swallowed = false;
    if (keyIntercept && vectors[BiosSystemVector] == BreakInterceptHandler) {
        // The break guard in the BIOS's scan-code intercept: Ctrl+C and
        // Ctrl+Break never reach the rest of the BIOS.
        bool release = (scan & ScanReleased) != 0;
        if (!release && (scan == ScanC || scan == ScanScrollLock) && (shiftFlags & ShiftCtrl)) swallowed = true;
    }
    int tailBefore = keyTail;
    if (!swallowed) {
        // The BIOS handler (also where the guard chains to).
        if (scan == ScanScrollLock && (shiftFlags & ShiftCtrl)) {
            // Break: the BIOS calls INT 1Bh, whose DOS handler sets the flag.
            if (vectors[BiosBreakVector] == BiosBreakHandler) breakPending = true;
            putKeyWord(BreakKeyWord);
        } else if (scan == ScanNumLock) {
            shiftFlags ^= ShiftNumLock;
            saved ^= ShiftNumLock;
        } else if (scan == ScanCapsLock) {
            shiftFlags ^= ShiftCapsLock;
            saved ^= ShiftCapsLock;
        } else {
            putKeyWord((u16)((scan << 8) | character));
        }
        // The guard that runs after the BIOS takes the Ctrl+C or Break word
        // it put back out.
        if (vectors[KeyboardVector] == BreakGuardHandler && keyTail != tailBefore) {
            int last = (keyTail + KeyBufferSlots - 1) % KeyBufferSlots;
            if (keyBuffer[last] == CtrlCKeyWord || keyBuffer[last] == BreakKeyWord) keyTail = last;
        }
    }
    shiftFlags = saved;
    displayChanges++;
}

void VirtualPc::setLock(u8 bit, bool on) {
    if (on) shiftFlags |= bit;
    else shiftFlags &= (u8)~bit;
}

void VirtualPc::callIdle() {
    if (driver) {
        driver->idle(*this);
        return;
    }
    // No driver: nobody will ever press a key.
    throw ProgramStopped{};
}

u16 VirtualPc::biosReadKey() {
    while (!keyPending()) callIdle();
    u16 word = keyBuffer[keyHead];
    keyHead = (keyHead + 1) % KeyBufferSlots;
    justReadKey = true;
    return word;
}

bool VirtualPc::dosCheckBreak() {
    bool ctrlC = keyPending() && (keyBuffer[keyHead] & 0xFF) == 3;
    if (!breakPending && !ctrlC) return false;
    // DOS echoes ^C and runs interrupt 23h; its own handler ends the
    // program, any other one lets the DOS call go on.
    breakPending = false;
    keyHead = keyTail;
    teletype('^');
    teletype('C');
    teletype('\r');
    teletype('\n');
    if (vectors[DosBreakVector] != DosBreakHandler) return true;
    endedByBreak = true;
    throw ProgramExit{0};
}

// A look at the keyboard is where a waiting program meets the time that
// passes: with no key pending (and none just read) the driver runs, once; the
// status check that follows belongs to the same instant.
bool VirtualPc::biosPeekKey(u16* word) {
    if (!keyPending() && !justReadKey && !justPeeked) callIdle();
    justPeeked = true;
    if (!keyPending()) return false;
    *word = keyBuffer[keyHead];
    return true;
}

u8 VirtualPc::dosInputStatus() {
    dosCheckBreak();
    if (pendingScan >= 0) return 0xFF;
    bool afterRead = justReadKey || justPeeked;
    justReadKey = false;
    justPeeked = false;
    if (!keyPending() && !afterRead) {
        callIdle();
        dosCheckBreak();
    }
    return keyPending() ? 0xFF : 0x00;
}

u8 VirtualPc::dosReadNoEcho() {
    if (pendingScan >= 0) {
        u8 s = (u8)pendingScan;
        pendingScan = -1;
        return s;
    }
    for (;;) {
        dosCheckBreak();
        if (keyPending()) break;
        callIdle();
    }
    u16 word = keyBuffer[keyHead];
    keyHead = (keyHead + 1) % KeyBufferSlots;
    u8 character = (u8)word;
    if (character == 0 && (word >> 8) != 0) pendingScan = word >> 8;
    return character;
}

// ---- time ----

void VirtualPc::advance(int32_t centiseconds) {
    int64_t total = (int64_t)now.centiseconds + centiseconds;
    const int64_t day = 24 * 60 * 60 * 100;
    now.days += (int32_t)(total / day);
    now.centiseconds = (int32_t)(total % day);
}

void VirtualPc::dateOf(int& year, int& month, int& day, int& weekday) const {
    civilFromDays(Epoch1980 + now.days, year, month, day);
    weekday = (int)((now.days + 2) % 7);   // 1 January 1980 was a Tuesday
}

void VirtualPc::timeOf(int& hour, int& minute, int& second, int& hundredths) const {
    int32_t cs = now.centiseconds;
    hundredths = cs % 100;
    cs /= 100;
    second = cs % 60;
    cs /= 60;
    minute = cs % 60;
    hour = cs / 60;
}

// ---- video ----

void VirtualPc::biosSetMode(u8 mode) {
    videoMode = mode & 0x7F;
    columns = (videoMode <= 1) ? 40 : 80;
    for (auto& page : video)
        for (int i = 0; i < ScreenRows * ScreenColumns; i++) {
            page[i * 2] = ' ';
            page[i * 2 + 1] = 0x07;
        }
    for (auto& c : cursor) c = 0;
    if (videoMode == VideoModeMonochrome) {
        cursorStart = 11;
        cursorEnd = 12;
    } else {
        cursorStart = 6;
        cursorEnd = 7;
    }
    borderColour = 0;
    displayChanges++;
}

void VirtualPc::biosSetCursorPos(u8 page, u8 row, u8 column) {
    cursor[page & 7] = (u16)((row << 8) | column);
    if ((page & 7) == 0) displayChanges++;
}

u16 VirtualPc::biosGetCursorPos(u8 page) const {
    return cursor[page & 7];
}

void VirtualPc::biosScrollUp(u8 lines, u8 fill, u8 top, u8 left, u8 bottom, u8 right) {
    scrollUp(lines, fill, top, left, bottom, right);
}

void VirtualPc::scrollUp(u8 lines, u8 fill, u8 top, u8 left, u8 bottom, u8 right) {
    int maxColumn = columns - 1;
    if (right > maxColumn) right = (u8)maxColumn;
    if (bottom > ScreenRows - 1) bottom = ScreenRows - 1;
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = (u8)height;
    u8* page = video[0];
    for (int row = top; row <= bottom; row++) {
        int from = row + lines;
        for (int column = left; column <= right; column++) {
            u8* cell = &page[(row * ScreenColumns + column) * 2];
            if (from <= bottom) {
                const u8* source = &page[(from * ScreenColumns + column) * 2];
                cell[0] = source[0];
                cell[1] = source[1];
            } else {
                cell[0] = ' ';
                cell[1] = fill;
            }
        }
    }
    displayChanges++;
}

void VirtualPc::biosWriteCharAttr(u8 ch, u8 attribute, u8 page, u16 count) {
    page &= 7;
    int row = cursor[page] >> 8;
    int column = cursor[page] & 0xFF;
    for (u16 i = 0; i < count; i++) {
        if (row >= ScreenRows || column >= columns) {   // off the screen: dropped
            droppedWrites += count - i;
            return;
        }
        u8* cell = &video[page][(row * ScreenColumns + column) * 2];
        cell[0] = ch;
        cell[1] = attribute;
        if (++column >= columns) {
            column = 0;
            row++;
        }
    }
    displayChanges++;
}

void VirtualPc::biosSetPalette(u8 id, u8 colour) {
    if (id == 0) {
        borderColour = colour & 0x0F;
        displayChanges++;
    }
}

void VirtualPc::biosSetOverscan(u8 colour) {
    if (egaAdapter) {
        borderColour = colour;
        displayChanges++;
    }
}

// BIOS teletype output (interrupt 10h function 0Eh), as DOS's console uses it:
// the character takes the attribute already in the cell; the last row scrolls.
void VirtualPc::teletype(u8 ch) {
    int row = cursor[0] >> 8;
    int column = cursor[0] & 0xFF;
    switch (ch) {
    case 7: return;
    case 8:
        if (column > 0) column--;
        break;
    case 10: row++; break;
    case 13: column = 0; break;
    default:
        if (row < ScreenRows && column < columns) video[0][(row * ScreenColumns + column) * 2] = ch;
        if (++column >= columns) {
            column = 0;
            row++;
        }
    }
    if (row >= ScreenRows) {
        u8 fill = video[0][((ScreenRows - 1) * ScreenColumns) * 2 + 1];
        scrollUp(1, fill, 0, 0, ScreenRows - 1, (u8)(columns - 1));
        row = ScreenRows - 1;
    }
    cursor[0] = (u16)((row << 8) | column);
    displayChanges++;
}

void VirtualPc::dosDirectOutput(u8 ch) {
    teletype(ch);
}

// ---- drive, directory, environment ----

u16 VirtualPc::dosGetCurrentDirectory(u8 drive, char* buffer64) const {
    int which = drive == 0 ? currentDrive : drive - 1;
    if (which != currentDrive && which != 0 && which != 2) return DosErrorInvalidDrive;
    std::string text = which == currentDrive ? currentDirectory : "";
    if (text.size() > 63) text.resize(63);
    std::memcpy(buffer64, text.c_str(), text.size() + 1);
    return 0;
}

const char* VirtualPc::dosGetEnvironment(const char* name) const {
    for (auto& e : environment)
        if (e.first == name) {
            environmentValue = e.second;
            return environmentValue.c_str();
        }
    return nullptr;
}

void VirtualPc::dosExit(u8 code) {
    throw ProgramExit{code};
}

// ---- files ----

bool VirtualPc::fileFault(FileOperation op) {
    fileOperations++;
    bool fail = faults.failAlways.count(op) != 0 ||
                (faults.failFileOperationNumber != 0 && fileOperations == faults.failFileOperationNumber) ||
                faults.failFileOperationNumbers.count(fileOperations) != 0;
    if (fail) injectedFault = op;
    return fail;
}

// DOS names are looked up without regard to case, each directory step in
// turn, inside the host directory, which is the whole drive: "." stays, ".."
// goes up one step and at the root stays at the root, as on a DOS drive.
// An empty result means not found; *error then says which DOS error.
// Whether PATH stays inside the directory of drive C: once every symbolic
// link on the way is followed; a link that leads nowhere leads outside.
bool VirtualPc::staysInside(const std::string& path) const {
    char resolvedRoot[PATH_MAX], resolved[PATH_MAX];
    if (!realpath(hostDirectory.c_str(), resolvedRoot)) return false;
    std::string target = path;
    if (!realpath(target.c_str(), resolved)) {
        // A name still to be created: its directory must be inside, and the
        // name itself no link (a dangling one would create outside).
        struct stat st;
        if (lstat(target.c_str(), &st) == 0) return false;
        size_t slash = target.rfind('/');
        if (slash == std::string::npos || !realpath(target.substr(0, slash).c_str(), resolved)) return false;
    }
    std::string root = resolvedRoot, inside = resolved;
    return inside == root || (inside.size() > root.size() && inside.compare(0, root.size(), root) == 0 &&
                              (root == "/" || inside[root.size()] == '/'));
}

// A name as a host path: from the host's root when it starts with a
// backslash or slash, else from the directory of drive C:; the real names
// first, then without regard to case, as DOS names come in capitals.
std::string VirtualPc::hostFileSystemPathOf(const std::string& name, bool forCreate, u16* error) const {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path[0] != '/') path = hostDirectory + "/" + path;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return path;
    std::string resolved;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        bool last = end == path.size();
        start = end + 1;
        if (part.empty()) continue;
        std::string exact = resolved + "/" + part, match;
        if (lstat(exact.c_str(), &st) == 0) {
            if (last && forCreate && stat(exact.c_str(), &st) != 0) {
                *error = DosErrorAccessDenied;   // a link that leads nowhere
                return "";
            }
            match = part;
        } else if (DIR* dir = opendir(resolved.empty() ? "/" : resolved.c_str())) {
            while (dirent* e = readdir(dir))
                if (upper(e->d_name) == upper(part)) {
                    match = e->d_name;
                    break;
                }
            closedir(dir);
        }
        if (match.empty()) {
            if (!last) {
                *error = DosErrorPathNotFound;
                return "";
            }
            if (!forCreate) {
                *error = DosErrorFileNotFound;
                return "";
            }
            // Never created through a link that leads nowhere.
            if (lstat(exact.c_str(), &st) == 0) {
                *error = DosErrorAccessDenied;
                return "";
            }
            match = part;
        }
        resolved += "/" + match;
    }
    return resolved.empty() ? "/" : resolved;
}

std::string VirtualPc::hostPathOf(const std::string& dosName, bool forCreate, u16* error) const {
    u16 ignored;
    if (!error) error = &ignored;
    std::string name = dosName;
    for (auto& m : mappedFiles)
        if (upper(m.first) == upper(name)) return m.second;
    if (name.size() >= 2 && name[1] == ':') name = name.substr(2);
    if (hostPaths) return hostFileSystemPathOf(name, forCreate, error);
    std::replace(name.begin(), name.end(), '\\', '/');
    std::vector<std::string> parts, steps;
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    while (!parts.empty() && parts.back().empty()) parts.pop_back();
    for (size_t i = 0; i < parts.size(); i++) {
        const std::string& part = parts[i];
        bool last = i + 1 == parts.size();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!steps.empty()) steps.pop_back();
            continue;
        }
        std::string path = hostDirectory;
        for (auto& s : steps) path += "/" + s;
        std::string match;
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* e = readdir(dir)) {
                std::string entry = e->d_name;
                if (entry == "." || entry == "..") continue;
                if (upper(entry) == upper(part)) {
                    match = entry;
                    break;
                }
            }
            closedir(dir);
        } else {
            *error = DosErrorPathNotFound;
            return "";
        }
        if (match.empty()) {
            if (!last) {
                *error = DosErrorPathNotFound;
                return "";
            }
            if (!forCreate) {
                *error = DosErrorFileNotFound;
                return "";
            }
            match = part;
        }
        steps.push_back(match);
    }
    std::string path = hostDirectory;
    for (auto& s : steps) path += "/" + s;
    // Confined: no symbolic link inside leads out, for reading or creating.
    if (confined && !staysInside(path)) {
        *error = forCreate ? DosErrorAccessDenied : DosErrorFileNotFound;
        return "";
    }
    return path;
}

namespace {

// What DOS sees of a host file: its attribute bits, or an error.
u16 dosAttributesOf(const std::string& path, u8* attributes) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return DosErrorFileNotFound;
    u8 a = 0;
    if (S_ISDIR(st.st_mode)) a |= DosAttributeDirectory;
    else if (!S_ISREG(st.st_mode)) a |= DosAttributeSystem;   // a device, a pipe: nothing a program may open
    if (!(st.st_mode & S_IWUSR)) a |= DosAttributeReadOnly;
    *attributes = a;
    return 0;
}

}  // namespace

u16 VirtualPc::dosGetAttributes(const char* name, u8* attributes) {
    if (fileFault(FileOperation::Attributes)) return DosErrorAccessDenied;
    u16 error = 0;
    std::string path = hostPathOf(name, false, &error);
    if (path.empty()) return error;
    return dosAttributesOf(path, attributes);
}

// As DOS resolves a name: the drive, the path from the root with "." and
// ".." worked out, every step in capitals and cut to 8.3; the file need not
// exist. Nothing on the host is looked at.
u16 VirtualPc::dosTrueName(const char* name, char* buffer128) const {
    std::string text = name;
    char drive = (char)('A' + currentDrive);
    if (text.size() >= 2 && text[1] == ':') {
        drive = (char)std::toupper((unsigned char)text[0]);
        text = text.substr(2);
    }
    std::replace(text.begin(), text.end(), '/', '\\');
    if (text.empty()) return DosErrorPathNotFound;
    std::vector<std::string> steps;
    if (text[0] != '\\' && !currentDirectory.empty()) text = currentDirectory + "\\" + text;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\\', start);
        if (end == std::string::npos) end = text.size();
        std::string step = upper(text.substr(start, end - start));
        start = end + 1;
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            if (!steps.empty()) steps.pop_back();
            continue;
        }
        size_t dot = step.find('.');
        std::string stem = step.substr(0, dot).substr(0, 8);
        std::string extension = dot == std::string::npos ? "" : step.substr(dot + 1);
        extension = extension.substr(0, extension.find('.')).substr(0, 3);
        steps.push_back(extension.empty() ? stem : stem + "." + extension);
    }
    std::string resolved = std::string(1, drive) + ":";
    for (auto& s : steps) resolved += "\\" + s;
    if (steps.empty()) resolved += "\\";
    if (resolved.size() >= DosTrueNameRoom) return DosErrorPathNotFound;
    std::memcpy(buffer128, resolved.c_str(), resolved.size() + 1);
    return 0;
}

// The lowest handle no open file has, as DOS gives them out (0 to 4 are the
// standard devices).
int VirtualPc::freeHandle() const {
    int handle = FirstFileHandle;
    while (openFiles.count(handle)) handle++;
    return handle;
}

i16 VirtualPc::dosOpen(const char* name, u8 access) {
    if (fileFault(FileOperation::Open)) return -DosErrorFileNotFound;
    u16 error = 0;
    std::string path = hostPathOf(name, false, &error);
    if (path.empty()) return (i16)-error;
    u8 attributes = 0;
    if (u16 e = dosAttributesOf(path, &attributes)) return (i16)-e;
    // Only plain files open; a read-only one only for reading.
    if (attributes & (DosAttributeDirectory | DosAttributeSystem)) return -DosErrorAccessDenied;
    if ((attributes & DosAttributeReadOnly) && access != DosOpenRead) return -DosErrorAccessDenied;
    int flags = access == DosOpenRead ? O_RDONLY : access == DosOpenWrite ? O_WRONLY : O_RDWR;
    int fd = ::open(path.c_str(), flags | O_NONBLOCK);
    if (fd < 0) return -DosErrorAccessDenied;
    int handle = freeHandle();
    openFiles[handle] = fd;
    return (i16)handle;
}

i16 VirtualPc::dosCreate(const char* name) {
    if (fileFault(FileOperation::Create)) return -DosErrorAccessDenied;
    u16 error = 0;
    std::string path = hostPathOf(name, true, &error);
    if (path.empty()) return (i16)-error;
    u8 attributes = 0;
    if (dosAttributesOf(path, &attributes) == 0 && (attributes & (DosAttributeDirectory | DosAttributeSystem | DosAttributeReadOnly)))
        return -DosErrorAccessDenied;
    // Never created through a symbolic link that leads nowhere.
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && stat(path.c_str(), &link) != 0)
        return -DosErrorAccessDenied;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return -DosErrorAccessDenied;
    int handle = freeHandle();
    openFiles[handle] = fd;
    return (i16)handle;
}

i16 VirtualPc::dosRead(i16 handle, void* buffer, u16 count) {
    if (fileFault(FileOperation::Read)) return -DosErrorAccessDenied;
    auto it = openFiles.find(handle);
    if (it == openFiles.end()) return -DosErrorInvalidHandle;
    ssize_t n = ::read(it->second, buffer, count);
    return n < 0 ? (i16)-DosErrorAccessDenied : (i16)n;
}

i16 VirtualPc::dosWrite(i16 handle, const void* buffer, u16 count) {
    if (fileFault(FileOperation::Write)) return -DosErrorAccessDenied;
    auto it = openFiles.find(handle);
    if (it == openFiles.end()) return -DosErrorInvalidHandle;
    u16 stored = count;
    if (faults.diskRoomBytes >= 0 && faults.diskRoomBytes < count) stored = (u16)faults.diskRoomBytes;
    ssize_t n = ::write(it->second, buffer, stored);
    if (n < 0) return (i16)-DosErrorAccessDenied;
    if (faults.diskRoomBytes >= 0) faults.diskRoomBytes -= n;
    return faults.fullDiskReportsAll ? (i16)count : (i16)n;
}

i32 VirtualPc::dosSeek(i16 handle, i32 offset, u8 whence) {
    if (fileFault(FileOperation::Seek)) return -1;
    auto it = openFiles.find(handle);
    if (it == openFiles.end()) return -DosErrorInvalidHandle;
    int w = whence == DosSeekStart ? SEEK_SET : whence == DosSeekCurrent ? SEEK_CUR : SEEK_END;
    off_t p = ::lseek(it->second, offset, w);
    return p < 0 ? -1 : (i32)p;
}

i16 VirtualPc::dosClose(i16 handle) {
    bool fail = fileFault(FileOperation::Close);
    auto it = openFiles.find(handle);
    if (it == openFiles.end()) return -DosErrorInvalidHandle;
    ::close(it->second);   // a failed close still releases the handle
    openFiles.erase(it);
    return fail ? (i16)-DosErrorAccessDenied : (i16)0;
}

u16 VirtualPc::dosDelete(const char* name) {
    if (fileFault(FileOperation::Delete)) return DosErrorAccessDenied;
    u16 error = 0;
    std::string path = hostPathOf(name, false, &error);
    if (path.empty()) return error;
    u8 attributes = 0;
    if (u16 e = dosAttributesOf(path, &attributes)) return e;
    if (attributes & (DosAttributeDirectory | DosAttributeReadOnly)) return DosErrorAccessDenied;
    return ::unlink(path.c_str()) == 0 ? 0 : DosErrorAccessDenied;
}

u16 VirtualPc::dosRename(const char* from, const char* to) {
    if (fileFault(FileOperation::Rename)) return DosErrorAccessDenied;
    u16 error = 0;
    std::string source = hostPathOf(from, false, &error);
    if (source.empty()) return error;
    if (!hostPathOf(to, false).empty()) return DosErrorAccessDenied;   // the new name exists
    std::string target = hostPathOf(to, true, &error);
    if (target.empty()) return error;
    return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : DosErrorAccessDenied;
}

// ---- the mouse ----

// The text pointer as drivers draw it: the attribute of the cell under it
// with foreground and background swapped (screen mask 77FFh, cursor mask
// 7700h), put back when it hides or moves.
void VirtualPc::drawPointer(bool on) {
    if (on) {
        pointerRow = mouseY / MousePixelsPerCell;
        pointerColumn = mouseX / MousePixelsPerCell;
        if (pointerRow >= ScreenRows || pointerColumn >= ScreenColumns) return;
        u8& a = video[0][(pointerRow * ScreenColumns + pointerColumn) * 2 + 1];
        pointerSaved = a;
        a = (u8)((a & 0x77) ^ 0x77);
    } else if (pointerRow >= 0 && pointerRow < ScreenRows && pointerColumn < ScreenColumns) {
        video[0][(pointerRow * ScreenColumns + pointerColumn) * 2 + 1] = pointerSaved;
        pointerRow = pointerColumn = -1;
    }
    displayChanges++;
}

u16 VirtualPc::mouseResetDriver() {
    if (!mouseDriver) return 0;
    if (pointerShown()) drawPointer(false);
    pointerLevel = -1;
    mouseX = 320;
    mouseY = 96;
    mouseButtons = 0;
    return 2;
}

void VirtualPc::mouseShowPointer() {
    if (!mouseDriver || pointerLevel == 0) return;
    if (++pointerLevel == 0) drawPointer(true);
}

void VirtualPc::mouseHidePointer() {
    if (!mouseDriver) return;
    if (pointerLevel-- == 0) drawPointer(false);
}

u16 VirtualPc::mouseGetState(u16* x, u16* y) {
    signed char wheel = 0;
    if (mouseDriver && !mouseStates.empty()) {
        MouseSample s = mouseStates.front();
        mouseStates.erase(mouseStates.begin());
        bool shown = pointerShown();
        if (shown) drawPointer(false);
        mouseX = s.x;
        mouseY = s.y;
        mouseButtons = s.buttons;
        wheel = s.wheel;
        if (shown) drawPointer(true);
    }
    *x = (u16)mouseX;
    *y = (u16)mouseY;
    return (u16)(((u8)wheel << 8) | mouseButtons);
}

void VirtualPc::mouseMoveTo(int row, int column) {
    mouseStates.push_back({column * MousePixelsPerCell, row * MousePixelsPerCell, 0, 0});
}

void VirtualPc::mouseClick(int row, int column, u8 button) {
    mouseStates.push_back({column * MousePixelsPerCell, row * MousePixelsPerCell, button, 0});
    mouseStates.push_back({column * MousePixelsPerCell, row * MousePixelsPerCell, 0, 0});
}

void VirtualPc::mouseSample(int row, int column, u8 buttons, int wheel) {
    if (!mouseDriver) return;
    mouseStates.push_back({column * MousePixelsPerCell, row * MousePixelsPerCell, buttons, (signed char)wheel});
}

void VirtualPc::mouseWheel(int row, int column, int notches) {
    mouseStates.push_back({column * MousePixelsPerCell, row * MousePixelsPerCell, 0, (signed char)notches});
}

// ---- storage ----

void* VirtualPc::heapAllocate(u16 bytes) {
    allocationCount++;
    if (faults.failAllocationNumber != 0 && allocationCount == faults.failAllocationNumber) return nullptr;
    if (heapInUse + bytes + 4 > heapLimitBytes) return nullptr;
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) return nullptr;
    allocations[p] = bytes;
    heapInUse += bytes + 4;
    return p;
}

void VirtualPc::heapRelease(void* block) {
    auto it = allocations.find(block);
    if (it == allocations.end()) std::abort();   // a release of something never allocated
    heapInUse -= (long)it->second + 4;
    allocations.erase(it);
    std::free(block);
}

}  // namespace virtualpc
