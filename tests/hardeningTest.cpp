// Whole sessions under injected faults, and a long soak in virtual time.
#include <gtest/gtest.h>

#include "linux/handOff.h"
#include "builder/builder.h"
#include "pc/virtual/keyNames.h"
#include "shell/shell.h"
#include "tests/support/machineHarness.h"

#include <cstring>
#include <random>

using testing_support::Machine;
using testing_support::row;
using testing_support::trimRight;

namespace {

// The order of the items belongs to the keys in Session: End has to land on TOOLS for the swap,
// and Home on RUN for the last step. Moving or adding an item changes what the session picks.
const char MainMenu[] =
    "SESSION,,,\r\nRUN,Runs a program,C:\\APP,RUN.EXE(P)\r\nNEST,Second menu,,(NEST)SECOND.DAT\r\n"
    "TOOLS,The submenu,,SWAP\r\nTOOLS,SUBMENU,,,\r\nDISK,,,CHKDSK\r\nBACK,,,SWAP\r\n";
const char SecondMenu[] = "SECOND,,,\r\nHOME,Back,,(NEST)\r\n";
const char OldHandOff[] = "CD C:\\OLD\r\nOLDCMD  \r\n";
// SWAP there and back, NEST there and back, then run the first item.
const char Session[] = "key End Enter\nkey Enter\nkey Right Enter\nkey Enter\nkey Home Enter\n";

// Every run starts from the same three files, so fault number k strikes the same operation that
// the clean run counted as its k-th.
void prepare(Machine& m) {
    m.files.write("MENU.DAT", MainMenu);
    m.files.write("SECOND.DAT", SecondMenu);
    m.files.write("runit.bat", OldHandOff);
}

// The invariants of a shell session that a fault may have cut short.
void checkShellSession(Machine& m, const testing_support::Run& run, const std::string& rightHandOff,
                       const std::string& what) {
    std::string top = trimRight(row(m.pc, 0));
    std::string screen = run.finalScreen;
    // A Create call is taken as the start of writing runit.bat. It decides below whether the file
    // must be gone or must still hold OldHandOff.
    bool handOffStarted = m.pc.callCount(virtualpc::Call::Create) > 0;
    if (run.ended && run.exitCode == 0) {
        // A read that failed shortens a menu, so the keys may have picked
        // another item; whatever was picked, its hand-off is complete.
        std::string written = m.files.read("runit.bat");
        handoff::HandOff h;
        bool complete = written == rightHandOff || handoff::readHandOff(written, &h);
        // Existence is checked separately because readHandOff also accepts empty bytes, so the
        // form alone would not prove that a file was written.
        EXPECT_TRUE(m.files.exists("runit.bat") && complete) << what << ": " << written;
        return;
    }
    // A session that was stopped rather than ended has no exit code or final message to judge, so
    // only the check of runit.bat at the end applies to it.
    if (run.ended) {
        EXPECT_EQ(run.exitCode, 1) << what;
        bool documented = screen.find("Could Not Open  ") != std::string::npos ||
                          screen.find("Memory Error") != std::string::npos ||
                          screen.find("Could Not Write  runit.bat") != std::string::npos;
        EXPECT_TRUE(documented) << what << "\n" << screen;
        EXPECT_FALSE(m.pc.breakGuardInstalled()) << what;
        EXPECT_FALSE(m.pc.breakIgnored()) << what;
    }
    // Nothing half-written or stale may be left to run: a hand-off that went
    // wrong leaves no file; a session stopped before it leaves the old one.
    if (handOffStarted)
        EXPECT_FALSE(m.files.exists("runit.bat")) << what;
    else
        EXPECT_EQ(m.files.read("runit.bat"), OldHandOff) << what;
}

// A clean run counts the operations and allocations. Then each number gets a fresh machine with
// just that one failing, so no fault hides another.
TEST(FaultSweep, EveryFileOperationAndAllocationOfAShellSession) {
    Machine dry;
    prepare(dry);
    auto clean = dry.run(menuMain, {"MENU"}, Session);
    ASSERT_TRUE(clean.ended);
    ASSERT_EQ(clean.exitCode, 0);
    const std::string right = dry.files.read("runit.bat");
    ASSERT_NE(right.find("RUN.EXE"), std::string::npos);
    int operations = dry.pc.counted.fileOperations, allocations = dry.pc.counted.allocations;
    // These lower bounds keep the sweep from passing with loops that have little or nothing to
    // run.
    EXPECT_GT(operations, 20);
    EXPECT_GT(allocations, 10);
    for (int k = 1; k <= operations; k++) {
        Machine m;
        prepare(m);
        m.pc.faults.failFileOperationNumber = k;
        auto run = m.run(menuMain, {"MENU"}, Session);
        checkShellSession(
            m, run, right,
            "file operation " + std::to_string(k) + " (" + virtualpc::fileOperationName(m.pc.injectedFault) + ")");
    }
    // Allocation faults are held to a stricter rule than file faults: the session must end with
    // code 1 and show Memory Error, whereas a failed read may still lead to a complete hand-off.
    for (int k = 1; k <= allocations; k++) {
        Machine m;
        prepare(m);
        m.pc.faults.failAllocationNumber = k;
        auto run = m.run(menuMain, {"MENU"}, Session);
        ASSERT_TRUE(run.ended) << "allocation " << k;
        EXPECT_EQ(run.exitCode, 1) << "allocation " << k;
        EXPECT_NE(run.finalScreen.find("Memory Error"), std::string::npos) << "allocation " << k;
        checkShellSession(m, run, right, "allocation " + std::to_string(k));
    }
}

// ---- the soak ----

// Random keys, lock changes and idle stretches long enough to blank the
// screen, checking the screen as it goes.
class SoakDriver : public virtualpc::MachineDriver {
public:
    SoakDriver(unsigned seed, long virtualSeconds) : random(seed), endCentiseconds(virtualSeconds * 100) {}

