// The status line: time and date texts, the calendar, NUM and CAPS, blanking.
#include <gtest/gtest.h>

#include "shell/shell.h"
#include "tests/support/machineHarness.h"

#include <ctime>

using testing_support::Machine;
using testing_support::matchesGolden;
using testing_support::row;
using testing_support::trimRight;

namespace {

// Each call gets a machine of its own, so no clock state passes from one case to the next. The
// text is returned with its trailing blanks, which the cases compare too; the longest, "12:00:00am
// ", is 12 characters and fits the 16 bytes with its end mark.
std::string timeText(int h, int m, int s, bool seconds) {
    Machine machine;
    machine.pc.setTime(h, m, s);
    char text[16] = {};
    machine.runCode([&] { formatTime(text, seconds); });
    return text;
}

// Trailing blanks are trimmed here, unlike in timeText, so the cases say nothing about how the
// date is padded.
std::string dateText(int y, int m, int d) {
    Machine machine;
    machine.pc.setDate(y, m, d);
    char text[32] = {};
    machine.runCode([&] { formatDate(text); });
    return trimRight(text);
}

// The cases sit on the edges of the 12-hour clock: hour 0 and hour 12 both read 12, hour 13 reads
// 1 without a leading zero, and the half of the day turns between 11:59:59 and 12:00:00.
TEST(StatusLine, TimeTexts) {
    struct {
        int h, m, s;
        bool seconds;
        const char* text;
    } cases[] = {
        {0, 0, 0, true, "12:00:00am  "}, {11, 59, 59, true, "11:59:59am  "}, {12, 0, 0, true, "12:00:00pm  "},
        {13, 5, 9, true, "1:05:09pm  "}, {9, 41, 0, false, "9:41am  "},      {23, 59, 59, false, "11:59pm  "},
    };
    for (auto& c : cases) EXPECT_EQ(timeText(c.h, c.m, c.s, c.seconds), c.text) << c.h << ":" << c.m << ":" << c.s;
}

TEST(StatusLine, DateTexts) {
    struct {
        int y, m, d;
        const char* text;
    } cases[] = {
        {1980, 1, 1, "Tue Jan-1-1980"},    {1987, 9, 30, "Wed Sept-30-1987"}, {1987, 10, 1, "Thur Oct-1-1987"},
        {2000, 2, 29, "Tue Feb-29-2000"},  {2100, 3, 1, "Mon Mar-1-2100"},    {2026, 4, 3, "Fri April-3-2026"},
        {2026, 6, 30, "Tue June-30-2026"}, {2026, 7, 4, "Sat July-4-2026"},   {2107, 12, 31, "Sat Dec-31-2107"},
    };
    for (auto& c : cases) EXPECT_EQ(dateText(c.y, c.m, c.d), c.text);
}

TEST(StatusLine, DayOfWeekAgreesWithTheCalendarFrom1980To2107) {
    // Noon UTC on the first day. timegm and gmtime_r both work in UTC, so steps of 86400 seconds
    // land on noon of each following day, whatever the host's time zone.
    std::tm start{};
    start.tm_year = 80;
    start.tm_mon = 0;
    start.tm_mday = 1;
    start.tm_hour = 12;
    time_t t = timegm(&start);
    int checked = 0;
    for (;; t += 86400) {
        std::tm day;
        gmtime_r(&t, &day);
        if (day.tm_year + 1900 > 2107) break;
        int y = day.tm_year + 1900, m = day.tm_mon + 1, d = day.tm_mday;
        ASSERT_EQ(dayOfWeek((i16)m, (i16)d, (i16)y), day.tm_wday) << y << "-" << m << "-" << d;
        // tm_yday counts from 0 and dayOfYear from 1, so January 1 compares 1 with 0 + 1.
        ASSERT_EQ(dayOfYear((i16)m, (i16)d, (i16)y), day.tm_yday + 1) << y << "-" << m << "-" << d;
        checked++;
    }
    // 1980 to 2107 are 128 years. Every fourth one from 1980 to 2104 makes 32, less 2100, which is
    // no leap year: 31 extra days, 46751 in all.
    EXPECT_EQ(checked, 128 * 365 + 31);
    EXPECT_FALSE(isLeapYear(2100));
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_TRUE(isLeapYear(2024));
}

const char SmallMenu[] = "T,,,\r\nONE,First,,A\r\nTWO,Second,,B\r\nTHREE,Third,,C\r\n";

TEST(StatusLine, TheClockRunsOnTheScreen) {
    Machine m;
    m.files.write("MENU.DAT", SmallMenu);
    m.pc.setTime(12, 59, 58);
    auto run = m.run(menuMain, {"MENU"}, "screen\nwait 3\nscreen\n", 0);
    ASSERT_EQ(run.screens.size(), 2u);
    EXPECT_NE(run.screens[0].find("12:59:58pm"), std::string::npos);
    // Read from the live machine after the script. From 12:59:58 the 3 seconds pass the hour; an
    // "m" left from the longer text would make this "1:00:01pmm".
    EXPECT_EQ(trimRight(row(m.pc, 1).substr(66)), "1:00:01pm");   // one character shorter, nothing left over
    EXPECT_EQ(m.pc.cellAttribute(1, 66), 0x12);
}

TEST(StatusLine, TheDateLeavesNothingOfALongerOneBehind) {
    Machine m;
    m.files.write("MENU.DAT", SmallMenu);
    m.pc.setDate(1987, 9, 30);
    m.pc.setTime(23, 59, 59);
    // Two seconds from 23:59:59 pass midnight, so the 16 characters of "Wed Sept-30-1987" give way
    // to the 15 of "Thur Oct-1-1987".
    m.run(menuMain, {"MENU"}, "wait 2\n", 0);
    EXPECT_EQ(trimRight(row(m.pc, 1).substr(0, 40)), "     Thur Oct-1-1987");
}

TEST(StatusLine, NumAndCapsFollowTheLockKeys) {
    Machine m;
    m.files.write("MENU.DAT", SmallMenu);
    auto run = m.run(menuMain, {"MENU"}, "capslock on\nnumlock on\nwait 0.1\nscreen\nnumlock off\nwait 0.1\n", 0);
    ASSERT_EQ(run.screens.size(), 1u);
    std::string rows = run.screens[0];
    EXPECT_NE(rows.find("CAPS NUM"), std::string::npos);
    // The captured screen has both keys on, but these last checks read the machine after NumLock
    // went off, with CapsLock still on.
    EXPECT_EQ(row(m.pc, 23).substr(61, 4), "CAPS");
    EXPECT_EQ(m.pc.cellAttribute(23, 61), 0x60);
    EXPECT_EQ(m.pc.cellAttribute(23, 66), 0x11);   // NUM written again in the background colour
}

// The key comes at 10:00:30 and minute changes are counted, not seconds. With -I1 one change
// (10:01:58) is too few and two are enough; with -F2 two changes (10:02:50) are too few and three
// (10:03:02) are enough. -I0 and no option stay lit for all of the 400 seconds.
TEST(Blanking, FollowsTheMinuteRule) {
    struct {
        const char* option;
        const char* start;
        double waitSeconds;
        bool blanked;
    } cases[] = {
        {"-I1", "10:00:30", 88, false},   // 10:01:58
        {"-I1", "10:00:30", 91, true},    // 10:02:01: the minute changed twice since the key
        {"-I0", "10:00:30", 400, false}, {nullptr, "10:00:30", 400, false},
        {"-F2", "10:00:30", 140, false},   // 10:02:50
        {"-F2", "10:00:30", 152, true},    // 10:03:02
    };
    for (auto& c : cases) {
        Machine m;
        m.files.write("MENU.DAT", SmallMenu);
        int h, mi, s;
        ASSERT_EQ(std::sscanf(c.start, "%d:%d:%d", &h, &mi, &s), 3) << c.start;
        // One second early, because the script waits 1 before its key. A start time in this table
        // therefore needs seconds of at least 1.
        m.pc.setTime(h, mi, s - 1);
        std::vector<std::string> args = {"MENU"};
        if (c.option) args.push_back(c.option);
        // A key at the start time, then nothing.
        char script[64];
        (void)std::snprintf(script, sizeof script, "wait 1\nkey Tab\nwait %g\n", c.waitSeconds);
        m.run(menuMain, args, script, 0);
        // Character, attribute and border must all be cleared. The cell is one that holds a frame
        // corner while the menu shows, so a blank there does not come from an empty part of the
        // menu.
        bool blank = m.pc.cellChar(4, 5) == ' ' && m.pc.cellAttribute(4, 5) == 0 && m.pc.border() == 0;
        EXPECT_EQ(blank, c.blanked) << (c.option ? c.option : "no option") << " after " << c.waitSeconds;
    }
}

TEST(Blanking, AKeyOnlyWakesTheScreenWithTheSameItem) {
    Machine m;
    m.files.write("MENU.DAT", SmallMenu);
    auto run = m.run(menuMain, {"MENU", "-I1"}, "key Tab\nscreen\nwait 200\nscreen\nkey Enter\nscreen\n", 0);
    ASSERT_EQ(run.screens.size(), 3u);
    EXPECT_TRUE(matchesGolden(run.screens[1], "blanked.screen"));
    EXPECT_FALSE(m.files.exists("runit.bat"));   // the Enter did nothing else
    // The restored screen is the screen before blanking, but for the clock.
    auto withoutClock = [](std::string s) {
        std::istringstream in(s);
        std::string line, out;
        int n = 0;
        while (std::getline(in, line)) {
            if (n != 2 && n != 28) out += line + "\n";
            n++;
        }
        return out;
    };
    EXPECT_EQ(withoutClock(run.screens[2]), withoutClock(run.screens[0]));
}

TEST(Blanking, NumLockWakesTheScreenWithNumShown) {
    Machine m;
    m.files.write("MENU.DAT", SmallMenu);
    auto run = m.run(menuMain, {"MENU", "-I1"}, "wait 200\nnumlock on\nwait 0.1\nscreen\nnumlock off\nwait 0.1\n", 0);
    ASSERT_EQ(run.screens.size(), 1u);
    EXPECT_NE(run.screens[0].find("NUM"), std::string::npos);
    EXPECT_EQ(m.pc.border(), 1);
    EXPECT_EQ(m.pc.cellAttribute(23, 66), 0x11);   // hidden again without a redraw
    // 0xC9 is the upper left corner of a double frame in code page 437: the menu is drawn again,
    // not only the status line.
    EXPECT_EQ(m.pc.cellChar(4, 5), 0xC9);
}

}   // namespace
