// The item page: collects the items of one menu, one after the other.
#include "builder/builder.h"
#include "screen/dosServices.h"
#include "screen/text.h"
#include "screen/video.h"

i16 layoutHintColumns(i16 entries) {
    return (entries > 10 || entries % 3 == 0) ? 3 : 2;
}

i16 writtenLineLimit() {
    return namesKeepCase() ? (i16)(RoomForMenuLine - 2) : (i16)MaxWrittenLine;
}

i16 commandLimit() {
    return namesKeepCase() ? (i16)RoomForCommand : (i16)MaxCommand;
}

i16 menuFileNameLimit() {
    return namesKeepCase() ? (i16)MenuFileNameRoom : (i16)MaxMenuFileName;
}

namespace {

// Room left for the shell to read an item's line back whole. The directory
// leaves room for an 8.3 command; the password always has its seven.
enum { CommandReserve = 12 };

i16 separatorsOnLine() {
    return dialogue.passwordsWanted ? 4 : 3;
}

// The whole line as it stands.
i16 lineLength(const BuilderRecord& item) {
    return (i16)(textLength(item.name) + textLength(item.description) + textLength(item.directory) +
                 textLength(item.command) + (dialogue.passwordsWanted ? textLength(item.password) : 0) +
                 separatorsOnLine());
}

// The room for one field given the fields before it (a field's own text,
// and what follows it, do not count: when a menu is changed they are there).
i16 roomOnLine(const BuilderRecord& item, bool afterDirectory, i16 reserve) {
    i16 passwordRoom = dialogue.passwordsWanted ? MaxPassword : 0;
    i16 before =
        (i16)(textLength(item.name) + textLength(item.description) + (afterDirectory ? textLength(item.directory) : 0));
    return (i16)(writtenLineLimit() - before - separatorsOnLine() - passwordRoom - reserve);
}

// The room for the password: what the line leaves of its seven.
i16 passwordRoomOnLine(const BuilderRecord& item) {
    return (i16)(writtenLineLimit() - (lineLength(item) - textLength(item.password)));
}

// An item field whose usual length would make the line too long for the
// shell: the user is told how much fits. A kept answer of a line that fits
// as it stands is never cut. The answer is typed where it is asked.
// Directories and commands in capitals as DOS knows them, or as typed where
// names keep their case.
LetterCase nameCase() {
    return namesKeepCase() ? AsTyped : AllCapitals;
}

void editItemField(const BuilderRecord& item, char* field, i16 usual, i16 room, LetterCase letters, Echo echo) {
    i16 kept = (i16)textLength(field);
    // A line of the file fits as the file has it (-E refuses longer ones),
    // whatever its fields would make of it as KESTRIL writes them.
    if ((item.source || lineLength(item) <= writtenLineLimit()) && kept > room) room = kept;
    i16 limit = room < usual ? room : usual;
    if (limit < 0) limit = 0;
    if (limit < usual) {
        char number[7];
        u16 at = getCursorPosition(0);
        promptAt("This Line Has Room For ", 20, 5);
        emphasise(numberText(number, limit));
        prompt(" More Characters");
        setCursorPosition((u16)(at >> 8), (u16)(at & 0xFF), 0);
    }
    editLine(field, limit, letters, echo);
    clearRows(20, 20);
}

}   // namespace

