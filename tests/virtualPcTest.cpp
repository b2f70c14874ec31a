// The in-memory PC itself: the keyboard path, DOS's Ctrl+C, files, faults, clock.
#include <gtest/gtest.h>

#include "pc/virtual/keyNames.h"
#include "screen/dosServices.h"
#include "screen/keyboard.h"
#include "tests/support/machineHarness.h"
#include "shell/shell.h"

#include <sys/stat.h>
#include <atomic>
#include <cstdio>
#include <thread>

using testing_support::Machine;
using testing_support::row;
using testing_support::trimRight;
using virtualpc::FileOperation;

namespace {

// Each key name gets three situations, and each situation its own Machine, so a break or a vector
// left by one run can't colour the next. The programs loop for ever, so a run can only count as
// ended when something other than the program's own return stops it.
TEST(VirtualKeyboard, CtrlCEndsAProgramThroughDosUnlessTheGuardSwallowsIt) {
    for (const char* key : {"Ctrl+C", "Ctrl+Break", "Shift+Ctrl+C", "Alt+Ctrl+Break"}) {
        Machine bare;
        auto run = bare.runCode(
            [] {
                // The loop has no exit of its own. Asking DOS for the input status is what gives
                // DOS the chance to notice the break key and end the program.
                for (;;) dosInputStatus();
            },
            std::string("key ") + key + "\n");
        EXPECT_TRUE(run.ended) << key;
        EXPECT_TRUE(bare.pc.endedByBreak) << key;

        // With a handler of the program's own on vector 23h, DOS echoes ^C
        // and goes on.
        Machine ignoring;
        auto goesOn = ignoring.runCode(
            [] {
                // The handler must be in place before the first DOS call in the loop, or the break
                // would end the program as it does above.
                setInterruptVector(DosBreakVector, breakIgnoreEntry());
                for (;;) dosInputStatus();
            },
            std::string("key ") + key + "\n");
        // The program is still in its loop when runCode comes back, so ended is false here
        // although the call returned.
        EXPECT_FALSE(goesOn.ended) << key;
        EXPECT_EQ(trimRight(row(ignoring.pc, 0)), "^C") << key;

        // The guard in the BIOS's scan-code intercept, and on a BIOS without
        // one after the BIOS's keyboard handler (with the BIOS's Break call
        // ignored): only the x gets through.
        for (bool intercept : {true, false}) {
            Machine guarded;
            guarded.pc.setKeyIntercept(intercept);
            std::vector<u16> codes;
            u8 vector = 0;
            auto second = guarded.runCode(
                [&] {
                    vector = breakGuardVector();
                    // The arguments are evaluated before the vector is replaced, so the guard is
                    // handed the handler that was there before it. Fetching that handler after the
                    // change would give the guard itself.
                    setInterruptVector(vector, breakGuardHandler(vector, getInterruptVector(vector)));
                    setInterruptVector(BiosBreakVector, breakIgnoringHandler());
                    // The key is read only once one is waiting, so the loop keeps polling and
                    // never sits inside readKey.
                    for (;;)
                        if (keyWaiting()) codes.push_back(readKey());
                },
                std::string("key ") + key + "\nkey x\n");
            std::string what = std::string(key) + (intercept ? " at the intercept" : " after the BIOS");
            EXPECT_EQ(vector, intercept ? BiosSystemVector : KeyboardVector) << what;
            EXPECT_FALSE(second.ended) << what;
            EXPECT_FALSE(guarded.pc.endedByBreak) << what;
            // The whole list is compared, so a word left behind by the break key would fail as
            // surely as a lost x. A plain key arrives as its character alone, with nothing in the
            // high byte.
            EXPECT_EQ(codes, std::vector<u16>{'x'}) << what;
        }
    }
}

TEST(VirtualKeyboard, TheBufferHoldsFifteenKeys) {
    virtualpc::VirtualPc pc;
    // Nothing reads the keys, so the buffer fills up. Of 20 presses the first 15 fill it and the
    // other 5 leave the count as it is.
    for (int i = 0; i < 20; i++) pc.pressKey(0x1E, 'a');
    EXPECT_EQ(pc.keysBuffered(), 15);
}

TEST(VirtualKeyboard, LockKeysToggleTheShiftState) {
    virtualpc::VirtualPc pc;
    pc.pressKey(0x45, 0);
    pc.pressKey(0x3A, 0);
    // The mask leaves just the two lock bits. Pressing 0x45 again below clears 0x20 and leaves
    // 0x40, which shows that each key flips its own bit.
    EXPECT_EQ(pc.biosShiftFlags() & 0x60, 0x60);
    pc.pressKey(0x45, 0);
    EXPECT_EQ(pc.biosShiftFlags() & 0x60, 0x40);
    // Lock keys change the state but put nothing in the buffer, so a program never reads them as
    // keys.
    EXPECT_EQ(pc.keysBuffered(), 0);
}

TEST(VirtualKeyboard, DosGivesExtendedKeysAsZeroThenScanCode) {
    Machine m;
    // first starts at 1 because 0 is the expected answer; an untouched variable would otherwise
    // pass.
    u8 first = 1, second = 0, third = 0;
    m.runCode(
        [&] {
            first = readConsoleKey();
            second = readConsoleKey();
            // F1 takes two reads, 0 and then 0x3B. The third read must give the q, which shows
            // that the pair is used up exactly.
            third = readConsoleKey();
        },
        "key F1 q\n");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0x3B);
    EXPECT_EQ(third, 'q');
}

