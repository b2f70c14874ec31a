/*
 * Boots FreeDOS in QEMU from a scratch copy of a diskette image and lets a test act as its user.
 * The constructor fills the diskette with mtools, forks the emulator and connects to its QMP
 * socket; from then on keys, mouse events and memory reads all go through command, one at a time.
 * The waiting methods poll the screen, which is read straight from video memory. Files come back
 * from the image with mtools, and stop ends the process.
 */
#include <gtest/gtest.h>

#include "tests/support/freedosRunner.h"
#include "tests/support/dosboxRunner.h"
#include "pc/virtual/codePage437.h"
#include "pc/virtual/hostFile.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace testing_support {

namespace {

std::string imagePath() {
    return std::string(MENU_SOURCE_DIR) + "/tests/freedos/FDBOOT.IMG";
}

// Inside single quotes the shell leaves all else alone, so only the quote itself needs care: it
// closes the string, adds an escaped quote and opens it again. it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A step whose failure is no failure (a directory made already, a file not
// on the diskette): what the caller finds afterwards says what happened.
void runWhateverItGives(const std::string& command) {
    // Both outcomes return; the test only makes use of the result.
    if (std::system(command.c_str()) != 0) return;
}

// A DOS path as mtools names it on the diskette.
std::string onDiskette(std::string name) {
    // SUB\A.TXT becomes ::/SUB/A.TXT, where :: is the image given to mtools with -i.
    for (char& c : name)
        if (c == '\\') c = '/';
    return "::/" + name;
}

// The text must come with bare LF ends; one that has CR LF already would get a second CR.
std::string withCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Where a key of text is on the US keyboard, in QEMU's names.
std::string keyNameOf(char c) {
    if (c >= 'a' && c <= 'z') return std::string(1, c);
    if (c >= 'A' && c <= 'Z') return "shift-" + std::string(1, (char)(c - 'A' + 'a'));
    if (c >= '0' && c <= '9') return std::string(1, c);
    switch (c) {
    case ' ': return "spc";
    case '\r':
    // CR and LF each press Enter, so a CR LF pair would press it twice.
    case '\n': return "ret";
    case '\\': return "backslash";
    case '.': return "dot";
    case ',': return "comma";
    case ':': return "shift-semicolon";
    case ';': return "semicolon";
    case '-': return "minus";
    case '_': return "shift-minus";
    case '/': return "slash";
    case '?': return "shift-slash";
    case '>': return "shift-dot";
    case '<': return "shift-comma";
    case '=': return "equal";
    case '(': return "shift-9";
    case ')': return "shift-0";
    case '$': return "shift-4";
    case '%': return "shift-5";
    case '*': return "shift-8";
    }
    // A character without an entry above is typed as a space, so new ones need adding here first.
    return "spc";
}

}   // namespace

std::string freedosTool(const std::string& name) {
    return virtualpc::hostFileBytes(std::string(MENU_SOURCE_DIR) + "/tests/freedos/" + name);
}

bool freedosFilesInTree() {
    return access(imagePath().c_str(), R_OK) == 0;
}

// The DOS build counts as well as the tools, since the constructor puts its programs on the
// diskette.
bool freedosAvailable() {
    return toolInstalled("qemu-system-i386") && toolInstalled("mcopy") && !dosBuildDirectory().empty() &&
           access(imagePath().c_str(), R_OK) == 0;
}

