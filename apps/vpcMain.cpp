// vpc: runs menu or KESTRIL in a fresh virtual PC, driven by a script, and
// prints the screens it asks for.
#include "pc/virtual/hostFile.h"
#include "pc/virtual/screenDump.h"
#include "pc/virtual/scriptDriver.h"
#include "pc/virtual/virtualPc.h"
#include "builder/builder.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <getopt.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <strings.h>

using namespace virtualpc;

namespace {

// Turns the command line into a configured VirtualPc, a parsed script and a program entry point,
// runs them together and prints screen dumps to stdout. Clock, directory, environment, adapter and
// mouse settings go into the machine as each option is read, while the script name, video mode and
// --after value wait in main's locals until the loop is over. Whatever goes wrong on the way ends
// in fail and exit code 2; the exit code of the program inside the machine is only printed, never
// returned.
const char Usage[] =
    "usage: vpc [--script FILE|-] [--mode N] [--clock 'YYYY-MM-DD HH:MM:SS'] [--dir 'C:\\PATH']\n"
    "           [--env NAME=VALUE]... [--after SECONDS] [--cga] [--no-mouse] PROGRAM [ARG]...\n"
    "       vpc --help | --version\n"
    "PROGRAM is menu or KESTRIL.\n";

int fail(const std::string& message) {
    (void)std::fprintf(stderr, "vpc: %s\n", message.c_str());
    return 2;
}

bool parseClock(const std::string& text, VirtualPc& pc) {
    int y, mo, d, h, mi, s;
    char extra;
    // The seventh conversion is there to catch trailing text: "1990-01-02 10:20:30" fills six
    // fields and passes, "1990-01-02 10:20:30x" fills seven and "1990-01-02 10:20" five, so both
    // are refused.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &extra) != 6) return false;
    // DOS file dates hold the year as seven bits counted from 1980, hence 1980 + 127 = 2107 as the
    // last one.
    if (y < 1980 || y > 2107 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
        s > 59)
        return false;
    pc.setDate(y, mo, d);
    pc.setTime(h, mi, s);
    return true;
}

}   // namespace

// One option with its value; "" when it is right, else the complaint.
std::string applyOption(int option, const char* v, VirtualPc& pc, std::string& scriptName, int& mode, long& after) {
    switch (option) {
    case 's': scriptName = v; return "";
    case 'm': {
        char* end;
        long m = std::strtol(v, &end, 0);
        // An empty value needs its own test, because strtol stops at once with *end already 0 and
        // would pass as mode 0. Base 0 accepts C notation, so 0x10 is 16 and 010 is 8.
        if (*v == 0 || *end || m < 0 || m > 0x7F) return std::string("bad --mode ") + v;
        mode = (int)m;
        return "";
    }
    case 'c': return parseClock(v, pc) ? "" : std::string("bad --clock ") + v + " (want 'YYYY-MM-DD HH:MM:SS')";
    case 'd':
        // The length comes first so that v[1] and v[2] are read only where they exist; the cast
        // keeps isalpha defined for bytes above 127.
        if (std::strlen(v) < 3 || v[1] != ':' || v[2] != '\\' || !std::isalpha((unsigned char)v[0]))
            return std::string("bad --dir ") + v + " (want 'C:\\PATH')";
        // DOS keeps 63 characters of directory after the drive's backslash.
        if (std::strlen(v) > 3 + 63)
            return std::string("bad --dir ") + v + " (longer than DOS allows: 63 characters after C:\\)";
        pc.setCurrentDirectory(v);
        return "";
    case 'e': {
        const char* eq = std::strchr(v, '=');
        // The first = splits the word, so A=B=C sets A to "B=C" and A= sets an empty value; only a
        // missing = or an empty name is refused.
        if (!eq || eq == v) return std::string("bad --env ") + v + " (want NAME=VALUE)";
        pc.setEnvironment(std::string(v, eq), eq + 1);
        return "";
    }
    case 'a': return parseSeconds(v, after) ? "" : std::string("bad --after ") + v;
    default: return "unknown option";
    }
}

