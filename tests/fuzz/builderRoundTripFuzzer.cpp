// A whole KESTRIL session, then the shell reading what it wrote. The input's
// first byte picks the menu file name, the second a file operation to fail
// (0: none); the rest are the keys typed. Either the shell reads back exactly
// the titles, items and passwords typed, or the menu file and its backup are
// byte for byte as before.
#include "builder/builder.h"
#include "shell/shell.h"
#include "pc/virtual/hostFile.h"
#include "tests/fuzz/fuzzMachine.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

struct Place {
    const char* argument;
    const char* menu;
    const char* backup;
};
const Place Places[] = {
    {"MENU.DAT", "MENU.DAT", "MENU.OLD"},
    {"WORK.MNU", "WORK.MNU", "WORK.OLD"},
    {"SUB.DIR\\MENU.DAT", "SUB.DIR/MENU.DAT", "SUB.DIR/MENU.OLD"},
    {"KESTRIL.$00", "KESTRIL.$00", "KESTRIL.OLD"},
    {"MENU.OLD", "MENU.OLD", "MENU.OLD"},
};
const char OldMenu[] = "OLD,,,\r\nKEEP,Me,,ME.EXE\r\n";
const char OlderMenu[] = "OLDER,,,\r\n";

std::string readAll(const std::string& path) {
    return virtualpc::hostFileBytes(path);
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool sameText(const char* shell, const char* typed) {
    return std::strcmp(shell, typed) == 0;
}

// The shell's slot against a record of the builder.
bool sameEntry(const MenuEntry& e, const BuilderRecord& r) {
    return sameText(e.name, r.name) && sameText(e.description, r.description) && sameText(e.directory, r.directory) &&
           sameText(e.command, r.command) && sameText(e.password, dialogue.passwordsWanted ? r.password : "");
}

// Runs as the shell's program: loads the menu file and compares what the
// shell holds with what was typed, while the storage is still its own.
const char* loadName;
bool readBack;
int loadAndCompare(int, const char* const*) {
    menuTable = MenuTable{};
    menuTable.firstLoad = true;
    loadMenuFile(loadName);
    readBack = false;
    i16 items = (i16)(dialogue.submenuBase ? dialogue.submenuBase - 2 : dialogue.recordCount - 1);
    bool typedHeader = false;
    for (int r = 1; r < dialogue.recordCount; r++) typedHeader |= sameText(recordStore.slots[r].description, "SUBMENU");
    const char* title = recordStore.slots[0].name[0] ? recordStore.slots[0].name : " ";
    if (!sameText(menuTable.slots[0].name, title)) return 1;
    if (!sameText(menuTable.slots[0].password, dialogue.passwordsWanted ? recordStore.slots[0].password : "")) return 1;
    if (!typedHeader) {
        if (menuTable.mainCount != items + (dialogue.omitSubmenu ? 1 : 2)) return 1;   // EXIT and the lead item
        for (i16 k = 1; k <= items; k++)
            if (!sameEntry(menuTable.slots[k], recordStore.slots[k])) return 1;
        if (dialogue.submenuBase && !dialogue.omitSubmenu) {
            i16 subItems = (i16)(dialogue.recordCount - dialogue.submenuBase - 1);
            if (menuTable.subCount != subItems + 1) return 1;
            for (i16 k = 1; k <= subItems; k++)
                if (!sameEntry(menuTable.slots[menuTable.mainCount + 1 + k],
                               recordStore.slots[dialogue.submenuBase + k]))
                    return 1;
        }
    }
    releaseMenu();
    readBack = true;
    return 0;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const Place& place = Places[data[0] % (sizeof Places / sizeof Places[0])];
    const std::string dir = fuzzing::scratchDirectory() + "/roundTrip";
    std::filesystem::remove_all(dir);
    writeAll(dir + "/" + place.menu, OldMenu);
    if (std::strcmp(place.menu, place.backup) != 0) writeAll(dir + "/" + place.backup, OlderMenu);

    virtualpc::VirtualPc pc;
    pc.setHostDirectory(dir);
    pc.faults.failFileOperationNumber = data[1] % 48;
    fuzzing::KeyFeeder feeder(data + 2, size - 2);
    pc.setDriver(&feeder);
    pc.run(kestrilMain, {"KESTRIL", place.argument});

    const std::string menu = readAll(dir + "/" + place.menu);
    if (menu == OldMenu) {
        // Not saved: the backup is untouched too, and nothing of the builder's stays.
        if (std::strcmp(place.menu, place.backup) != 0 && readAll(dir + "/" + place.backup) != OlderMenu)
            __builtin_trap();
        for (auto& e : std::filesystem::recursive_directory_iterator(dir))
            if (e.path().filename().string().rfind("KESTRIL.$", 0) == 0 && e.path().filename() != "KESTRIL.$00" &&
                pc.injectedFault != virtualpc::FileOperation::Delete)
                __builtin_trap();
        return 0;
    }
    // Saved: the previous menu is the backup, and the shell reads the typed menu.
    if (readAll(dir + "/" + place.backup) != OldMenu) __builtin_trap();
    virtualpc::VirtualPc shell;
    shell.setHostDirectory(dir);
    loadName = place.argument;
    shell.run(loadAndCompare, {"MENU"});
    if (!readBack) __builtin_trap();
    return 0;
}
