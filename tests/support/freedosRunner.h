// Runs DOS programs on a real DOS kernel: FreeDOS booted from a diskette
// under QEMU (SeaBIOS and its model of the 8042 keyboard controller).
#pragma once
#include "tests/support/machineHarness.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Whether the tree holds tests/freedos (the boot diskette and the tools).
bool freedosFilesInTree();

// QEMU, mtools and the diskette are there.
bool freedosAvailable();
// A FreeDOS program kept in tests/freedos (CTMOUSE.EXE, FDINST.EXE and its
// FDNPKG16.CFG), as bytes to put on the diskette.
std::string freedosTool(const std::string& name);

// Drive B: none, a drive with no diskette in it, or a blank diskette that
// is write-protected: each makes DOS call its critical-error handler.
enum class SecondDrive { None, NoDiskette, WriteProtected };

class FreeDosMachine {
public:
    // The diskette gets MENUSH.COM, KESTRIL.COM, the DOS test helpers and
    // the FILES given (name on the diskette, bytes; a name with a backslash
    // goes into that directory). AUTOEXEC is the text of the AUTOEXEC.BAT
    // it boots (CR LF added). A paced keyboard holds each byte in the
    // controller until the BIOS has read it (QEMU's kbd-throttle), as real
    // hardware does; the default gives the next byte as soon as one is read.
    // The files named in readOnly get the read-only attribute.
    FreeDosMachine(const std::vector<std::pair<std::string, std::string>>& files, const std::string& autoexec,
                   bool pacedKeyboard, const std::vector<std::string>& readOnly = {},
                   SecondDrive driveB = SecondDrive::None);
    ~FreeDosMachine();
    bool running() const { return qmp >= 0; }
    // QEMU's key names, one press each: "ret", "right", "ctrl-c", "shift-a".
    void press(const std::string& keys);
    // Types TEXT as key presses ('\r' is Enter).
    void type(const std::string& text);
    // The PS/2 mouse: a move by DX, DY (QEMU's relative units), a button
    // ("left", "right") pressed or released.
    void moveMouse(int dx, int dy);
    void mouseButton(const std::string& button, bool down);
    // The text screen as the card holds it: 2000 pairs of character and
    // attribute.
    std::string cells();
    // The text screen, 25 rows of 80 characters (code page 437 as UTF-8).
    std::string screen();
    std::string row(int r);
    // Waits until the screen holds TEXT; false after SECONDS.
    bool waitFor(const std::string& text, double seconds = 30);
    // Waits until row R reads TEXT (trailing blanks cut).
    bool waitForRow(int r, const std::string& text, double seconds = 30);
    // Waits until SHOWN answers true, looking every 100 ms; false after SECONDS.
    bool waitUntil(const std::function<bool()>& shown, double seconds);
    // Waits until row R no longer reads TEXT.
    bool waitUntilRowChanges(int r, const std::string& text, double seconds = 30);
    // A file of the diskette ("" when it is missing); while DOS runs, only
    // a file it has closed reads back whole.
    std::string file(const std::string& name);
    bool fileExists(const std::string& name);
    void stop();
    std::string log() const;

private:
    std::string command(const std::string& json);
    ScratchDirectory dir;
    int qmp = -1;
    int pid = -1;
};

}   // namespace testing_support
