/*
 * Translates between host paths and the words the programs take, finds the sample menus, and words
 * the programs' replies about options and version. asProgramWord and hostPathOf are a pair: the
 * drive one adds, the other removes. No state is kept between calls.
 */
#include "linux/hostPaths.h"
#include "screen/text.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace linuxhost {

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string dataDirectory() {
    char exe[PATH_MAX], resolved[PATH_MAX];
    // readlink writes no terminating zero: one byte is held back for the one set below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return MENU_SAMPLE_FROM_BIN;
    exe[n] = 0;
    std::string bin = directoryOf(exe), beside = bin + "/" MENU_SAMPLE_FROM_BIN;
    struct stat st;
    if (stat((beside + "/MENU.DAT").c_str(), &st) == 0 && realpath(beside.c_str(), resolved)) return resolved;
    // A program of a build tree: the build wrote the source tree's sample
    // directory into a file beside it, which no install puts in place.
    if (FILE* marker = std::fopen((bin + "/" + BuildTreeMarker).c_str(), "re")) {
        char line[PATH_MAX + 2];
        bool read = std::fgets(line, sizeof line, marker) != nullptr;
        (void)std::fclose(marker);
        if (read) {
            line[std::strcspn(line, "\n")] = 0;
            return line;
        }
    }
    return beside;
}

std::string asProgramWord(const std::string& word) {
    struct stat st;
    // With no such file, "/x" stays as it is, but "/x/y" becomes "C:/x/y" for its second slash.
    bool path =
        !word.empty() && word[0] == '/' && (stat(word.c_str(), &st) == 0 || word.find('/', 1) != std::string::npos);
    return path ? "C:" + word : word;
}

std::string hostPathOf(const std::string& word) {
    return word.compare(0, 2, "C:") == 0 ? word.substr(2) : word;
}

bool isHelpWord(const std::string& word) {
    // The leading :: is needed: without it the name would find this function again, which would
    // call itself without end.
    return ::isHelpWord(word.c_str()) || textEqualIgnoringCase(word.c_str(), "-h");
}

bool isLongOption(const std::string& word) {
    return word.size() > 2 && word.compare(0, 2, "--") == 0;
}

int refuseUnknownOption(const char* program, const std::string& word, const char* usage) {
    const char* lineEnd = std::strchr(usage, '\n');
    int usageLine = lineEnd ? (int)(lineEnd - usage) : (int)std::strlen(usage);
    (void)std::fprintf(stderr, "%s: unknown option %s\n%.*s\n", program, printable(word).c_str(), usageLine, usage);
    return 2;
}

void printVersion(const char* program) {
    std::printf("%s (menushell) %s\n", program, MENU_VERSION);
}

std::string printable(const std::string& text) {
    std::string out = text;
    // Bytes from 128 up are kept, so UTF-8 names stay readable.
    for (char& c : out)
        if ((unsigned char)c < 32 || c == 127) c = '?';
    return out;
}

}   // namespace linuxhost
