// KESTRIL's dialogue: the command line, colours, the questions in order, and
// saving the new menu so that the old one is never lost.
#include "builder/builder.h"
#include "screen/dosServices.h"
#include "screen/text.h"
#include "screen/video.h"

BuilderColours builderColours;
RecordStore recordStore;
DialogueState dialogue;

static const char TitleNotice[] = "Builds A Menu For The Menu Shell";
static const char UsageText[] =
    "KESTRIL [-B|-C] [-E] [menu file]: builds a menu file for the menu shell,\r\n"
    "one question at a time.   -B monochrome colours   -C colours\r\n"
    "-E (or /E) changes the menu file: every answer it holds is offered again\r\n"
    "(Enter keeps it, Del on an item's name removes the item, F10 keeps the rest\r\n"
    "and goes to the save, F9 goes to an item); unchanged lines stay as they were.\r\n"
    "The menu file is MENU.DAT unless named; the one it replaces is kept as the\r\n"
    "same name with .OLD. Nothing is written before the last question; Esc at\r\n"
    "any question asks \"Leave Without Saving? Y/N\".\r\n"
    "Exit: 0 saved, or left unsaved by choice; 1 when the menu file cannot be\r\n"
    "saved where it is to go (said before the first question) or the save failed.\r\n"
    "More: BUILDER.TXT and README.TXT.\r\n";

namespace {

enum { Forced = 0, ForceMonochrome = VideoModeMonochrome, ForceColour = VideoModeColourText };

// One key for a yes-or-no question: only y and Y mean yes.
bool answerYes() {
    u8 key = readAnswerKey();
    return key == 'y' || key == 'Y';
}

// A yes-or-no question with a default, said at (row, column) as LEAD and
// WHAT: Enter (or any key but y and n) takes the default.
// With questionCursor the cursor waits after the question, not the default.
bool answerWithDefault(bool byDefault, i16 row, i16 column, const char* lead, const char* what,
                       bool questionCursor = false) {
    u16 at = getCursorPosition(0);
    promptAt(lead, row, column);
    emphasise(what);
    if (questionCursor) setCursorPosition((u16)(at >> 8), (u16)(at & 0xFF), 0);
    u8 key = readAnswerKey();
    clearRows(row, row);
    if (key == 'y' || key == 'Y') return true;
    if (key == 'n' || key == 'N') return false;
    return byDefault;
}

// The same when a menu is changed: the file's choice is offered, and Enter
// keeps it.
bool answerOffered(bool offered, i16 row, i16 column, const char* yes, const char* no) {
    if (!editSource.active) return answerYes();
    return answerWithDefault(offered, row, column, "Enter Keeps: ", offered ? yes : no);
}

// Whether the menu file on the disk is what was read into the questions:
// also when the file cannot be read, it counts as changed.
bool menuChanged() {
    bool omit = dialogue.omitSubmenu;
    dialogue.omitSubmenu = editSource.omitSubmenu;
    bool changed = menuFileDiffers(dialogue.menuFileName);
    dialogue.omitSubmenu = omit;
    return changed;
}

void chooseColours(i16 forcedMode) {
    i16 mode = forcedMode != Forced ? forcedMode : (i16)getVideoMode();
    if (mode == VideoModeMonochrome) {
        builderColours = {7, 15, 15, 0, 0x07};
        return;
    }
    builderColours = {12, 2, 14, 1, 0x17};
    setVideoMode(VideoModeColourText);
    setPalette(0, 1);
}

void closingScreen(const SaveReport& report) {
    clearRows(0, 24);
    if (report.leftBehind[0]) {
        promptAt("DOS Would Not Delete ", 18, 15);
        emphasise(report.leftBehind);
    }
    if (report.strandedAs[0]) {
        promptAt("DOS Would Not Rename ", 19, 15);
        emphasise(report.strandedAs);
        prompt(" Back To ");
        emphasise(report.strandedName);
    }
    if (report.result == SaveFailed) {
        promptAt("The Menu Was NOT Saved\n", 10, 29);
        promptAt("Your Menu File ", 12, 15);
        emphasise(dialogue.menuFileName);
        prompt(report.strandedAs[0] ? " Was Not Replaced" : " Is As It Was");
        promptAt("Reason: ", 14, 15);
        emphasise(textOfDosError(report.error));
        return;
    }
    if (report.result == SavedBeside) {
        promptAt("Your Menu File ", 10, 15);
        emphasise(dialogue.menuFileName);
        prompt(" Was Changed Meanwhile: Left As It Is");
        promptAt("The New Menu Is In ", 12, 15);
        emphasise(report.savedAs);
        return;
    }
    promptAt("done!!!\n", 10, 37);
    if (report.result == SavedWithBackup) {
        promptAt("Your Old ", 14, 15);
        emphasise(dialogue.menuFileName);
        prompt(" Renamed To ");
        emphasise(dialogue.backupName);
        if (dialogue.omitSubmenu) promptAt("There Is No Submenu.....", 16, 25);
    }
}

void resetBuilderState() {
    fillBytes(&recordStore, 0, sizeof recordStore);
    fillBytes(&dialogue, 0, sizeof dialogue);
    fillBytes(&builderColours, 0, sizeof builderColours);
    fillBytes(&editSource, 0, sizeof editSource);
}

struct BuilderWords {
    const char* fileName = "MENU.DAT";
    i16 forcedMode = Forced;
    bool changeWanted = false;
    bool help = false;
};

BuilderWords readBuilderWords(int argc, const char* const* argv) {
    BuilderWords words;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (isHelpWord(a)) words.help = true;
    }
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (a[0] == '-') {
            if (a[1] == 'B' || a[1] == 'b')
                words.forcedMode = ForceMonochrome;
            else if (a[1] == 'C' || a[1] == 'c')
                words.forcedMode = ForceColour;
            else if (a[1] == 'E' || a[1] == 'e')
                words.changeWanted = true;
        } else if (textEqualIgnoringCase(a, "/E")) {
            words.changeWanted = true;
        } else {
            words.fileName = a;
        }
    }
    return words;
}

