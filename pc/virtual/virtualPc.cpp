// The virtual PC: power-on, the program run, the clock, the call counts and
// the storage inside the program's segment; its services are one file each
// (virtualKeyboard, virtualVideo, virtualFiles, virtualMouse).
#include "pc/virtual/virtualPc.h"
#include "pc/virtual/textCase.h"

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

// Set by run() for as long as the program runs; null outside a run.
VirtualPc* active = nullptr;

// Days since 1 January 1970 of a civil date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so a leap day falls at its end and the month lengths follow
    // one formula. January and February belong to the year before.
    y -= m <= 2;
    // Division in C++ rounds toward zero, so negative years are shifted first to round down: year
    // -1 falls in era -1 with yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = (unsigned)(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1 January 1980 the year is 1979, era 4, yoe 379, doy 306 and doe 138732, so the result
    // is 584388 + 138732 - 719468 = 3652.
    return era * 146097 + (int64_t)doe - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = (unsigned)(z - era * 146097);
    // The three corrections take out the leap days of the 400-year era, so that dividing by 365
    // gives the right year even on the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = (int)(doy - (153 * mp + 2) / 5 + 1);
    // Month index 0 is March, so 10 and 11 are January and February, and the next line moves those
    // two into the following calendar year.
    m = (int)(mp < 10 ? mp + 3 : mp - 9);
    y = (int)((int64_t)yoe + era * 400 + (m <= 2));
}

const int64_t Epoch1980 = daysFromCivil(1980, 1, 1);

}   // namespace

const char* fileOperationName(FileOperation op) {
    static const char* names[] = {"open", "create", "read", "write", "seek", "close", "delete", "rename", "attributes"};
    static_assert(sizeof names / sizeof names[0] == (size_t)FileOperation::Count, "one name per operation");
    // Count doubles as "no operation", the value injectedFault starts with.
    return op < FileOperation::Count ? names[(int)op] : "none";
}

VirtualPc& activeMachine() {
    // Seam calls have a machine to act on only inside run().
    if (!active) std::abort();
    return *active;
}

VirtualPc::VirtualPc() {
    for (auto& v : vectors) v = 0xF000FF53u;   // a bare IRET
    vectors[KeyboardVector] = BiosKeyboardHandler;
    vectors[BiosSystemVector] = BiosSystemHandler;
    vectors[BiosBreakVector] = BiosBreakHandler;
    vectors[DosBreakVector] = DosBreakHandler;
    powerOn(3);
    // A fixed start, not the host's clock, so a run sees the same date and time whenever it is
    // made.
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
        // Drives count from 0 for A:, so "C:\UTIL" gives drive 2 and directory "UTIL". A path
        // without a drive letter leaves the current drive as it is.
        currentDrive = (u8)(std::toupper((unsigned char)p[0]) - 'A');
        p = p.substr(2);
    }
    while (!p.empty() && (p[0] == '\\' || p[0] == '/')) p.erase(0, 1);
    while (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    currentDirectory = upper(p);
}

void VirtualPc::setEnvironment(const std::string& name, const std::string& value) {
    // A name is kept once: setting it again replaces the value in place. Names are compared with
    // their case.
    for (auto& e : environment)
        if (e.first == name) {
            e.second = value;
            return;
        }
    environment.push_back({name, value});
}

VirtualPc::RunResult VirtualPc::run(ProgramEntry entry, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    // The pointers lead into the strings of args, which outlive the call. The closing null is not
    // counted in argc.
    for (auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    // The former machine is put back at the end, so one machine's run may take place inside
    // another's.
    VirtualPc* previous = active;
    active = this;
    RunResult result{false, 0};
    try {
        int code = entry((int)args.size(), argv.data());
        // An exit code is one byte, so -1 comes back as 255 and 256 as 0.
        result = {true, code & 0xFF};
    } catch (const ProgramExit& e) {
        result = {true, e.code & 0xFF};
    } catch (const ProgramStopped&) {
        // A stopped program has no exit code of its own; callers must look at ended before
        // exitCode.
        result = {false, 0};
    }
    for (auto& f : openFiles) ::close(f.second);   // DOS closes a program's files
    // Emptying both tables keeps the destructor from closing a descriptor or freeing a block a
    // second time.
    openFiles.clear();
    for (auto& a : allocations) std::free(a.first);   // and takes back its memory
    allocations.clear();
    heapInUse = 0;
    active = previous;
    return result;
}

const char* callName(Call call) {
    static const char* names[] = {
#define SEAM_CALL(call, result, function, parameters, arguments, name) name,
#include "pc/seamCalls.def"
#undef SEAM_CALL
    };
    // The names and the Call values come from the same list, so they stay in step when a call is
    // added there.
    return call < Call::Count ? names[(int)call] : "none";
}

// ---- time ----

void VirtualPc::advance(int32_t centiseconds) {
    // Days carry over in one step: 8,639,900 (23:59:59) plus 250 is 8,640,150, which is one day
    // more and 150 hundredths. The sum is taken in 64 bits so that a long step cannot overflow.
    int64_t total = (int64_t)now.centiseconds + centiseconds;
    const int64_t day = 24LL * 60 * 60 * 100;
    now.days += (int32_t)(total / day);
    now.centiseconds = (int32_t)(total % day);
}

void VirtualPc::dateOf(int& year, int& month, int& day, int& weekday) const {
    civilFromDays(Epoch1980 + now.days, year, month, day);
    // Day 0 gives 2, so 0 stands for Sunday; 1 January 2026 is day 16802 and gives 4, a Thursday.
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

void VirtualPc::dosGetDate(DosDate* date) const {
    int y, m, d, w;
    dateOf(y, m, d, w);
    date->year = (u16)y;
    date->month = (u8)m;
    date->day = (u8)d;
    date->weekday = (u8)w;
}

void VirtualPc::dosGetTime(DosTime* time) const {
    int h, m, s, c;
    timeOf(h, m, s, c);
    time->hour = (u8)h;
    time->minute = (u8)m;
    time->second = (u8)s;
    time->hundredths = (u8)c;
}

// ---- storage ----

void* VirtualPc::heapAllocate(u16 bytes) {
    // Counted before any check, so a refused request uses up a number too, and a fault plan's n-th
    // allocation means the n-th request.
    counted.allocations++;
    if (faults.failAllocationNumber != 0 && counted.allocations == faults.failAllocationNumber) return nullptr;
    // Each block is charged 4 bytes beyond its size, so many small blocks reach the limit sooner:
    // 100 bytes cost 104.
    if (heapInUse + bytes + 4 > heapLimitBytes) return nullptr;
    // A request for 0 bytes still gets a block of its own, so null means failure only.
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) return nullptr;
    allocations[p] = bytes;
    heapInUse += bytes + 4;
    return p;
}

void VirtualPc::heapRelease(void* block) {
    auto it = allocations.find(block);
    // Null ends here as well, since heapAllocate never records it.
    if (it == allocations.end()) std::abort();   // a release of something never allocated
    // Must give back exactly what heapAllocate charged, or the room left would drift with every
    // block.
    heapInUse -= (long)it->second + 4;
    allocations.erase(it);
    std::free(block);
}

}   // namespace virtualpc