// The program a word names, or null.
VirtualPc::ProgramEntry programNamed(const std::string& program) {
    if (strcasecmp(program.c_str(), "menu") == 0) return menuMain;
    if (strcasecmp(program.c_str(), "KESTRIL") == 0) return kestrilMain;
    return nullptr;
}

// The script's text: standard input for "-", else the file; false when the
// file cannot be read.
bool readScript(const std::string& scriptName, std::string& script) {
    if (scriptName == "-") {
        std::stringstream all;
        all << std::cin.rdbuf();
        script = all.str();
        return true;
    }
    // Without --script the name is empty: that counts as success and leaves the caller's script
    // empty.
    return scriptName.empty() || readHostFile(scriptName, script);
}

int main(int argc, char** argv) {
    VirtualPc pc;
    std::string scriptName;
    int mode = 3;
    long after = 100;
    // clang-format off
    static const option options[] = {
        {"script", required_argument, nullptr, 's'}, {"mode", required_argument, nullptr, 'm'},
        {"clock", required_argument, nullptr, 'c'},  {"dir", required_argument, nullptr, 'd'},
        {"env", required_argument, nullptr, 'e'},    {"after", required_argument, nullptr, 'a'},
        {"cga", no_argument, nullptr, 'g'},          {"help", no_argument, nullptr, 'h'},
        {"no-mouse", no_argument, nullptr, 'n'},     {"version", no_argument, nullptr, 'v'},
        {nullptr, 0, nullptr, 0}};
    // clang-format on
    opterr = 0;
    // "+": options end at the program's name; what follows is the program's.
    for (int option; (option = getopt_long(argc, argv, "+", options, nullptr)) != -1;) {
        if (option == 'h') {
            (void)std::fputs(Usage, stdout);
            return 0;
        }
        if (option == 'v') {
            std::printf("vpc (menushell) %s\n", MENU_VERSION);
            return 0;
        }
        if (option == '?') {
            std::string word = argv[optind - 1];
            // For a long option that lacks its value, getopt_long puts the option's letter in
            // optopt ('m' for --mode); for an unknown long option it leaves 0.
            if (optopt != 0) return fail("option " + word + " needs a value\n" + Usage);
            return fail("unknown option " + word + "\n" + Usage);
        }
        if (option == 'g') pc.setAdapterEga(false);
        if (option == 'n') pc.setMouseDriver(false);
        // These two carry no value and applyOption has no case for them, so they must not reach
        // it.
        if (option == 'g' || option == 'n') continue;
        std::string complaint = applyOption(option, optarg, pc, scriptName, mode, after);
        if (!complaint.empty()) return fail(complaint);
    }
    if (optind >= argc) return fail(std::string("no program named\n") + Usage);
    VirtualPc::ProgramEntry entry = programNamed(argv[optind]);
    if (!entry) return fail("unknown program " + std::string(argv[optind]) + " (menu or KESTRIL)");
    // The program's name as typed becomes args[0], as in an ordinary argv.
    std::vector<std::string> args(argv + optind, argv + argc);

    std::string script;
    if (!readScript(scriptName, script)) return fail("cannot read script " + scriptName);
    std::vector<ScriptStep> steps;
    std::string error;
    if (!parseScript(script, steps, error)) return fail(error);

    // Powered on only after the options and the script have been accepted, so a mistake in either
    // prints no screen.
    pc.powerOn(mode);
    ScriptDriver driver(steps, after);
    // What is written is checked once, at the end, by the stream's error flag.
    driver.onScreen = [](const VirtualPc& m) { (void)std::fputs(screenDump(m).c_str(), stdout); };
    // The machine is given a pointer to this local, which has to outlive the run.
    pc.setDriver(&driver);
    VirtualPc::RunResult result = pc.run(entry, args);
    (void)std::fputs(screenDump(pc).c_str(), stdout);
    if (result.ended)
        std::printf("exit %d\n", result.exitCode);
    else
        std::printf("running\n");
    // The error flag stays set after an earlier failed write, and fflush brings out a failure of
    // the bytes still buffered, such as on a full disk; both are needed.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail("the screens could not be written whole");
    return 0;
}