TEST(VirtualFiles, NamesAreFoundWithoutRegardToCase) {
    Machine m;
    m.files.write("Menu.Dat", "hello");
    // The buffer is zeroed and at most 7 of its 8 bytes are read, so the text stays terminated for
    // the string comparison.
    char buffer[8] = {};
    i16 got = 0;
    m.runCode([&] {
        i16 h = openFile("MENU.DAT");
        got = readFile(h, buffer, 7);
        closeFile(h);
    });
    EXPECT_EQ(got, 5);
    EXPECT_STREQ(buffer, "hello");
}

TEST(VirtualFiles, RenameFailsWhenTheTargetExistsOrTheSourceIsMissing) {
    Machine m;
    m.files.write("A.DAT", "a");
    m.files.write("B.DAT", "b");
    // ok starts at 9 because success is 0, so the result has to come from the call.
    u16 exists = 0, missing = 0, ok = 9;
    m.runCode([&] {
        exists = renameFile("A.DAT", "b.dat");
        // This has to run before the next rename, which creates C.DAT; afterwards the source would
        // exist.
        missing = renameFile("C.DAT", "D.DAT");
        ok = renameFile("a.dat", "C.DAT");
    });
    EXPECT_NE(exists, 0);
    // renameFile returns the DOS error as a positive number, 2 being file not found, whereas
    // openFile and createFile return errors negated.
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(ok, 0);
    EXPECT_TRUE(m.files.exists("C.DAT"));
}

TEST(VirtualFiles, AnInjectedFaultFailsExactlyThatOperation) {
    Machine m;
    m.pc.faults.failFileOperationNumber = 3;   // create, write, then the close fails
    i16 created = -1, written = -1, closed = 0;
    m.runCode([&] {
        created = createFile("X.TXT");
        written = writeFile(created, "abc", 3);
        closed = closeFile(created);
    });
    EXPECT_GE(created, 0);
    EXPECT_EQ(written, 3);
    EXPECT_LT(closed, 0);
    Machine a;
    // Allocations are counted from one as well, so the first succeeds and the second fails. second
    // starts as a non-null pointer, so the null must come from the call.
    a.pc.faults.failAllocationNumber = 2;
    void* first = nullptr;
    void* second = (void*)1;
    a.runCode([&] {
        first = allocateBlock(10);
        second = allocateBlock(10);
    });
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(a.pc.liveAllocations(), 0u);   // the machine takes its memory back
}

