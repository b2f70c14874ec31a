// Saving the new menu so that nothing is ever lost: the checks before the
// first question, scratch files that belong to this run only, and the steps
// that put the new menu in place and the previous one under its backup name.
#include "builder/builder.h"
#include "screen/dosServices.h"
#include "screen/fileNames.h"
#include "screen/text.h"
#include "screen/video.h"

namespace {

// Scratch files are KESTRIL.$00 to KESTRIL.$99 beside the menu file; the
// first names that no file has are taken.
const char ScratchStem[] = "KESTRIL.$";
enum { ScratchNames = 100, NameRoom = MenuFileNameRoom + 16 };

void besideMenuFile(const char* name, char* out) {
    textCopyLimited(out, dialogue.menuFileName, fileNameStart(dialogue.menuFileName));
    textAppend(out, name);
}

bool isFree(const char* name) {
    u8 attributes;
    return fileAttributes(name, &attributes) == DosErrorFileNotFound;
}

// A scratch name beside the menu file that no file has and that is neither
// the menu file, its backup nor the other name given; false when all are taken.
bool pickScratchName(char* out, const char* other) {
    for (i16 n = 0; n < ScratchNames; n++) {
        char name[16];
        textCopy(name, ScratchStem);
        u16 length = textLength(name);
        name[length] = (char)('0' + n / 10);
        name[length + 1] = (char)('0' + n % 10);
        name[length + 2] = 0;
        besideMenuFile(name, out);
        if (sameFile(out, dialogue.menuFileName) || sameFile(out, dialogue.backupName)) continue;
        if (other && sameFile(out, other)) continue;
        if (isFree(out)) return true;
    }
    return false;
}

// One line that ends the builder before its first question.
bool refuse(const char* name, const char* why, const char* other = "") {
    putPromptText("Cannot Save ", 7, 0);
    putPromptText(name, 7, 0);
    putPromptText(": ", 7, 0);
    putPromptText(why, 7, 0);
    putPromptText(other, 7, 0);
    putPromptText("\r\n", 7, 0);
    return false;
}

// Writes the whole new menu into a scratch file of its own; false on any
// failure, with the DOS error in *error. A disk that is full may still
// report every write as done (DOSBox's does): the file's size, read back
// after it is closed, must be what was written.
bool writeNewMenu(const char* scratch, u16* error) {
    i16 handle = createFile(scratch);
    if (handle < 0) {
        *error = (u16)-handle;
        return false;
    }
    putTextAt("Writing New Menu\n", 15, 32, builderColours.emphasis, builderColours.background);
    MenuFileWriter stream;
    startWriter(&stream, handle);
    writeMenuFile(&stream);
    bool ok = flushWriter(&stream);
    *error = stream.error;
    i16 closed = closeFile(handle);
    if (closed != 0 && ok) {
        ok = false;
        *error = (u16)-closed;
    }
    if (!ok) return false;
    i32 size = sizeOfFile(scratch);
    if (size < 0) {
        *error = (u16)-size;
        return false;
    }
    if (size != (i32)stream.total) {
        *error = DosErrorDiskFull;
        return false;
    }
    return true;
}

// Removes a scratch file of this run; one that DOS keeps is named on the
// closing screen.
void removeScratch(SaveReport* report, const char* name) {
    u16 error = deleteFile(name);
    if (error != 0 && error != DosErrorFileNotFound) textCopy(report->leftBehind, name);
}

// Puts a file this run renamed back under its name; where DOS will not, the
// closing screen says where it is.
void putBack(SaveReport* report, const char* from, const char* to) {
    if (renameFile(from, to) == 0) return;
    textCopy(report->strandedAs, from);
    textCopy(report->strandedName, to);
}

}   // namespace

// The menu file's name with its extension replaced by EXTENSION (four
// characters with the dot); false when it would not fit.
static bool nameWithExtension(const char* menuFileName, const char* extension, char* out) {
    char copy[MenuFileNameRoom + 1];
    textCopyLimited(copy, menuFileName, menuFileNameLimit());
    u16 start = fileNameStart(copy);
    i16 dot = findChar(copy + start, '.');
    if (dot > 0) copy[start + dot] = 0;
    if (textLength(copy) + 4 > menuFileNameLimit()) return false;
    textCopy(out, copy);
    textAppend(out, extension);
    return true;
}

bool makeBackupName(const char* menuFileName, char* backupName) {
    return nameWithExtension(menuFileName, ".OLD", backupName);
}

