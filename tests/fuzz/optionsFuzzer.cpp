// Fuzzes the argument list and the option reader: the input is a CMENU
// value, a NUL, then command-line words separated by NULs. The words are
// read in a machine, as the shell reads them: one as DOS (an input of even
// length) or one with a Linux terminal's long names (odd).
#include "pc/virtual/virtualPc.h"
#include "shell/shell.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> parts;

int readWords(int, const char* const*) {
    std::vector<const char*> argv = {"MENU"};
    for (size_t i = 1; i < parts.size() && i < 40; i++) argv.push_back(parts[i].c_str());
    startup = StartupState{};
    setColourDefaults(3);
    buildArgumentList(parts[0].c_str(), (int)argv.size(), argv.data());
    if (startup.argumentCount < 1 || startup.argumentCount > MaxArguments) __builtin_trap();
    for (int i = 1; i < startup.argumentCount; i++) applyOption(startup.arguments[i]);
    deriveAttributes();
    if (std::strlen(startup.menuFileName) > fileNameLimit()) __builtin_trap();
    return 0;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string all((const char*)data, size);
    parts.clear();
    size_t start = 0;
    for (;;) {
        size_t end = all.find('\0', start);
        parts.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    virtualpc::VirtualPc pc;
    if (size % 2) pc.openHostPaths();
    pc.run(readWords, {"MENU"});
    return 0;
}