TEST(VirtualClock, CrossesMidnightMonthsAndYears) {
    // Each row holds the start, the seconds to advance and the expected end. Weekdays count from
    // Sunday as 0, so Friday 2 January 2026 is 5. The row for 2100 goes from 28 February to 1
    // March because that century year is not a leap year.
    struct {
        int y, m, d, h, mi, s;
        long advanceSeconds;
        int ey, em, ed, eh, emi, es, weekday;
    } cases[] = {
        {2026, 1, 1, 23, 59, 59, 1, 2026, 1, 2, 0, 0, 0, 5},     {2024, 2, 28, 23, 59, 0, 60, 2024, 2, 29, 0, 0, 0, 4},
        {2100, 2, 28, 12, 0, 0, 86400, 2100, 3, 1, 12, 0, 0, 1}, {1999, 12, 31, 23, 0, 0, 7200, 2000, 1, 1, 1, 0, 0, 6},
        {1980, 1, 1, 0, 0, 0, 0, 1980, 1, 1, 0, 0, 0, 2},
    };
    for (auto& c : cases) {
        virtualpc::VirtualPc pc;
        pc.setDate(c.y, c.m, c.d);
        pc.setTime(c.h, c.mi, c.s);
        // The clock advances in hundredths of a second: one day is 86400 * 100 = 8640000, which
        // fits easily in 32 bits.
        pc.advance((int32_t)(c.advanceSeconds * 100));
        int y, mo, d, w, h, mi, s, cs;
        pc.dateOf(y, mo, d, w);
        pc.timeOf(h, mi, s, cs);
        // Year, month and day are packed into one number so that a single comparison covers all
        // three: 2 January 2026 becomes 20260102.
        EXPECT_EQ(y * 10000 + mo * 100 + d, c.ey * 10000 + c.em * 100 + c.ed) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(h * 10000 + mi * 100 + s, c.eh * 10000 + c.emi * 100 + c.es);
        EXPECT_EQ(w, c.weekday) << c.ey << "-" << c.em << "-" << c.ed;
    }
}

TEST(KeyNames, ScriptNamesGiveBiosWords) {
    // Keys that have no character give 0 and are told apart by their scan code. A name may also be
    // the BIOS word itself in hex: 0x1C0D splits into scan code 0x1C and character 0x0D, which is
    // 13, the same as Enter.
    struct {
        const char* name;
        u8 scan, character;
    } cases[] = {
        {"Enter", 0x1C, 13},    {"Esc", 0x01, 27},     {"Space", 0x39, ' '}, {"Ctrl+C", 0x2E, 3},
        {"Shift+Tab", 0x0F, 0}, {"Shift+F3", 0x56, 0}, {"Alt+X", 0x2D, 0},   {"Alt+1", 0x78, 0},
        {"Ctrl+2", 0x03, 0},    {"A", 0x1E, 'A'},      {"/", 0x35, '/'},     {"0x1C0D", 0x1C, 13},
    };
    for (auto& c : cases) {
        virtualpc::KeyStroke k;
        ASSERT_TRUE(virtualpc::keyStrokeOf(c.name, k)) << c.name;
        EXPECT_EQ(k.scan, c.scan) << c.name;
        EXPECT_EQ(k.character, c.character) << c.name;
    }
    virtualpc::KeyStroke k;
    // Only the return value counts here. An unknown modifier is refused even before a good key,
    // and 0x12 is refused although the four-digit 0x1C0D is accepted.
    for (const char* bad : {"", "Hyper+A", "F11", "0x12", "Nothing"})
        EXPECT_FALSE(virtualpc::keyStrokeOf(bad, k)) << bad;
}

}   // namespace

