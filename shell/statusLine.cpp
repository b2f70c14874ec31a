// The status line: time and date on row 1, NUM and CAPS on row 23, and the
// idle blanking of the screen.
#include "shell/shell.h"
#include "screen/mouse.h"
#include "screen/dosServices.h"
#include "screen/keyboard.h"
#include "screen/text.h"
#include "screen/video.h"

// Draws the clock, date and lock words, and keeps in one shared record what the screen shows, so
// that unchanged text is not drawn again. refreshClock counts minute changes as idle time, blanks
// the screen past the limit, and otherwise draws time and date together when the time text
// differs. noteActivity just zeroes the count; a blanked screen stays marked until
// forgetStatusShown clears the flag and the remembered time, after which the next refresh draws.
StatusState status;

const char* const DayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat"};
const char* const MonthNames[13] = {"",     "Jan", "Feb",  "Mar", "April", "May", "June",
                                    "July", "Aug", "Sept", "Oct", "Nov",   "Dec"};
static const u8 MonthLengths[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// The longest date text, "Thur Sept-30-1987": shorter ones are padded with
// blanks so that a new day leaves nothing of the old one behind.
enum { DateTextWidth = 17 };

bool isLeapYear(i16 year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Counts from 1: 1 March 1984 gives 1 + 31 + 29 = 61, 1 March 1985 gives 60.
i16 dayOfYear(i16 month, i16 day, i16 year) {
    const u8* lengths = MonthLengths[isLeapYear(year) ? 1 : 0];
    int total = day;
    for (int m = 1; m < month && m <= 12; m++) total += lengths[m - 1];
    return (i16)total;
}

// 1 January 1981 gives 2 + 366 + 1 - 1 = 368, remainder 4, which is Thursday with Sunday as 0.
i16 dayOfWeek(i16 month, i16 day, i16 year) {
    int d = 2;   // 1 January 1980 was a Tuesday
    for (int y = 1980; y < year; y++) d += isLeapYear((i16)y) ? 366 : 365;
    return (i16)((d + dayOfYear(month, day, year) - 1) % 7);
}

static char* appendTwoDigits(char* out, int value) {
    *out++ = (char)('0' + value / 10);
    *out++ = (char)('0' + value % 10);
    return out;
}

static void formatTimeOf(const DosTime& now, char* text, bool withSeconds) {
    // Hour 0 shows as 12 and 13 as 1; am or pm is still taken from the 24-hour value.
    int hour = now.hour == 0 ? 12 : now.hour > 12 ? now.hour - 12 : now.hour;
    decimalText(text, (i16)hour);
    char* out = text + textLength(text);
    *out++ = ':';
    out = appendTwoDigits(out, now.minute);
    if (withSeconds) {
        *out++ = ':';
        out = appendTwoDigits(out, now.second);
    }
    // The two blanks wipe the last character when 12:59pm gives way to the shorter 1:00pm.
    textCopy(out, now.hour < 12 ? "am  " : "pm  ");
}

void formatTime(char* text, bool withSeconds) {
    DosTime now;
    getTime(&now);
    formatTimeOf(now, text, withSeconds);
}

void noteActivity() {
    status.idleMinutes = 0;
}

bool screenBlanked() {
    return status.blanked;
}

void forgetStatusShown(bool locksToo) {
    status.idleMinutes = 0;
    status.blanked = false;
    status.lastTimeText[0] = 0;
    // With both flags false, a lock that is on gets drawn by the next refresh.
    if (locksToo) status.numShown = status.capsShown = false;
}

void formatDate(char* text) {
    DosDate today;
    getDate(&today);
    char number[7];
    textCopy(text, DayNames[dayOfWeek(today.month, today.day, (i16)today.year)]);
    textAppend(text, " ");
    // A month above 12 takes the empty name at index 0.
    textAppend(text, MonthNames[today.month <= 12 ? today.month : 0]);
    textAppend(text, "-");
    textAppend(text, decimalText(number, today.day));
    textAppend(text, "-");
    textAppend(text, decimalText(number, (i16)today.year));
    u16 n = textLength(text);
    while (n < DateTextWidth) text[n++] = ' ';
    text[n] = 0;
}

// False when the lock changed while the screen is blank: nothing is drawn,
// and the caller wakes the screen, which draws the indicators again.
static bool refreshIndicator(u16 bit, bool* shown, const char* word, i16 column, i16 onColour, i16 background) {
    bool on = (getShiftFlags() & bit) != 0;
    if (on == *shown) return true;
    if (status.blanked) return false;
    pointerHideForDrawing();
    // A lock that went off is erased by drawing its word in the background colour on itself.
    if (on)
        putTextAt(word, LockRow, column, 0, onColour);
    else
        putTextAt(word, LockRow, column, background, background);
    *shown = on;
    return true;
}

bool refreshLockIndicators(i16 onColour, i16 background) {
    setCursorVisible(false);
    // Both results are taken before they are combined, so a change in NUM does not keep CAPS from
    // being refreshed.
    bool num = refreshIndicator(ShiftNumLock, &status.numShown, "NUM", NumColumn, onColour, background);
    bool caps = refreshIndicator(ShiftCapsLock, &status.capsShown, "CAPS", CapsColumn, onColour, background);
    return !(num && caps);
}

void refreshClock(i16 clockColour, i16 background) {
    DosTime now;
    getTime(&now);
    // Each minute that turns over counts as an idle one.
    if (now.minute != status.lastMinute) {
        status.idleMinutes++;
        status.lastMinute = now.minute;
    }
    char timeText[16];
    formatTimeOf(now, timeText, startup.secondsShown);
    // A limit of 5 blanks at the sixth idle minute, and 0 turns blanking off. The return keeps the
    // time off a blank screen.
    if (startup.idleLimit != 0 && status.idleMinutes > startup.idleLimit) {
        if (!status.blanked) blankScreen();
        return;
    }
    // The date needs no test of its own: midnight changes the time text too.
    if (textEqual(timeText, status.lastTimeText)) return;
    pointerHideForDrawing();
    setCursorVisible(false);
    putTextAt(timeText, ClockRow, ClockColumn, clockColour, background);
    textCopy(status.lastTimeText, timeText);
    char dateText[DateTextWidth + 8];
    formatDate(dateText);
    putTextAt(dateText, ClockRow, DateColumn, clockColour, background);
}

void blankScreen() {
    pointerHideForDrawing();
    clearWindow(WholeScreen, 0);
    setBorderColour(0);
    status.blanked = true;
}
