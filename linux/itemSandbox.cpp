/*
 * Confines an item in two stages: planSandbox decides which paths it may execute and write, and
 * confineItem has the kernel enforce that. The plan asks about files only through ProgramFacts, so
 * it can be made from other facts than this machine's. landlockAbi gives the number that
 * confineItem and describedPlan take, and both cap it at what this code knows. Confinement cannot
 * be taken back and passes to whatever is started afterwards, so confineItem must run in the
 * item's process and not in the menu's.
 */
#include "linux/itemSandbox.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace restricted {
namespace {

// The file system rights of Landlock's ABIs, by the kernel's numbers.
enum : unsigned long long {
    Execute = 1ULL << 0,
    WriteFile = 1ULL << 1,
    // Bits 2 and 3, Landlock's rights to read files and directories, are left out: a right the
    // ruleset does not handle stays unrestricted.
    RemoveDir = 1ULL << 4,
    RemoveFile = 1ULL << 5,
    MakeChar = 1ULL << 6,
    MakeDir = 1ULL << 7,
    MakeReg = 1ULL << 8,
    MakeSock = 1ULL << 9,
    MakeFifo = 1ULL << 10,
    MakeBlock = 1ULL << 11,
    MakeSym = 1ULL << 12,
    Refer = 1ULL << 13,      // ABI 2
    Truncate = 1ULL << 14,   // ABI 3
};

// Writing in every sense Landlock knows at ABI: creating, removing,
// renaming, linking, truncating and writing files, making directories.
unsigned long long writeRights(int abi) {
    unsigned long long rights =
        WriteFile | RemoveDir | RemoveFile | MakeChar | MakeDir | MakeReg | MakeSock | MakeFifo | MakeBlock | MakeSym;
    if (abi >= 2) rights |= Refer;
    if (abi >= 3) rights |= Truncate;
    return rights;
}

// The rights a rule may give a file rather than a directory.
unsigned long long fileRights(int abi) {
    return Execute | WriteFile | (abi >= 3 ? (unsigned long long)Truncate : 0ULL);
}

// Empty parts are kept: "/a::/b" gives "/a", "" and "/b", and an empty list gives one empty part.
std::vector<std::string> pathsOf(const std::string& list) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t end = list.find(':', start);
        out.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

// The lists stay short, so a linear search is enough, and the order of first mention is kept for
// the record.
void addOnce(std::vector<std::string>& list, const std::string& path) {
    for (auto& p : list)
        if (p == path) return;
    list.push_back(path);
}

// An ELF file's PT_INTERP, read from its program headers.
std::string elfInterpreter(int fd) {
    Elf64_Ehdr header;
    if (pread(fd, &header, sizeof header, 0) != (ssize_t)sizeof header) return "";
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return "";
    // The header's count comes from the file, so at most 64 entries are read.
    for (unsigned i = 0; i < header.e_phnum && i < 64; i++) {
        Elf64_Phdr program;
        off_t at = (off_t)(header.e_phoff + (Elf64_Off)i * header.e_phentsize);
        if (pread(fd, &program, sizeof program, at) != (ssize_t)sizeof program) return "";
        // The size is checked before the string is made, so a damaged file cannot ask for a huge
        // buffer.
        if (program.p_type != PT_INTERP || program.p_filesz == 0 || program.p_filesz > 4096) continue;
        std::string path(program.p_filesz, '\0');
        if (pread(fd, &path[0], path.size(), (off_t)program.p_offset) != (ssize_t)path.size()) return "";
        // The stored size counts the terminating zero, which must not stay in the string:
        // "/lib64/ld-linux-x86-64.so.2" has 27 characters and is stored as 28 bytes.
        return std::string(path.c_str());
    }
    return "";
}

// A script's #! interpreter: the first word after it.
std::string scriptInterpreter(int fd) {
    char line[256] = {};
    ssize_t n = pread(fd, line, sizeof line - 1, 0);
    if (n < 3 || line[0] != '#' || line[1] != '!') return "";
    std::string rest(line + 2, (size_t)n - 2);
    size_t start = rest.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    size_t end = rest.find_first_of(" \t\n", start);
    // "#!/usr/bin/env python3" gives "/usr/bin/env"; the python3 that env then starts is not in
    // the plan unless allow-exec covers it.
    return rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

long createRuleset(const landlock_ruleset_attr* attributes, size_t size, unsigned flags) {
    return syscall(SYS_landlock_create_ruleset, attributes, size, flags);
}

}   // namespace

bool planSandbox(const Settings& settings, const std::string& firstWord, const std::string& terminal,
                 const ProgramFacts& facts, SandboxPlan* plan, std::string* why) {
    // Filled here and copied out only on success, so a refusal leaves the caller's plan as it was.
    SandboxPlan p;
    if (firstWord.find('/') != std::string::npos) {
        // A word with a slash is not looked up on the path, and a relative one such as "bin/x" is
        // refused, as it would depend on the current directory.
        if (firstWord[0] == '/' && facts.isExecutable(firstWord)) p.program = firstWord;
    } else {
        for (const std::string& directory : pathsOf(settings.path))
            if (facts.isExecutable(directory + "/" + firstWord)) {
                p.program = directory + "/" + firstWord;
                break;
            }
    }
    if (p.program.empty()) {
        *why = firstWord + " is not a program on the path " + settings.path;
        return false;
    }
    // What the kernel starts first, and what that one needs in turn (a
    // script's interpreter needs its loader).
    std::vector<std::string> starters = {p.program};
    if (settings.shell) starters.push_back("/bin/sh");
    // The list grows while it is walked, hence the index. A script brings in /bin/sh, and that
    // brings in its loader, which names nothing further. addOnce ends a cycle of scripts that name
    // each other, and the limit of 8 ends a long chain.
    for (size_t i = 0; i < starters.size() && i < 8; i++) {
        addOnce(p.executable, starters[i]);
        std::string next = facts.interpreterOf(starters[i]);
        if (!next.empty()) addOnce(starters, next);
    }
    for (auto& path : settings.allowExec) addOnce(p.executable, path);
    if (!terminal.empty()) addOnce(p.writable, terminal);
    addOnce(p.writable, "/dev/tty");
    addOnce(p.writable, "/dev/null");
    for (auto& path : settings.allowWrite) addOnce(p.writable, path);
    *plan = p;
    return true;
}

ProgramFacts machineFacts() {
    ProgramFacts facts;
    facts.isExecutable = [](const std::string& path) {
        struct stat st;
        // A directory passes the X_OK test too, so only regular files count.
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    facts.interpreterOf = [](const std::string& path) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::string();
        std::string found = elfInterpreter(fd);
        if (found.empty()) found = scriptInterpreter(fd);
        close(fd);
        return found;
    };
    return facts;
}

int landlockAbi(std::string* why) {
    // With this flag the call returns the ABI number instead of a descriptor, so there is nothing
    // to close.
    long abi = createRuleset(nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi >= 1) return (int)abi;
    if (errno == ENOSYS)
        *why = "the kernel has no Landlock (before Linux 5.13)";
    else if (errno == EOPNOTSUPP)
        *why = "Landlock is not enabled in this kernel (lsm= at boot)";
    else
        *why = std::string("Landlock cannot be asked: ") + std::strerror(errno);
    return 0;
}

bool confineItem(const SandboxPlan& plan, int abi, std::string* why) {
    // The lower of the two numbers counts: a kernel at 5 is used as 3, while one at 1 is not asked
    // for Refer or Truncate, which it would reject.
    if (abi > KnownLandlockAbi) abi = KnownLandlockAbi;
    // Landlock requires this of a process without privileges, so it comes before
    // landlock_restrict_self. It also keeps set-user-ID programs from gaining rights.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return *why = std::string("no_new_privs: ") + std::strerror(errno), false;
    landlock_ruleset_attr attributes{};
    // Each right named here is denied everywhere unless a rule below grants it. A path skipped
    // because it cannot be opened therefore stays closed.
    attributes.handled_access_fs = Execute | writeRights(abi);
    int ruleset = (int)createRuleset(&attributes, sizeof attributes, 0);
    if (ruleset < 0) return *why = std::string("the Landlock ruleset: ") + std::strerror(errno), false;
    auto allow = [&](const std::string& path, unsigned long long rights) {
        int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0) return true;   // what is not there needs no rule
        struct stat st;
        // The kernel rejects a rule that gives a file rights meant for directories. For /dev/null
        // at ABI 3, the write rights shrink to WriteFile and Truncate.
        if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) rights &= fileRights(abi);
        landlock_path_beneath_attr rule{};
        rule.allowed_access = rights;
        rule.parent_fd = fd;
        long added = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
        // Kept before close(), which may change errno.
        int error = errno;
        close(fd);
        if (added != 0) *why = "a Landlock rule for " + path + ": " + std::strerror(error);
        return added == 0;
    };
    bool made = true;
    // After the first failure no further rule is tried, so *why keeps the reason for that one, and
    // the ruleset is never applied in part.
    for (auto& path : plan.executable) made = made && allow(path, Execute);
    for (auto& path : plan.writable) made = made && allow(path, writeRights(abi));
    if (made && syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) {
        *why = std::string("Landlock: ") + std::strerror(errno);
        made = false;
    }
    // The process stays confined without the descriptor.
    close(ruleset);
    return made;
}

std::string describedPlan(const SandboxPlan& plan, int abi) {
    // A kernel at ABI 5 is recorded as "Landlock ABI 3 (the kernel's 5)".
    std::string out = "Landlock ABI " + std::to_string(abi > KnownLandlockAbi ? KnownLandlockAbi : abi);
    if (abi > KnownLandlockAbi) out += " (the kernel's " + std::to_string(abi) + ")";
    out += "; execute";
    for (auto& p : plan.executable) out += " " + p;
    out += "; write";
    for (auto& p : plan.writable) out += " " + p;
    return out;
}

}   // namespace restricted