FreeDosMachine::FreeDosMachine(const std::vector<std::pair<std::string, std::string>>& files,
                               const std::string& autoexec, bool pacedKeyboard,
                               const std::vector<std::string>& readOnly, SecondDrive driveB) {
    std::string image = dir.path() + "/a.img";
    // The machine writes to its diskette, so it gets a copy and the image in the source tree stays
    // as it is.
    dir.write("a.img", virtualpc::hostFileBytes(imagePath()));
    std::vector<std::pair<std::string, std::string>> all = files;
    std::string from = dosBuildDirectory();
    for (const char* name : {"MENUSH.COM", "KESTRIL.COM", "SCRSAVE.COM", "KEYSTUFF.COM", "BRKSTATE.COM", "NOGUARD.COM",
                             "PROBE.COM", "SMALLRUN.COM"})
        all.push_back({name, virtualpc::hostFileBytes(from + "/" + name)});
    // Added last, and mcopy -o overwrites without asking, so this one wins over an AUTOEXEC.BAT
    // among the caller's files or on the boot image.
    all.push_back({"AUTOEXEC.BAT", withCrLf(autoexec)});
    for (auto& f : all) {
        std::string name = f.first;
        // For SUB\A.TXT the part before the last backslash, SUB, is made first, since mcopy needs
        // the directory to be there.
        size_t slash = name.rfind('\\');
        if (slash != std::string::npos)
            runWhateverItGives("mmd -D s -i " + shellQuoted(image) + " " +
                               shellQuoted(onDiskette(name.substr(0, slash))) + " >/dev/null 2>&1");
        dir.write("put.tmp", f.second);
        std::string copy = "mcopy -o -i " + shellQuoted(image) + " " + shellQuoted(dir.path() + "/put.tmp") + " " +
                           shellQuoted(onDiskette(name));
        // Giving up here comes before the fork, so no emulator is started.
        if (std::system(copy.c_str()) != 0) return;
    }
    for (auto& name : readOnly)
        runWhateverItGives("mattrib -i " + shellQuoted(image) + " +r " + shellQuoted(onDiskette(name)));
    std::string secondImage = dir.path() + "/b.img";
    if (driveB == SecondDrive::WriteProtected)
        runWhateverItGives("mformat -i " + shellQuoted(secondImage) + " -C -f 1440 :: >/dev/null 2>&1");
    std::string socketPath = dir.path() + "/qmp.sock";
    pid = fork();
    if (pid == 0) {
        // These strings stay in named variables because args keeps only pointers into them, which
        // must hold until execvp.
        std::string drive = "file=" + image + ",format=raw,if=floppy";
        std::string monitor = "unix:" + socketPath + ",server=on,wait=off";
        std::string logFile = dir.path() + "/qemu.log";
        FILE* out = std::freopen(logFile.c_str(), "w", stdout);
        (void)out;
        // Standard error joins standard output in qemu.log, where log finds the emulator's
        // complaints.
        dup2(1, 2);
        std::vector<const char*> args = {
            "qemu-system-i386", "-display", "none",          "-m",   "16",  "-boot", "a", "-drive",
            drive.c_str(),      "-qmp",     monitor.c_str(), "-nic", "none"};
        std::string second = driveB == SecondDrive::WriteProtected
                                 ? "file=" + secondImage + ",format=raw,if=floppy,index=1,readonly=on"
                                 : "if=floppy,index=1";
        if (driveB != SecondDrive::None) {
            args.push_back("-drive");
            args.push_back(second.c_str());
            args.push_back("-global");
            // Names drive B as a 1.44 MB drive, which an empty drive has no image to show.
            args.push_back("isa-fdc.fdtypeB=144");
        }
        if (pacedKeyboard) {
            args.push_back("-global");
            args.push_back("i8042.kbd-throttle=on");
        }
        args.push_back(nullptr);
        execvp(args[0], (char* const*)args.data());
        // Reached only when execvp fails. _exit leaves without running the exit handlers or
        // flushing the buffers the child inherited from the test program; 127 is the shell's
        // status for a command not found.
        _exit(127);
    }
    // QEMU makes the socket some time after the fork, so connecting is tried up to 200 times, 50
    // ms apart, about 10 seconds. Each try takes a new socket and closes it on failure.
    for (int i = 0; i < 200 && qmp < 0; i++) {
        int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed and one byte is held back, so the path always ends in a zero.
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        if (connect(s, (sockaddr*)&address, sizeof address) == 0) {
            qmp = s;
            break;
        }
        close(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (qmp < 0) return;
    // QMP speaks first, and its greeting must be read before anything is sent or it would pass for
    // the first command's answer. It then takes no other command until qmp_capabilities.
    command("");   // the greeting
    command("{\"execute\":\"qmp_capabilities\"}");
}

FreeDosMachine::~FreeDosMachine() {
    stop();
}

// Sends one command (none: only reads) and reads lines up to its answer;
// the events QEMU sends in between are skipped.
std::string FreeDosMachine::command(const std::string& json) {
    // Without a connection, every key, click and screen read ends here with an empty answer.
    if (qmp < 0) return "";
    if (!json.empty()) {
        std::string line = json + "\n";
        if (write(qmp, line.data(), line.size()) != (ssize_t)line.size()) return "";
    }
    std::string answer;
    char c;
    for (;;) {
        // One byte at a time, so nothing after the answer's line end is taken, and the next call
        // starts on a fresh line.
        ssize_t n = read(qmp, &c, 1);
        // A closed or failed connection gives back whatever had come of the line, perhaps nothing.
        if (n <= 0) return answer;
        if (c != '\n') {
            answer += c;
            continue;
        }
        if (answer.find("\"event\"") == std::string::npos) return answer;
        answer.clear();
    }
}

void FreeDosMachine::press(const std::string& keys) {
    std::istringstream in(keys);
    std::string key;
    // Each key is held 20 ms and the next follows 40 ms after it: QEMU
    // schedules each press on its own, so keys sent closer than their hold
    // time overlap, as no typist's do.
    while (in >> key) {
        // Keys are split at blanks, and one word may be a combination such as shift-a. The 20 is
        // the hold time in milliseconds.
        command("{\"execute\":\"human-monitor-command\",\"arguments\":{\"command-line\":\"sendkey " + key + " 20\"}}");
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

void FreeDosMachine::type(const std::string& text) {
    for (char c : text) press(keyNameOf(c));
}

// Both axes go in one command, so a slanting move arrives together. The values are relative to
// where the mouse is.
void FreeDosMachine::moveMouse(int dx, int dy) {
    command(
        "{\"execute\":\"input-send-event\",\"arguments\":{\"events\":["
        "{\"type\":\"rel\",\"data\":{\"axis\":\"x\",\"value\":" +
        std::to_string(dx) + "}},{\"type\":\"rel\",\"data\":{\"axis\":\"y\",\"value\":" + std::to_string(dy) + "}}]}}");
}

void FreeDosMachine::mouseButton(const std::string& button, bool down) {
    command(
        "{\"execute\":\"input-send-event\",\"arguments\":{\"events\":[{\"type\":\"btn\",\"data\":{"
        "\"down\":" +
        std::string(down ? "true" : "false") + ",\"button\":\"" + button + "\"}}]}}");
}

std::string FreeDosMachine::cells() {
    std::string path = dir.path() + "/screen.bin";
    (void)std::remove(path.c_str());
    // 753664 is 0xB8000, where colour text memory begins, and 4000 is 25 rows of 80 cells of two
    // bytes. The answer is awaited, so the file is read only after QEMU has dealt with the
    // request. The old file goes first, so a failed save cannot show the former screen.
    command("{\"execute\":\"pmemsave\",\"arguments\":{\"val\":753664,\"size\":4000,\"filename\":\"" + path + "\"}}");
    return virtualpc::hostFileBytes(path);
}

std::string FreeDosMachine::screen() {
    std::string bytes = cells();
    std::string out;
    for (int r = 0; r < 25; r++) {
        for (int c = 0; c < 80; c++) {
            size_t at = (size_t)(r * 80 + c) * 2;
            // Only the character byte of each cell is used. Cells beyond the bytes received become
            // spaces, so a failed read looks like a blank screen of the usual size.
            out += at < bytes.size() ? virtualpc::glyphOf((unsigned char)bytes[at]) : std::string(" ");
        }
        out += "\n";
    }
    return out;
}

std::string FreeDosMachine::row(int r) {
    std::string all = screen();
    size_t start = 0;
    // Rows count from 0 and must stay below 25. They are found by their line ends, not at 81 * r,
    // because a glyph is a string that need not be one byte long.
    for (int i = 0; i < r; i++) start = all.find('\n', start) + 1;
    std::string line = all.substr(start, all.find('\n', start) - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

bool FreeDosMachine::waitUntil(const std::function<bool()>& shown, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds((long)(seconds * 1000));
    // The condition is tested before the deadline, so even 0 seconds gives it one look. When the
    // emulator has ended the wait stops at once with false, which a caller cannot tell from
    // running out of time.
    while (running()) {
        if (shown()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool FreeDosMachine::waitFor(const std::string& text, double seconds) {
    return waitUntil([&] { return screen().find(text) != std::string::npos; }, seconds);
}

bool FreeDosMachine::waitForRow(int r, const std::string& text, double seconds) {
    // row cuts trailing blanks and the match is exact, so text must hold the whole row, leading
    // blanks included, and must not end in a blank.
    return waitUntil([&] { return row(r) == text; }, seconds);
}

bool FreeDosMachine::waitUntilRowChanges(int r, const std::string& text, double seconds) {
    return waitUntil([&] { return row(r) != text; }, seconds);
}

std::string FreeDosMachine::file(const std::string& name) {
    std::string out = dir.path() + "/get.tmp";
    (void)std::remove(out.c_str());
    runWhateverItGives("mcopy -n -i " + shellQuoted(dir.path() + "/a.img") + " " + shellQuoted(onDiskette(name)) + " " +
                       shellQuoted(out) + " >/dev/null 2>&1");
    // An empty result stands for a missing file as well as an empty one; fileExists tells them
    // apart.
    return access(out.c_str(), R_OK) == 0 ? virtualpc::hostFileBytes(out) : "";
}

bool FreeDosMachine::fileExists(const std::string& name) {
    return std::system(("mdir -b -i " + shellQuoted(dir.path() + "/a.img") + " " + shellQuoted(onDiskette(name)) +
                        " >/dev/null 2>&1")
                           .c_str()) == 0;
}

// Asks first and forces later: quit, then up to 100 looks 50 ms apart, about 5 seconds, then
// SIGKILL. Setting qmp and pid to -1 makes a second call do nothing, so a test may stop the
// machine itself before the destructor does.
void FreeDosMachine::stop() {
    if (qmp >= 0) {
        command("{\"execute\":\"quit\"}");
        close(qmp);
        qmp = -1;
    }
    if (pid > 0) {
        int status;
        for (int i = 0; i < 100; i++) {
            // With WNOHANG this gives 0 while the child still runs and the pid once it has ended
            // and been collected.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGKILL);
        // SIGKILL cannot be ignored, so this wait may block; it also collects the child, which
        // would otherwise stay a zombie.
        waitpid(pid, &status, 0);
        pid = -1;
    }
}

std::string FreeDosMachine::log() const {
    return dir.read("qemu.log");
}

}   // namespace testing_support