    // Each call does one thing: pass a slice of quiet time, begin a quiet stretch, change a lock
    // or press a key. The shell gets to run between calls, and the session ends only by the
    // exception thrown here.
    void idle(virtualpc::VirtualPc& pc) override {
        if (!started) {
            started = true;
            startDay = pc.clock().days;
            startCs = pc.clock().centiseconds;
        }
        // A check due right after a key press is skipped, not postponed, since the shell may not
        // have acted on the key yet. The next chance comes eight polls later.
        if (++polls % 8 == 0 && !lastIdlePressed) check(pc);
        lastIdlePressed = false;
        // A day has 8640000 centiseconds. Counting the days as well keeps the sum rising when the
        // clock returns to zero at midnight.
        long elapsed = (long)(pc.clock().days - startDay) * 8640000L + pc.clock().centiseconds - startCs;
        if (elapsed >= endCentiseconds) throw virtualpc::ProgramStopped{};
        if (quietLeft > 0) {
            // Quiet time passes in steps of at most half a second, so the shell keeps polling and
            // checks go on during it. A stretch of 6000 takes 120 calls, about 15 of them with a
            // check.
            long step = quietLeft < 50 ? quietLeft : 50;
            pc.advance((int32_t)step);
            quietLeft -= step;
            return;
        }
        int what = (int)(random() % 100);
        if (what < 3) {
            quietLeft = 6000 + (long)(random() % 20000);   // 1 to 4 idle minutes: the screen blanks
            return;
        }
        if (what < 8) {
            pc.setLock(random() % 2 ? 0x20 : 0x40, random() % 2);
            pc.advance(100);
            return;
        }
        // Enter is listed three times to make choosing items more frequent. The letters here
        // cannot spell SECRETWORD, so no password question is ever answered correctly.
        static const char* const keys[] = {"Up",    "Down",  "Left",      "Right", "Home", "End", "Tab",
                                           "Space", "Enter", "Esc",       "a",     "x",    "t",   "n",
                                           "F1",    "PgDn",  "Backspace", "Enter", "Enter"};
        virtualpc::KeyStroke k;
        virtualpc::keyStrokeOf(keys[random() % (sizeof keys / sizeof keys[0])], k);
        pc.pressKey(k.scan, k.character, k.shifts);
        pc.advance((int32_t)(50 + random() % 400));
        lastIdlePressed = true;
        keys_++;
    }

