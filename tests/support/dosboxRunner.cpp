/*
 * Runs DOS programs in DOSBox by way of a scratch directory mounted as drive C:, and turns a
 * screen saved there into a text dump. The constructor of DosMachine copies the built programs in;
 * runBatch then writes the batch and a configuration, runs the emulator through the host's shell,
 * and keeps its output in log. With fullDrive set beforehand, the same command runs inside a
 * script that first mounts a small, filled disk.
 */
#include <gtest/gtest.h>

#include "tests/support/dosboxRunner.h"
#include "pc/virtual/codePage437.h"
#include "pc/virtual/hostFile.h"
#include "pc/virtual/screenDump.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace testing_support {

// MENUSH.COM stands for the whole set of built programs; the others are not looked for here.
std::string dosBuildDirectory() {
    struct stat st;
    std::string dir = MENU_DOS_BUILD_DIR;
    return stat((dir + "/MENUSH.COM").c_str(), &st) == 0 ? dir : "";
}

bool toolInstalled(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

bool dosboxAvailable() {
    return toolInstalled("dosbox");
}

DosMachine::DosMachine() {
    std::string from = dosBuildDirectory();
    for (const char* name : {"MENUSH.COM", "KESTRIL.COM", "SCRTEST.COM", "SCRSAVE.COM", "KEYSTUFF.COM", "BRKWAIT.COM",
                             "BRKSTATE.COM", "NOGUARD.COM", "DOSSERV.COM"}) {
        drive.write(name, virtualpc::hostFileBytes(from + "/" + name));
    }
}

bool DosMachine::runBatch(const std::string& batch, int timeoutSeconds) {
    // getline takes the LF off and CR LF is put back, so a last line without a line end gets one
    // too.
    std::string text;
    std::istringstream in(batch);
    std::string line;
    while (std::getline(in, line)) text += line + "\r\n";
    drive.write("RUN.BAT", text);
    drive.write("DOSBOX.CNF",
                "[sdl]\noutput=surface\n[dosbox]\nmachine=svga_s3\nmemsize=16\n[cpu]\ncore=normal\ncycles=max\n"
                "[speaker]\npcspeaker=false\n[sblaster]\nsbtype=none\n[midi]\nmpu401=none\n[autoexec]\n");
    std::string command = "cd '" + drive.path() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout " +
                          std::to_string(timeoutSeconds) + " dosbox -conf DOSBOX.CNF -c 'mount c \"" + drive.path() +
                          "\"' " + (fullDrive ? "-c 'mount d FULLDISK' " : "") +
                          "-c 'c:' -c 'call RUN.BAT' -c 'exit' > dosbox.out 2>&1";
    if (fullDrive) {
        // A 12 KiB tmpfs, the files on it, the rest filled; afterwards the
        // files come back, since the mount ends with the namespace.
        drive.write("FULLRUN.SH",
                    "set -e\nmkdir -p FULLDISK\nmount -t tmpfs -o size=12k tmpfs FULLDISK\ncp FULL/* FULLDISK/\n"
                    "head -c 100000 /dev/zero > FULLDISK/FILL.BIN 2>/dev/null || true\n" +
                        command +
                        "\nstatus=$?\nrm -f FULLDISK/FILL.BIN\nrm -f FULL/*\ncp FULLDISK/* FULL/ 2>/dev/null || true\n"
                        "exit $status\n");
        // The user namespace maps the caller to root and the mount namespace holds the tmpfs, so
        // mounting needs no real root rights and the host never sees the disk.
        command = "cd '" + drive.path() + "' && unshare -Urm sh FULLRUN.SH";
    }
    int status = std::system(command.c_str());
    log = drive.read("dosbox.out");
    (void)std::remove((drive.path() + "/dosbox.out").c_str());
    (void)std::remove((drive.path() + "/DOSBOX.CNF").c_str());
    // timeout gives status 124 when it has to end DOSBox, so running out of time reads as false.
    return status == 0;
}

// Tries the very kind of mount runBatch needs. It covers /mnt only inside its own namespace and is
// gone when the shell ends.
bool DosMachine::fullDriveAvailable() {
    return std::system("unshare -Urm sh -c 'mount -t tmpfs -o size=12k tmpfs /mnt' >/dev/null 2>&1") == 0;
}

// The saved screen put into a virtual PC's video memory, and dumped by the
// virtual PC's own dump, so that both are read the same way.
std::string savedScreenDump(const std::string& bytes) {
    // The layout is 4000 bytes of cells (25 rows of 80, character then attribute), then cursor
    // row, cursor column, the two cursor shape bytes and the video mode: 4005 in all.
    if (bytes.size() < 4005) return "no screen saved (" + std::to_string(bytes.size()) + " bytes)";
    virtualpc::VirtualPc pc;
    // Bit 7 of a BIOS mode number only asks for the screen not to be cleared, so it is taken off:
    // 0x83 becomes mode 3.
    pc.powerOn((unsigned char)bytes[4004] & 0x7F);
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++) {
            pc.biosSetCursorPos(0, (u8)r, (u8)c);
            size_t at = (size_t)(r * 80 + c) * 2;
            pc.biosWriteCharAttr((u8)bytes[at], (u8)bytes[at + 1], 0, 1);
        }
    pc.biosSetCursorType((u8)bytes[4002], (u8)bytes[4003]);
    // Set after the loop, which moves the cursor to every cell as it writes.
    pc.biosSetCursorPos(0, (u8)bytes[4000], (u8)bytes[4001]);
    // DOS does not know the border: the cursor line without it.
    std::string cursor = virtualpc::cursorLine(pc);
    cursor = cursor.substr(0, cursor.rfind(" border ")) + "\n";
    return virtualpc::screenText(pc) + virtualpc::attributeText(pc) + cursor;
}

}   // namespace testing_support
