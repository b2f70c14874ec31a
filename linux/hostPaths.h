// Host paths as the Linux programs take them: the words of a command line
// that name files, the directory of a path, and where the installed sample
// menus are.
#pragma once
#include <string>

namespace linuxhost {

// The directory part of a host path: "." for a bare name, "/" at the root.
std::string directoryOf(const std::string& path);

// Where the Linux sample menu is: beside the program as installed
// (PREFIX/bin/menu and PREFIX/share/menushell/linux, wherever PREFIX is;
// the path from bin is the configured one, MENU_SAMPLE_FROM_BIN);
// for a program in a build tree, the source tree's, which the build names
// in BuildTreeMarker beside the program. No path is built in, so that an
// installed program never looks into a build tree, and two builds in
// different directories make the same program.
std::string dataDirectory();
constexpr const char BuildTreeMarker[] = "menushell-build-tree";

// On Linux a word that names a host path is never an option, though it may
// start with a slash: it gets a drive letter, which the terminal machine
// takes off again. A path is a word that names an existing file or
// directory, or has a slash after its first character.
std::string asProgramWord(const std::string& word);

// A program word as the host path it names: the drive asProgramWord gave it
// taken off again.
std::string hostPathOf(const std::string& word);

// The programs' help words, and -h, which Linux users type too; any case.
bool isHelpWord(const std::string& word);

// A word a Linux user means as a long option: two dashes and a letter or
// more ("--" alone is not one).
bool isLongOption(const std::string& word);

// A long option the program does not know, refused as Linux programs refuse
// one: the word and the usage line (USAGE's first) on standard error; the
// exit code, 2.
int refuseUnknownOption(const char* program, const std::string& word, const char* usage);

// The version a program prints for --version: its name and the release's.
void printVersion(const char* program);

// A name as it may be printed: no control byte reaches the terminal.
std::string printable(const std::string& text);

}   // namespace linuxhost