namespace {

// Names resolve inside the machine's directory only, as on a DOS drive.
TEST(VirtualFiles, TheDriveIsTheDirectoryAndNothingOutsideIt) {
    Machine m;
    m.files.write("IN.TXT", "in");
    m.files.write("SUB/DEEP.TXT", "deep");
    struct {
        const char* name;
        int opens;
        const char* what;
    } cases[] = {
        {"IN.TXT", 1, "a plain name"},
        {"in.txt", 1, "any case"},
        {"C:\\SUB\\DEEP.TXT", 1, "a path"},
        {"SUB\\..\\IN.TXT", 1, "up again"},
        {"..\\..\\..\\IN.TXT", 1, "up from the root stays at the root"},
        {".\\SUB\\.\\DEEP.TXT", 1, "dots"},
        {"..\\..\\..\\..\\..\\etc\\passwd", 0, "the host's files are not on the drive"},
        {"/etc/passwd", 0, "nor from the root"},
        {"SUB", 0, "a directory does not open"},
    };
    for (auto& c : cases) {
        // The start value -1 matches neither expected result, so a run that never reached openFile
        // fails in both kinds of row.
        int opened = -1;
        m.runCode([&] {
            i16 h = openFile(c.name);
            opened = h >= 0;
            if (h >= 0) closeFile(h);
        });
        EXPECT_EQ(opened, c.opens) << c.what << ": " << c.name;
    }
    // Errors as DOS gives them.
    u16 missing = 0, noPath = 0, directory = 0;
    // Failures come back as negated DOS error numbers, so the sign is turned before comparing. The
    // three cases differ: a missing file in a directory that exists, a missing directory, and a
    // name already taken by a directory.
    m.runCode([&] {
        missing = (u16)-openFile("NONE.TXT");
        noPath = (u16)-createFile("NODIR\\NEW.TXT");
        directory = (u16)-createFile("SUB");
    });
    EXPECT_EQ(missing, DosErrorFileNotFound);
    EXPECT_EQ(noPath, DosErrorPathNotFound);
    EXPECT_EQ(directory, DosErrorAccessDenied);
}

// A symbolic link inside the drive that leads out of it is neither read nor
// created through; one that stays inside works. On a terminal (host paths)
// links are followed, but a dangling one is never created through.
TEST(VirtualFiles, NoLinkLeadsOutOfTheDrive) {
    testing_support::ScratchDirectory outside;
    outside.write("SECRET.TXT", "secret");
    Machine m;
    m.files.write("IN.TXT", "in");
    // The links are asserted, not just expected, because without them the refused opens further
    // down would prove nothing.
    ASSERT_EQ(symlink((outside.path() + "/SECRET.TXT").c_str(), (m.files.path() + "/OUT.TXT").c_str()), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), (m.files.path() + "/OUTDIR").c_str()), 0);
    // NEW.TXT does not exist, so this link dangles. Creating through it would make a new file
    // outside the drive.
    ASSERT_EQ(symlink((outside.path() + "/NEW.TXT").c_str(), (m.files.path() + "/runit.bat").c_str()), 0);
    ASSERT_EQ(symlink("IN.TXT", (m.files.path() + "/SAME.TXT").c_str()), 0);
    ASSERT_EQ(symlink((m.files.path() + "/IN.TXT").c_str(), (m.files.path() + "/ABS.TXT").c_str()), 0);
    ASSERT_EQ(mkdir((m.files.path() + "/sub").c_str(), 0755), 0);
    // The target is relative to the directory holding the link, so sub/HERE leads back to sub
    // itself and SUB\HERE\HERE\DEEP.TXT ends at sub/DEEP.TXT.
    ASSERT_EQ(symlink("../sub", (m.files.path() + "/sub/HERE").c_str()), 0);
    m.files.write("sub/DEEP.TXT", "deep");
    // Each result starts on the wrong side of its check: 0 where a failure is expected, -1 where a
    // handle is.
    i16 out = 0, outDir = 0, created = 0, createdInDir = 0, same = -1, absolute = -1, throughDirectory = -1;
    m.runCode([&] {
        out = openFile("OUT.TXT");
        outDir = openFile("OUTDIR\\SECRET.TXT");
        created = createFile("runit.bat");
        createdInDir = createFile("OUTDIR\\NEW2.TXT");
        same = openFile("SAME.TXT");
        absolute = openFile("ABS.TXT");
        throughDirectory = openFile("SUB\\HERE\\HERE\\DEEP.TXT");
    });
    EXPECT_LT(out, 0);
    EXPECT_LT(outDir, 0);
    EXPECT_LT(created, 0);
    EXPECT_LT(createdInDir, 0);
    EXPECT_GE(same, 0);
    EXPECT_GE(absolute, 0);
    EXPECT_GE(throughDirectory, 0);
    // A refused create must leave no trace either: NEW.TXT or NEW2.TXT would show up in this list.
    EXPECT_EQ(outside.names(), std::vector<std::string>{"SECRET.TXT"});

    Machine host;
    host.pc.openHostPaths();
    ASSERT_EQ(symlink((outside.path() + "/NEW.TXT").c_str(), (host.files.path() + "/runit.bat").c_str()), 0);
    i16 secret = -1, dangling = 0;
    std::string bySecret = "C:" + outside.path() + "/SECRET.TXT";
    host.runCode([&] {
        secret = openFile(bySecret.c_str());
        dangling = createFile("runit.bat");
    });
    EXPECT_GE(secret, 0);
    EXPECT_LT(dangling, 0);
    EXPECT_EQ(outside.names(), std::vector<std::string>{"SECRET.TXT"});
}