    // Storage and stray writes are checked in any state. The frame and clock are checked only when
    // the screen is neither blanked nor showing the password question.
    void check(const virtualpc::VirtualPc& pc) {
        checks++;
        if (pc.liveAllocations() > (size_t)MaxMenuLines)
            failures.push_back("storage grew to " + std::to_string(pc.liveAllocations()));
        if (pc.counted.droppedWrites != 0) failures.push_back("a write fell outside the screen");
        if (screenBlanked()) {
            blankSeen++;
            return;
        }
        if (askingPassword(pc)) return;
        static const struct {
            int r, c;
            u8 ch;
        } frame[] = {{4, 5, 0xC9},  {4, 75, 0xBB},  {21, 5, 0xC8}, {21, 75, 0xBC},
                     {12, 5, 0xBA}, {12, 75, 0xBA}, {22, 27, 0xBA}};
        for (auto& f : frame)
            if (pc.cellChar(f.r, f.c) != f.ch) {
                failures.push_back("frame broken at " + std::to_string(f.r) + "," + std::to_string(f.c) + "\n" +
                                   virtualpc::screenText(pc));
                return;
            }
        // The expected clock has twelve hours without a leading zero: 0:05:09 gives 12:05:09am and
        // 13:05:09 gives 1:05:09pm. Only that many characters are compared, so whatever follows in
        // the row is ignored.
        int h, m, s, cs;
        pc.timeOf(h, m, s, cs);
        char expected[16];
        (void)std::snprintf(expected, sizeof expected, "%d:%02d:%02d%s",
                            h == 0   ? 12
                            : h > 12 ? h - 12
                                     : h,
                            m, s, h < 12 ? "am" : "pm");
        std::string shown;
        for (int c = 66; c < 80; c++) shown += (char)pc.cellChar(1, c);
        if (shown.compare(0, std::strlen(expected), expected) != 0)
            failures.push_back("clock shows '" + shown + "' at " + expected);
    }

    // The question is recognised by two cells of row 12, a P and a question mark eight columns
    // further on, as in "Password?".
    bool askingPassword(const virtualpc::VirtualPc& pc) const {
        return pc.cellChar(12, 32) == 'P' && pc.cellChar(12, 40) == '?';
    }

    std::vector<std::string> failures;
    long checks = 0, blankSeen = 0, keys_ = 0;

private:
    // The fixed seed makes a failing run repeat with the same keys and pauses.
    std::mt19937 random;
    long endCentiseconds;
    bool started = false;
    int32_t startDay = 0, startCs = 0;
    long polls = 0, quietLeft = 0;
    bool lastIdlePressed = false;
};

// Each leg runs 24 hours from midnight. The first crosses the end of a month and a year, the
// second goes from 28 to 29 February in a leap year.
TEST(Soak, FortyEightVirtualHoursAcrossDaysMonthsLeapDaysAndAYear) {
    struct {
        int y, m, d;
        unsigned seed;
    } legs[] = {{2023, 12, 31, 1}, {2024, 2, 28, 2}};
    for (auto& leg : legs) {
        Machine m;
        m.files.write("MENU.DAT",
                      "SOAK,,,,SECRETWORD\r\nSUB,The submenu,,SWAP\r\nNEST,Another menu,,(NEST)SOAK2.DAT\r\n"
                      "LOCKED,Needs a password,,RUN.EXE,SECRETWORD\r\nEXIT,Leave,,DOS\r\nTEXT,,,\r\n"
                      "SUB,SUBMENU,,,\r\nBACK,Back to the main menu,,SWAP\r\nALSO,,,(NEST)\r\n");
        m.files.write("SOAK2.DAT", "OTHER,,,,SECRETWORD\r\nHOME,Back,,(NEST)MENU.DAT\r\nLOCKED,,,X,SECRETWORD\r\n");
        m.pc.setDate(leg.y, leg.m, leg.d);
        m.pc.setTime(0, 0, 0);
        SoakDriver driver(leg.seed, 24L * 3600);
        m.pc.setDriver(&driver);
        auto result = m.pc.run(menuMain, {"MENU", "-I1"});
        // The driver is destroyed before the machine, as it was declared later, so the machine
        // must not keep a pointer to it.
        m.pc.setDriver(nullptr);
        // The driver's exception stops the session, so an ended result means the shell left by
        // itself.
        EXPECT_FALSE(result.ended) << "the shell ended during the soak: exit " << result.exitCode;
        for (size_t i = 0; i < driver.failures.size() && i < 5; i++) ADD_FAILURE() << driver.failures[i];
        // Without these counts, a run that hardly checked, blanked or typed would pass with an
        // empty failure list.
        EXPECT_GT(driver.checks, 10000);
        EXPECT_GT(driver.blankSeen, 0);
        EXPECT_GT(driver.keys_, 10000);
        int y, mo, d, w;
        m.pc.dateOf(y, mo, d, w);
        EXPECT_EQ(d, leg.d == 31 ? 1 : 29) << "a day went by";
    }
}

}   // namespace