bool menuFileCanBeSaved() {
    const char* menu = dialogue.menuFileName;
    const char* backup = dialogue.backupName;
    // Names are compared as DOS resolves them: MENU.OLDER is MENU.OLD.
    if (isDeviceName(menu)) return refuse(menu, "It Is A DOS Device");
    if (sameFile(menu, backup)) return refuse(menu, "It Would Be Its Own Backup");
    u8 attributes = 0;
    u16 found = fileAttributes(menu, &attributes);
    if (found == DosErrorPathNotFound) return refuse(menu, "Path Not Found");
    if (found == 0 && (attributes & DosAttributeDirectory)) return refuse(menu, "It Is A Directory");
    if (found == 0 && (attributes & DosAttributeReadOnly)) return refuse(menu, "It Is Read-Only");
    if (fileAttributes(backup, &attributes) == 0) {
        if (attributes & DosAttributeDirectory) return refuse(menu, "Its Backup Is A Directory: ", backup);
        if (attributes & DosAttributeReadOnly) return refuse(menu, "Its Backup Is Read-Only: ", backup);
    }
    // The directory must take a new file: make one and remove it.
    char probe[NameRoom];
    if (!pickScratchName(probe, nullptr)) return refuse(menu, "No Free Scratch Name KESTRIL.$nn");
    i16 handle = createFile(probe);
    if (handle < 0) return refuse(menu, textOfDosError((u16)-handle));
    closeFile(handle);
    // What the machine's own replace needs (a Linux host's), tried on it.
    const char* why = whyNoReplaceInOneStep(probe, menu);
    if (deleteFile(probe) != 0) return refuse(menu, "Cannot Delete ", probe);
    if (why) return refuse(menu, why);
    return true;
}

// As DOS does it, by renames: the previous backup set aside, the menu to
// the backup name, the new file (SCRATCH) to the menu's, the set-aside
// backup deleted last; a failure at any step puts back what was there.
static void saveByRenaming(SaveReport* report, const char* scratch, bool menuExists) {
    const char* menu = dialogue.menuFileName;
    const char* backup = dialogue.backupName;
    char setAside[NameRoom];
    bool backupSetAside = false;
    if (menuExists && !isFree(backup)) {
        u16 error = DosErrorAccessDenied;
        if (pickScratchName(setAside, scratch)) error = renameFile(backup, setAside);
        if (error != 0) {
            report->error = error;
            removeScratch(report, scratch);
            return;
        }
        backupSetAside = true;
    }
    u16 moved = menuExists ? renameFile(menu, backup) : (u16)DosErrorFileNotFound;
    bool firstUse = moved == DosErrorFileNotFound;
    if (moved != 0 && !firstUse) {
        report->error = moved;
        if (backupSetAside) putBack(report, setAside, backup);
        removeScratch(report, scratch);
        return;
    }
    u16 placed = renameFile(scratch, menu);
    if (placed != 0) {
        report->error = placed;
        if (!firstUse) putBack(report, backup, menu);
        if (backupSetAside) putBack(report, setAside, backup);
        removeScratch(report, scratch);
        return;
    }
    // The previous backup goes only when the previous menu has taken its
    // name; otherwise it comes back.
    if (backupSetAside) {
        if (firstUse)
            putBack(report, setAside, backup);
        else
            removeScratch(report, setAside);
    }
    report->result = firstUse ? SavedFirstUse : SavedWithBackup;
}

// The menu file changed while the user answered: the new menu goes beside
// it as NAME.NEW, or, where a file has that name, stays in its scratch file.
static void saveBeside(SaveReport* report, const char* scratch) {
    report->result = SavedBeside;
    char beside[NameRoom];
    bool moved =
        nameWithExtension(dialogue.menuFileName, ".NEW", beside) && isFree(beside) && renameFile(scratch, beside) == 0;
    textCopy(report->savedAs, moved ? beside : scratch);
}

// The new menu takes the menu file's name only once it is complete; the
// previous menu then goes to the backup name, and the previous backup is
// deleted only once that has happened. When there is no menu file yet,
// nothing but the new file is touched. A failure at any step puts back what
// was there before. No file is deleted or renamed that this run did not
// make, except the previous backup, which the new backup replaces.
void saveMenu(SaveReport* report) {
    report->result = SaveFailed;
    report->error = 0;
    report->leftBehind[0] = report->strandedAs[0] = report->strandedName[0] = report->savedAs[0] = 0;
    char scratch[NameRoom];
    if (!pickScratchName(scratch, nullptr)) {
        report->error = DosErrorAccessDenied;
        return;
    }
    if (!writeNewMenu(scratch, &report->error)) {
        removeScratch(report, scratch);
        return;
    }
    const char* menu = dialogue.menuFileName;
    const char* backup = dialogue.backupName;
    u8 attributes;
    bool menuExists = fileAttributes(menu, &attributes) != DosErrorFileNotFound;
    // Where the machine replaces a file in one step, a whole menu file has
    // the name at every instant.
    u16 replaced = replaceFileInOneStep(scratch, menu, backup);
    if (replaced == MachineErrorFileChanged) {
        saveBeside(report, scratch);
        return;
    }
    if (replaced != DosErrorInvalidFunction) {
        report->error = replaced;
        if (replaced != 0) {
            removeScratch(report, scratch);
            return;
        }
        report->result = menuExists ? SavedWithBackup : SavedFirstUse;
        return;
    }
    saveByRenaming(report, scratch, menuExists);
}