// The refusals before the first question; false after one, which says why.
bool readyToAsk(const BuilderWords& words, bool* startsNew) {
    if (textLength(words.fileName) > menuFileNameLimit() || !makeBackupName(words.fileName, dialogue.backupName)) {
        putPromptText("Menu File Name Too Long\r\n", 7, 0);
        return false;
    }
    textCopy(dialogue.menuFileName, words.fileName);
    if (!menuFileCanBeSaved()) return false;
    u8 attributes;
    *startsNew = words.changeWanted && fileAttributes(dialogue.menuFileName, &attributes) != 0;
    if (words.changeWanted && !*startsNew) {
        char reason[ReasonRoom];
        if (!readMenuForEditing(dialogue.menuFileName, reason)) {
            putPromptText("Cannot Change ", 7, 0);
            putPromptText(dialogue.menuFileName, 7, 0);
            putPromptText(": ", 7, 0);
            putPromptText(reason, 7, 0);
            putPromptText("\r\n", 7, 0);
            return false;
        }
    }
    return true;
}

void showTitlePage(bool startsNew) {
    clearRows(0, 24);
    const i16 bg = builderColours.background;
    putTextAt("KESTRIL PROGRAM\n", 1, 30, builderColours.prompt, bg);
    putTextAt(TitleNotice, 2, 30, builderColours.notice, bg);
    putText("\n", builderColours.notice, bg);
    putTextAt("Ver 6.5  6-19-87", 3, 30, builderColours.prompt, bg);
    if (editSource.active) showSkipKeys();
    if (startsNew) {
        promptAt("There Is No ", 4, 5);
        emphasise(dialogue.menuFileName);
        prompt(": A New Menu Is Started");
    }
}

void askTitleAndPasswords() {
    BuilderRecord& title = recordStore.slots[0];
    if (editSource.active) title = editSource.title;
    promptAt("MENU TITLE? ", 6, 5);
    editLine(title.name, MaxTitle, AllCapitals, EchoTyped);
    promptAt("Do You Want Passwords?", 9, 25);
    dialogue.passwordsWanted = answerOffered(editSource.passwordsWanted, 10, 25, "Yes", "No");
    if (dialogue.passwordsWanted) {
        clearRows(7, 24);
        if (title.password[0])
            pressReturnToKeep(9, 5, "The Password");
        else
            pressReturnFor(9, 5, "No Password");
        promptAt("Menu Password? ", 12, 5);
        editLine(title.password, MaxPassword, AllCapitals, EchoMasked);
    }
}

