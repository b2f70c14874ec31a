// The confinement of a restricted session's items, set up in the item's
// process before it starts: no_new_privs and a Landlock ruleset that lets
// it execute only the programs the system file allows and write only where
// it says; reading stays as the account may.
#pragma once
#include "linux/restrictedSettings.h"

#include <functional>
#include <string>
#include <vector>

namespace restricted {

// The highest Landlock ABI this code knows: 3 (ABI 2 adds linking and
// renaming across directories, ABI 3 truncating).
inline constexpr int KnownLandlockAbi = 3;

// What the rules are made from: whether a path is a file this account may
// execute, and the program the kernel starts for it first (an ELF file's
// dynamic loader, a script's #! interpreter; empty for none).
struct ProgramFacts {
    std::function<bool(const std::string&)> isExecutable;
    std::function<std::string(const std::string&)> interpreterOf;
};

// The rules of one item: the paths it may execute (files, or directories
// and everything beneath) and write (likewise).
struct SandboxPlan {
    std::string program;   // the command's first word on the mode's path
    std::vector<std::string> executable, writable;
};

// The plan for an item whose first word is FIRST_WORD (a path with a /, or
// found on the settings' path), with TERMINAL its terminal device: that
// program and what starts it, the allow-exec paths, /bin/sh where the
// shell is allowed; the terminal, /dev/tty, /dev/null and the allow-write
// paths. False with *why where the first word is no program found.
bool planSandbox(const Settings& settings, const std::string& firstWord, const std::string& terminal,
                 const ProgramFacts& facts, SandboxPlan* plan, std::string* why);

// The facts as this machine's files give them.
ProgramFacts machineFacts();

// The Landlock ABI the kernel offers; 0 with *why where it has none.
int landlockAbi(std::string* why);

// In the item's process: no_new_privs, then PLAN as a ruleset of ABI (the
// highest both this code and the kernel know); false with *why.
bool confineItem(const SandboxPlan& plan, int abi, std::string* why);

// The plan as a line of the record.
std::string describedPlan(const SandboxPlan& plan, int abi);

}   // namespace restricted
