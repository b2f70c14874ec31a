// DOSSERV FILE: calls screen/'s DOS services (files, names, the environment,
// the current directory, BREAK) one after another and writes a line for
// each, with what the service answered, to FILE. It runs as DOSSERV.COM on
// DOS and in the virtual PC, and the two files must be the same line for
// line: a service's DOS code and the virtual PC's answer alike.
#include "screen/dosServices.h"
#include "screen/fileNames.h"
#include "screen/keyboard.h"

namespace {

char text[2048];
u16 length;

void put(const char* s) {
    while (*s && length < sizeof text - 2) text[length++] = *s++;
}

void putNumber(i32 n) {
    char digits[12];
    int count = 0;
    u32 magnitude = n < 0 ? (u32)-n : (u32)n;
    do {
        digits[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0) put("-");
    char one[2] = {0, 0};
    while (count > 0) {
        one[0] = digits[--count];
        put(one);
    }
}

// One line: what was called, and its answer.
void line(const char* what, i32 answer) {
    put(what);
    put(" ");
    putNumber(answer);
    put("\r\n");
}

void lineText(const char* what, const char* answer) {
    put(what);
    put(" [");
    put(answer ? answer : "(none)");
    put("]\r\n");
}

void probeFiles() {
    static const char hello[] = "hello, dos\r\n";
    char buffer[64];
    i16 handle = createFile("P1.TXT");
    line("create P1.TXT", handle < 0 ? handle : 0);
    line("write 12", writeFile(handle, hello, 12));
    line("seek +0", seekFile(handle, 0));
    line("seek -5", seekFile(handle, -5));
    line("close", closeFile(handle));
    line("size P1.TXT", sizeOfFile("P1.TXT"));
    handle = openFile("P1.TXT");
    line("open P1.TXT", handle < 0 ? handle : 0);
    i16 got = readFile(handle, buffer, sizeof buffer - 1);
    line("read 63", got);
    buffer[got > 0 ? got - 2 : 0] = 0;   // without its CR LF
    lineText("read text", buffer);
    line("read at the end", readFile(handle, buffer, sizeof buffer));
    line("close", closeFile(handle));
    line("close again", closeFile(handle));
    line("read a closed handle", readFile(handle, buffer, 1));
    line("open NOFILE.TXT", openFile("NOFILE.TXT"));
    line("open NODIR\\X.TXT", openFile("NODIR\\X.TXT"));
    line("create NODIR\\X.TXT", createFile("NODIR\\X.TXT"));
    line("size NOFILE.TXT", sizeOfFile("NOFILE.TXT"));
    u8 attributes = 0xFF;
    line("attributes P1.TXT", fileAttributes("P1.TXT", &attributes));
    // The bits the programs act on; the archive bit (20h) DOS sets on a new
    // file the virtual PC does not keep.
    line("attributes P1.TXT are",
         attributes & (DosAttributeReadOnly | DosAttributeHidden | DosAttributeSystem | DosAttributeDirectory));
    line("attributes NOFILE.TXT", fileAttributes("NOFILE.TXT", &attributes));
    line("rename P1.TXT P2.TXT", renameFile("P1.TXT", "P2.TXT"));
    line("size P2.TXT", sizeOfFile("P2.TXT"));
    line("rename NOFILE.TXT P3.TXT", renameFile("NOFILE.TXT", "P3.TXT"));
    line("delete P2.TXT", deleteFile("P2.TXT"));
    line("delete P2.TXT again", deleteFile("P2.TXT"));
}

void probeNames() {
    char resolved[DosTrueNameRoom];
    resolveFileName("p1.txt", resolved);
    lineText("resolve p1.txt", resolved);
    resolveFileName("sub\\..\\LONGFILENAME.TEXT", resolved);
    lineText("resolve sub\\..\\LONGFILENAME.TEXT", resolved);
    line("same A.TXT c:\\a.txt", sameFile("A.TXT", "c:\\a.txt"));
    line("same A.TXT B.TXT", sameFile("A.TXT", "B.TXT"));
    line("device CON", isDeviceName("CON"));
    line("device NUL.TXT", isDeviceName("NUL.TXT"));
    line("device CONSOLE", isDeviceName("CONSOLE"));
}

void probeMachine() {
    lineText("environment PROBEVAR", getEnvironment("PROBEVAR"));
    lineText("environment NOVAR", getEnvironment("NOVAR"));
    line("current drive", getCurrentDrive());
    char directory[68];
    directory[0] = 0;
    line("current directory", getCurrentDirectory(0, directory));
    lineText("current directory is", directory);
    // BREAK as the machine starts differs (DOSBox's is off); set, it reads back.
    bool was = breakChecking();
    setBreakChecking(true);
    line("break on", breakChecking());
    setBreakChecking(false);
    line("break off", breakChecking());
    setBreakChecking(was);
    line("break as it was", breakChecking() == was);
    DosDate date;
    getDate(&date);
    line("date plausible", date.year >= 1980 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
                               date.day <= 31 && date.weekday <= 6);
    DosTime time;
    getTime(&time);
    line("time plausible", time.hour < 24 && time.minute < 60 && time.second < 60 && time.hundredths < 100);
}

}   // namespace

int dosServicesProbeMain(int argc, const char* const* argv) {
    if (argc < 2) return 1;
    length = 0;
    probeFiles();
    probeNames();
    probeMachine();
    i16 out = createFile(argv[1]);
    if (out < 0) return 2;
    writeFile(out, text, length);
    closeFile(out);
    return 0;
}
