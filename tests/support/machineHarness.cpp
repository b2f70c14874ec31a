/*
 * Gives tests a throwaway directory, runs a program in a virtual PC whose files live there, and
 * collects the screens and exit code it leaves. Machine::run turns a text script into steps, lends
 * the machine a driver for them and copies the outcome into a Run; runCode takes the same path
 * with a callable in place of a program. The remaining functions turn screens, text and shell
 * output into strings for tests to compare, directly or with a stored golden file.
 */
#include <gtest/gtest.h>

#include "tests/support/machineHarness.h"
#include "pc/virtual/hostFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

// The pattern is a local array and not a literal because mkdtemp writes the chosen name over the
// six X's; dir takes its own copy.
ScratchDirectory::ScratchDirectory() {
    char pattern[] = "/tmp/menutest.XXXXXX";
    dir = mkdtemp(pattern);
}

ScratchDirectory::~ScratchDirectory() {
    // A test may have taken rights away from the directory, and removal needs them, so the owner's
    // are added back first. Errors land in a code because an exception must not leave a
    // destructor.
    std::error_code ignored;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir, ignored);
}

void ScratchDirectory::write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path path = std::filesystem::path(dir) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::map<std::string, std::string> ScratchDirectory::tree() const {
    std::map<std::string, std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        std::string name = std::filesystem::relative(e.path(), dir).string();
        out[name] = e.is_directory() ? "<dir>" : read(name);
    }
    return out;
}

std::string ScratchDirectory::read(const std::string& name) const {
    return virtualpc::hostFileBytes(dir + "/" + name);
}

bool ScratchDirectory::exists(const std::string& name) const {
    struct stat st;
    return stat((dir + "/" + name).c_str(), &st) == 0;
}

std::vector<std::string> ScratchDirectory::names() const {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

Run Machine::run(virtualpc::VirtualPc::ProgramEntry entry, const std::vector<std::string>& args,
                 const std::string& script, double afterSeconds) {
    std::vector<virtualpc::ScriptStep> steps;
    std::string error;
    if (!virtualpc::parseScript(script, steps, error)) {
        ADD_FAILURE() << error;
        return Run{};
    }
    Run result;
    // The driver gets hundredths of a second: 1.0 becomes 100. Rounding matters because 0.29 * 100
    // comes out just under 29 and a plain cast would give 28.
    virtualpc::ScriptDriver driver(steps, std::lround(afterSeconds * 100));
    driver.onScreen = [&](const virtualpc::VirtualPc& m) { result.screens.push_back(virtualpc::screenDump(m)); };
    pc.setDriver(&driver);
    virtualpc::VirtualPc::RunResult r = pc.run(entry, args);
    // The driver is local to this call while pc lives on, so the machine must not keep its
    // address.
    pc.setDriver(nullptr);
    result.ended = r.ended;
    result.exitCode = r.exitCode;
    result.finalScreen = virtualpc::screenDump(pc);
    return result;
}

namespace {
// The entry function receives only program arguments, so the callable reaches it through this
// pointer. It is shared by all machines: one runCode at a time.
const std::function<void()>* codeToRun;
int runCodeEntry(int, const char* const*) {
    (*codeToRun)();
    return 0;
}
}   // namespace

Run Machine::runCode(const std::function<void()>& code, const std::string& script) {
    codeToRun = &code;
    return run(runCodeEntry, {"TEST"}, script, 1);
}

::testing::AssertionResult matchesGolden(const std::string& dump, const std::string& name) {
    std::string path = std::string(MENU_SOURCE_DIR) + "/tests/golden/" + name;
    // Being set is what counts, not the value: UPDATE_GOLDEN=0 rewrites the file too.
    if (std::getenv("UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << dump;
        return ::testing::AssertionSuccess();
    }
    std::string expected;
    if (!virtualpc::readHostFile(path, expected))
        return ::testing::AssertionFailure() << "no golden file " << path << " (run with UPDATE_GOLDEN=1)";
    if (expected == dump) return ::testing::AssertionSuccess();
    // Name the first differing line.
    std::istringstream a(expected), b(dump);
    std::string la, lb;
    int line = 0;
    while (true) {
        // Both reads happen on every pass, even when the first fails, so that the two texts stay
        // in step.
        bool ga = (bool)std::getline(a, la), gb = (bool)std::getline(b, lb);
        line++;
        if (!ga && !gb) break;
        // The flags are compared as well as the text, so an extra blank line at the end of one
        // side still counts.
        if (la != lb || ga != gb)
            return ::testing::AssertionFailure()
                   << name << " differs at line " << line << "\nexpected: " << la << "\n  actual: " << lb;
    }
    // Reached when the lines agree but the bytes do not, as with "a" against "a" and a final
    // newline.
    return ::testing::AssertionFailure() << name << " differs";
}

std::string row(const virtualpc::VirtualPc& pc, int r) {
    std::string out;
    for (int c = 0; c < virtualpc::ScreenColumns; c++) out += (char)pc.cellChar(r, c);
    return out;
}

std::string crlfLines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

std::string trimRight(const std::string& s) {
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? "" : s.substr(0, end + 1);
}

}   // namespace testing_support