// Nor does one swapped in while the file is being opened: another thread
// swaps SWAP.TXT between a file of the drive and a link out of it while the
// program opens it again and again; it reads only the file inside.
TEST(VirtualFiles, NoLinkSwappedInLeadsOutOfTheDrive) {
    testing_support::ScratchDirectory outside;
    outside.write("SECRET.TXT", "secret");
    Machine m;
    std::string swap = m.files.path() + "/SWAP.TXT", file = m.files.path() + "/in.tmp",
                link = m.files.path() + "/out.tmp", secret = outside.path() + "/SECRET.TXT";
    m.files.write("SWAP.TXT", "inside");
    std::atomic<bool> swapping{true};
    std::thread swapper([&] {
        while (swapping) {
            m.files.write("in.tmp", "inside");
            (void)std::rename(file.c_str(), swap.c_str());
            if (symlink(secret.c_str(), link.c_str()) == 0) (void)std::rename(link.c_str(), swap.c_str());
        }
    });
    int inside = 0, out = 0;
    m.runCode([&] {
        for (int i = 0; i < 5000; i++) {
            i16 handle = openFile("SWAP.TXT");
            if (handle < 0) continue;
            char bytes[8] = {};
            readFile(handle, bytes, 6);
            closeFile(handle);
            (std::string(bytes) == "secret" ? out : inside)++;
        }
    });
    swapping = false;
    swapper.join();
    EXPECT_EQ(out, 0) << "opened outside the drive " << out << " times of " << out + inside;
    EXPECT_GT(inside, 0);
}

// Handles are reused as DOS reuses them: the lowest free one.
TEST(VirtualFiles, AClosedHandleIsGivenOutAgain) {
    Machine m;
    m.files.write("A.TXT", "a");
    i16 first = -1, highest = 0;
    m.runCode([&] {
        // 40000 rounds are more than an i16 can count (32767), so handles that were never reused
        // would run out long before the end.
        for (int i = 0; i < 40000; i++) {
            i16 h = openFile("A.TXT");
            if (i == 0) first = h;
            if (h > highest) highest = h;
            closeFile(h);
        }
    });
    // DOS gives a program handles 0 to 4 already open, so the first file gets 5.
    EXPECT_EQ(first, 5);
    EXPECT_EQ(highest, 5);
}

// A FIFO, a device or a directory under a menu file's name opens at once
// as not found, never hangs.
TEST(VirtualFiles, OnlyPlainFilesOpen) {
    Machine m;
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so the
    // file's type has to be checked without such a wait.
    ASSERT_EQ(mkfifo((m.files.path() + "/MENU.DAT").c_str(), 0666), 0);
    // The script is empty, so the menu gets no keys and has to end by itself.
    auto run = m.run(menuMain, {"MENU"}, "");
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.finalScreen.find("Could Not Open  MENU.DAT"), std::string::npos);
}

}   // namespace
