#include <gtest/gtest.h>

#include "tests/support/dosboxRunner.h"
#include "pc/virtual/codePage437.h"
#include "pc/virtual/hostFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace testing_support {

std::string dosBuildDirectory() {
    struct stat st;
    std::string dir = MENU_DOS_BUILD_DIR;
    return stat((dir + "/MENUSH.COM").c_str(), &st) == 0 ? dir : "";
}

bool dosboxAvailable() {
    return std::system("command -v dosbox >/dev/null 2>&1") == 0;
}

DosMachine::DosMachine() {
    std::string from = dosBuildDirectory();
    for (const char* name : {"MENUSH.COM", "KESTRIL.COM", "SCRTEST.COM", "SCRSAVE.COM", "KEYSTUFF.COM", "BRKWAIT.COM",
                             "BRKSTATE.COM", "NOGUARD.COM"}) {
        drive.write(name, virtualpc::hostFileBytes(from + "/" + name));
    }
}

bool DosMachine::runBatch(const std::string& batch, int timeoutSeconds) {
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
        command = "cd '" + drive.path() + "' && unshare -Urm sh FULLRUN.SH";
    }
    int status = std::system(command.c_str());
    log = drive.read("dosbox.out");
    std::remove((drive.path() + "/dosbox.out").c_str());
    std::remove((drive.path() + "/DOSBOX.CNF").c_str());
    return status == 0;
}

bool DosMachine::fullDriveAvailable() {
    return std::system("unshare -Urm sh -c 'mount -t tmpfs -o size=12k tmpfs /mnt' >/dev/null 2>&1") == 0;
}

std::string savedScreenDump(const std::string& bytes) {
    if (bytes.size() < 4005) return "no screen saved (" + std::to_string(bytes.size()) + " bytes)";
    std::string out = "screen\n";
    bool monochrome = ((unsigned char)bytes[4004] & 0x7F) == 7;
    for (int r = 0; r < 25; r++) {
        for (int c = 0; c < 80; c++) {
            unsigned char attribute = (unsigned char)bytes[(r * 80 + c) * 2 + 1];
            out += virtualpc::looksBlank(attribute, monochrome)
                       ? std::string(" ")
                       : virtualpc::glyphOf((unsigned char)bytes[(r * 80 + c) * 2]);
        }
        out += "\n";
    }
    out += "attributes\n";
    char hex[4];
    for (int r = 0; r < 25; r++) {
        for (int c = 0; c < 80; c++) {
            std::snprintf(hex, sizeof hex, "%02X", (unsigned char)bytes[(r * 80 + c) * 2 + 1]);
            out += hex;
        }
        out += "\n";
    }
    unsigned char startLine = (unsigned char)bytes[4002];
    char line[96];
    std::snprintf(line, sizeof line, "cursor %d %d %s mode %d\n", (unsigned char)bytes[4000],
                  (unsigned char)bytes[4001], (startLine & 0x60) == 0x20 ? "hidden" : "shown",
                  (unsigned char)bytes[4004] & 0x7F);
    out += line;
    return out;
}

}   // namespace testing_support
