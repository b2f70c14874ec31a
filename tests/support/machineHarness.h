// Runs programs and pieces of programs in a fresh virtual PC for the tests.
#pragma once
#include "pc/virtual/screenDump.h"
#include "pc/virtual/scriptDriver.h"
#include "pc/virtual/virtualPc.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// A scratch directory that holds the virtual PC's files; removed afterwards.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    const std::string& path() const { return dir; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    std::vector<std::string> names() const;
    // Every file and directory below, by relative path: the bytes of a
    // file, "<dir>" for a directory.
    std::map<std::string, std::string> tree() const;

private:
    std::string dir;
};

struct Run {
    bool ended = false;
    int exitCode = -1;
    std::vector<std::string> screens;   // one dump per "screen" line
    std::string finalScreen;
};

// A machine with its files in a scratch directory, set up as vpc does.
struct Machine {
    virtualpc::VirtualPc pc;
    ScratchDirectory files;
    Machine() { pc.setHostDirectory(files.path()); }
    // Runs PROGRAM (entry) with arguments under a script; args[0] is the name.
    Run run(virtualpc::VirtualPc::ProgramEntry entry, const std::vector<std::string>& args, const std::string& script,
            double afterSeconds = 1.0);
    // Runs a piece of code as if it were a program (screen services tests).
    Run runCode(const std::function<void()>& code, const std::string& script = "");
};

// Compares a dump with tests/golden/NAME; with UPDATE_GOLDEN=1 writes it.
::testing::AssertionResult matchesGolden(const std::string& dump, const std::string& name);

// One row of screen bytes (code page 437), 80 of them.
std::string row(const virtualpc::VirtualPc& pc, int r);
std::string trimRight(const std::string& s);
// Lines ended by CR LF, as DOS writes them.
std::string crlfLines(std::initializer_list<std::string> lines);
// What a shell command prints on standard output.
std::string commandOutput(const std::string& command);

}   // namespace testing_support