namespace {

// The layout hint on the bottom line and the item's number.
void showItemCounts(i16 extra) {
    char number[7];
    i16 entries = (i16)(dialogue.itemNumber + extra);
    i16 columns = layoutHintColumns(entries);
    promptAt("columns=", 24, 25);
    emphasise(numberText(number, columns));
    promptAt("Rows Are ", 24, 38);
    emphasise(entries % columns ? "RAGGED" : "EVEN   ");
    putTextAt(numberText(number, dialogue.itemNumber), 4, 64, builderColours.emphasis, builderColours.background);
}

// Changing a menu: the hint over an item of the file, or over a new one.
void showChangingHint(bool fromFile) {
    clearRows(6, 6);
    if (fromFile) {
        promptAt("Press ", 6, 12);
        emphasise("RETURN ");
        prompt("To Keep Each Answer     ");
        emphasise("Del ");
        prompt("Removes This Item");
    } else {
        pressReturnFor(6, 18, "SELECTION ");
        prompt("When Done");
    }
}

// The rest of an item after its name: description, directory, command and,
// with passwords, its password.
void askItemFields(BuilderRecord& item) {
    promptAt("Select Description? ", 8, 5);
    editDescription(item.description);
    // Where names are kept as written (Linux), the questions of a Linux
    // system: a directory as a path, a command as the shell runs it.
    bool onLinux = namesKeepCase();
    if (item.directory[0])
        pressReturnToKeep(10, 18, onLinux ? "This Directory" : "This Drive & Directory");
    else
        pressReturnFor(10, 18, onLinux ? "The Current Directory " : "default Drive & Directory ");
    promptAt(onLinux ? "Directory eg.. ~/projects or /srv/www" : "Drive & Directory eg.. C:\\LOTUS", 11, 5);
    promptAt(onLinux ? "Directory? " : "Drive & Directory? ", 13, 5);
    editItemField(item, item.directory, MaxDirectory, roomOnLine(item, false, CommandReserve), nameCase(), EchoTyped);
    clearRows(8, 13);
    promptAt(onLinux ? "The Command As A Shell Runs It, (P) At The End To Pause"
                     : "If This Is An Executable (EXE) or (COM) Program",
             10, 5);
    promptAt(onLinux ? "eg.. make -C ~/projects all(P)" : "Give The Extension eg.. 123.EXE", 11, 5);
    promptAt(onLinux ? "Command? " : "Command Or Batch File? ", 13, 5);
    editItemField(item, item.command, commandLimit(), roomOnLine(item, true, 0), onLinux ? AsSh : AllCapitals,
                  EchoTyped);
    if (dialogue.passwordsWanted) {
        if (item.password[0])
            pressReturnToKeep(15, 5, "The Password");
        else
            pressReturnFor(15, 5, "No Password");
        promptAt("Password? ", 16, 5);
        editItemField(item, item.password, MaxPassword, passwordRoomOnLine(item), AllCapitals, EchoMasked);
    }
}

}   // namespace

void enterItems() {
    bool mainPage = dialogue.submenuBase == 0;
    i16 extra = mainPage ? 2 : 1;
    clearRows(4, 24);
    promptAt(mainPage ? "MENU TITLE ->" : "SUBMENU TITLE ->", 4, 5);
    emphasise(recordStore.slots[dialogue.submenuBase].name);
    dialogue.itemNumber = 1;
    pressReturnFor(6, 18, "SELECTION ");
    prompt("When Done");
    promptAt("Selection ->", 4, 50);
    // Changing a menu: the file's items of this page come up first.
    const BuilderRecord* existing = mainPage ? editSource.main : editSource.sub;
    i16 existingCount = !editSource.active ? 0 : mainPage ? editSource.mainCount : editSource.subCount;
    i16 nextExisting = 0;

    while (dialogue.itemNumber < MaxItemsPerPage + 1) {
        showItemCounts(extra);
        BuilderRecord& item = recordStore.slots[dialogue.submenuBase + dialogue.itemNumber];
        bool fromFile = nextExisting < existingCount;
        if (editSource.active) {
            if (fromFile)
                item = existing[nextExisting++];
            else
                fillBytes(&item, 0, sizeof item);
            // A line of the file without a name (an empty one) stays where
            // it is, unasked.
            if (fromFile && item.name[0] == 0) {
                dialogue.itemNumber++;
                continue;
            }
            showChangingHint(fromFile);
        }
        // Skipping to this item of the file (or one behind): its questions
        // are asked. Past the file's last item skipping goes on to the save.
        i16 counted = (i16)(mainPage ? dialogue.itemNumber : dialogue.mainItems + dialogue.itemNumber);
        if (fromFile && dialogue.skipTo != SkipToSave && counted >= dialogue.skipTo) dialogue.skipTo = 0;
        promptAt("Select Name? ", 7, 5);
        if (fromFile) {
            // Del, or a name erased to nothing, removes the file's item; the
            // next one takes its place.
            if (editLineOrRemove(item.name, MaxName, AllCapitals) || item.name[0] == 0) {
                fillBytes(&item, 0, sizeof item);
                clearRows(7, 24);
                continue;
            }
        } else {
            editLine(item.name, MaxName, AllCapitals, EchoTyped);
        }
        if (item.name[0] == 0) return;
        askItemFields(item);
        dialogue.itemNumber++;
        clearRows(7, 24);
    }
}