// A file of its own layout keeps its submenu as it is, header and items,
// after the N main items; without a header it has none.
void askSubmenuOfTheFile(i16 n) {
    if (!editSource.header) return;
    BuilderRecord& header = recordStore.slots[n + 1];
    recordOfLine(editSource.header, &header);
    clearRows(4, 24);
    promptAt("SUBMENU TITLE? ", 6, 5);
    editLine(header.name, MaxName, AllCapitals, EchoTyped);
    dialogue.submenuBase = (i16)(n + 1);
    enterItems();
}

// An own submenu after the N main items, or the default one.
void askSubmenu(i16 n) {
    if (editSource.ownLayout) {
        askSubmenuOfTheFile(n);
        return;
    }
    clearRows(5, 24);
    promptAt("You Can Build Your Own Submenu Menu....", 8, 20);
    promptAt("Or, You Can Accept The Default Utility Menu", 9, 20);
    promptAt("Do You Want To Build Your Own Submenu? ", 12, 5);
    prompt("CR Or 'N' For Default");
    if (!answerOffered(editSource.ownSubmenu, 14, 5, "Your Own Submenu", "The Default Submenu")) return;
    BuilderRecord& header = recordStore.slots[n + 2];
    BuilderRecord& lead = recordStore.slots[n + 1];
    if (editSource.ownSubmenu) {
        recordOfLine(editSource.header, &header);
        lead = editSource.submenuLead;
    }
    clearRows(4, 24);
    promptAt("SUBMENU TITLE? ", 6, 5);
    editLine(header.name, MaxName, AllCapitals, EchoTyped);
    textCopy(header.description, SubmenuWord);
    textCopy(lead.name, header.name);
    promptAt("SUBMENU DESCRIPTION? ", 8, 5);
    editDescription(lead.description);
    textCopy(lead.command, SwapCommand);
    dialogue.submenuBase = (i16)(n + 2);
    enterItems();
}

// "Save This Menu?": true to save. Changing a menu, Enter has kept every
// answer so far: after a change it saves, as the user who kept the rest
// expects; with nothing changed it leaves the file alone, and says so.
bool askSave() {
    clearRows(5, 24);
    promptAt("Save This Menu? ", 10, 30);
    if (!editSource.active) return answerYes();
    dialogue.skipTo = 0;
    clearRows(0, 0);
    bool changed = menuChanged();
    bool save = answerWithDefault(changed, 11, 30, changed ? "Enter Saves: " : "Enter Leaves It: ",
                                  changed ? "The Changes" : "Nothing Has Changed", true);
    if (!save) closeWithoutSaving();
    return true;
}

void askOmitSubmenu() {
    emphasise("yes");
    if (editSource.ownLayout) return;
    promptAt("Type `N' Or CR To Keep Submenu", 13, 22);
    promptAt("Do You Want To Omit The Submenu?", 12, 22);
    dialogue.omitSubmenu = answerOffered(editSource.omitSubmenu, 14, 22, "Omitted", "Included");
    clearRows(13, 13);
    emphasise(dialogue.omitSubmenu ? " No Submenu..." : " Submenu Included...");
}

}   // namespace

int kestrilMain(int argc, const char* const* argv) {
    resetBuilderState();
    BuilderWords words = readBuilderWords(argc, argv);
    if (words.help) {
        putPromptText(UsageText, 7, 0);
        return 0;
    }
    bool startsNew = false;
    if (!readyToAsk(words, &startsNew)) return 1;
    chooseColours(words.forcedMode);
    showTitlePage(startsNew);
    askTitleAndPasswords();
    dialogue.submenuBase = 0;
    enterItems();
    dialogue.mainItems = (i16)(dialogue.itemNumber - 1);
    askSubmenu((i16)(dialogue.itemNumber - 1));
    dialogue.recordCount = (i16)(dialogue.itemNumber + dialogue.submenuBase);
    if (!askSave()) {
        setCursorPosition(PromptRow, 0, 0);
        return 0;
    }
    askOmitSubmenu();
    SaveReport report;
    saveMenu(&report);
    closingScreen(report);
    // DOS's prompt comes on a line of its own below the closing screen.
    setCursorPosition(PromptRow, 0, 0);
    return report.result == SaveFailed || report.result == SavedBeside ? 1 : 0;
}
