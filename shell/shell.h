// The menu shell: program-wide records shared by its parts.
#pragma once
#include "pc/machineFacts.h"
#include "machineRoom.h"
#include "screen/menuFileFormat.h"
#include "shell/menuMain.h"

// ---- start-up, options, colours ----
struct ColourScheme {
    i16 displayMode;
    i16 title, frame, item, highlight, description, clock, notice, background;
    u8 backgroundAttribute;   // background << 4
    u8 clearAttribute;        // (background << 4) | 7
};

// A name DOS takes has MaxFileName characters; a Linux terminal's may have
// FileNameRoom (fileNameLimit says which).
enum { MaxArguments = 20, MaxStartDirectory = 66, MaxFileName = 127, FileNameRoom = RoomForFileName };
u16 fileNameLimit();

struct StartupState {
    char menuFileName[FileNameRoom + 1];
    char programPath[FileNameRoom + 1];   // the shell's own file, as DOS names it
    char startDirectory[MaxStartDirectory + 4];
    bool secondsShown;
    u16 idleLimit;
    bool escapeDisabled;
    bool quietNest;
    bool mouseOff;   // -N
    // -Gvn,FILE: come back to item n of view v (m the main menu, s the
    // submenu) of FILE, where the menu was when it handed over.
    char placeFile[FileNameRoom + 1];
    bool placeOpening;   // the file of -G is being opened, as it is named
    bool placeInSubmenu;
    i16 placeItem;
    int argumentCount;
    const char* arguments[MaxArguments];
};

struct BreakGuard {
    bool installed;
    u8 vector;                          // 15h (the BIOS's intercept) or 9
    FarAddress savedHandler;            // of that vector
    FarAddress savedBiosBreakHandler;   // vector 1Bh
    FarAddress savedBreakHandler;       // vector 23h
    bool breakWasChecked;               // DOS's BREAK setting
};

extern ColourScheme colours;
extern StartupState startup;
extern BreakGuard breakGuard;
void installBreakGuard();
void removeBreakGuard();
void setMonochromeDefaults();
void setColourDefaults(i16 mode);
void buildArgumentList(const char* cmenu, int argc, const char* const* argv);
// Applies one option word; returns true when it was -V (the caller ends).
bool applyOption(const char* word);
void readOptions();
// -?, /? or --help on the command line: the usage text, and the shell ends.
void deriveAttributes();
void recordStartDirectory();

// ---- the menu file and table ----
// DOS reads a line of MaxLineBytes at a time; a Linux terminal one of up to
// RoomForMenuLine, whole (menuLineLimit says which).
enum { MaxLineBytes = MenuLineBytes, LineRoom = RoomForMenuLine, MaxMenuLines = 50 };
u16 menuLineLimit();

struct MenuEntry {
    char* name;
    char* description;
    char* directory;
    char* command;
    char* password;
    void* block;
};

struct MenuTable {
    MenuEntry slots[MaxMenuLines];
    i16 lineCount;
    i16 mainCount;
    i16 subCount;
    bool firstLoad;
    char loadedFrom[FileNameRoom + 1];   // the name the menu file opened under
};

struct MenuView {
    i16 viewBase;
    i16 viewCount;
};

extern MenuTable menuTable;
extern MenuView menuView;

void loadMenuFile(const char* fileName);
// 0 where the menu file opens as loadMenuFile would open it, else the DOS
// error; *longLine the first line too long to read whole, minus the first
// that holds a zero byte, or 0.
u16 menuFileOpenError(const char* fileName, i16* longLine);
void toggleView();
// The title line's password; empty when the file had no line at all.
const char* menuPassword();
void releaseMenu();
// Steps of the loader, visible for tests.
// The buffer takes menuLineLimit() + 2 bytes.
bool readMenuLine(i16 handle, char* buffer, u16* length);
void trimLineEnd(char* line);
// A field of the line at POSITION copied to *BLOCK, which moves past it;
// the command field reads sh's quotes where ASSH (see fieldLength).
char* splitField(char* position, char** block, bool asSh = false);
void upcaseInPlace(char* text);

// ---- places on the screen ----
// A window of the screen: rows top to bottom, columns left to right.
struct ScreenWindow {
    i16 top, bottom, left, right;
};
extern const ScreenWindow WholeScreen;   // rows 0-24, columns 0-79
extern const ScreenWindow MenuInside;    // inside the frame, below the title box: rows 3-20
extern const ScreenWindow NoticeArea;    // the grid and description: rows 6-20
void clearWindow(const ScreenWindow& window, u8 attribute);
enum { ClockRow = 1, DateColumn = 5, ClockColumn = 66, LockRow = 23, CapsColumn = 61, NumColumn = 66 };

// ---- the menu screen ----
struct ScreenState {
    i16 currentItem;
    i16 columnCount;
    bool fullRedraw;
    i16 firstGridRow;   // first grid row shown when a view has more rows than fit
    i16 itemToKeep;     // the item to draw again after a notice, or 0 for the first
};
extern ScreenState screenState;

enum { GridRowsShown = 7, MaxTitleShown = 63, MaxNameShown = 20, MaxDescriptionShown = 69, MaxNestNameShown = 53 };

void drawMenu(i16 item);
void drawTitleBox(const char* title, i16 titleColour, i16 frameColour, i16 background);
void drawFrame(i16 top, i16 bottom, i16 left, i16 right, i16 colour, i16 background);
void drawItem(const char* name, i16 index, i16 columns, i16 foreground, i16 background);
void drawItems(i16 base, i16 columns, i16 foreground, i16 background);
void drawDescription(const char* text, i16 foreground, i16 background);
void drawFooter(i16 noticeColour, i16 frameColour, i16 background);
void setCursorVisible(bool visible);
void setBorderColour(i16 colour);
// Items of the current view.
bool viewHasItems();
MenuEntry& viewItem(i16 index);
enum ItemLook { ItemPlain, ItemHighlighted };
void showCurrentItem(ItemLook look);
// Brings the grid window to the current item; true when it moved (and redrew).
bool followCurrentItem();
// What is at a screen cell: the item of the view there (0 for none), and
// whether it is the mark that more rows lie above (-1) or below (+1).
i16 itemAt(i16 row, i16 column);
i16 scrollMarkAt(i16 row, i16 column);
// Moves the window of a large view by rows, taking the highlight along
// when it would leave the window; false when it cannot move.
bool scrollGridWindow(i16 rows);

// ---- waiting and leaving ----
struct MouseReport;
// In a waiting loop: shows the pointer once the mouse is used (not on a
// blanked screen) and tells whether the mouse did something.
bool mouseSeenWhileWaiting(MouseReport* mouse);
// A view that keeps the cursor where it is while the status line is kept
// current, and draws itself again when the screen comes back from blank.
struct WaitingView {
    void (*redraw)(void* context);
    void* context;
};
// Waits for a key or the mouse, keeping NUM, CAPS and the clock current
// (in BACKGROUND); true when the mouse acted. VIEW may be null.
bool waitForKeyOrMouse(MouseReport* mouse, i16 background, const WaitingView* view);
// After the wait: the pointer out of the way, the key read (0 when the
// mouse ended the wait), and the activity noted.
u16 takeKeyOrMouse(bool fromMouse);
// The one way out: the mouse driver reset, the cursor shown, the break
// guard removed, and the process ended with CODE.
[[noreturn]] void orderlyExit(i16 code);
[[noreturn]] void memoryError();

// ---- selection keys ----
void selectionLoop();
// Whether Esc does nothing: with -E, or where the machine allows no leaving
// and the menu has no password to leave by.
bool escapeDoesNothing();
i16 findByFirstLetter(u16 key);
// The item a movement key makes current, or -1 when the key is not one.
i16 movedItem(u16 key, i16 current, i16 count, i16 columns);

// ---- status line ----
struct StatusState {
    u16 idleMinutes;
    i16 lastMinute;
    char lastTimeText[16];
    bool numShown;
    bool capsShown;
    bool blanked;
};
extern StatusState status;
extern const char* const DayNames[7];
extern const char* const MonthNames[13];

// The status line's own state, behind these calls: a key or other activity
// was seen; whether the screen is blanked; and, when the screen is drawn
// anew, that nothing of the status line is on it any more.
void noteActivity();
bool screenBlanked();
void forgetStatusShown(bool locksToo);
// True when a lock key changed while the screen is blank: wake it.
bool refreshLockIndicators(i16 onColour, i16 background);
void refreshClock(i16 clockColour, i16 background);
void blankScreen();
void restoreScreen();
void formatTime(char* text, bool withSeconds);
void formatDate(char* text);
i16 dayOfWeek(i16 month, i16 day, i16 year);
i16 dayOfYear(i16 month, i16 day, i16 year);
bool isLeapYear(i16 year);

// ---- launcher ----
enum { MaxCommandWords = 14 };
// What Enter or Esc hands to the launcher: the item's texts (Esc: all empty
// but the menu password).
struct Selection {
    const char* directory;
    const char* command;
    const char* name;
    const char* password;
};
void launchSelection(const Selection& selection);
// Splits a command into words; returns the count. Words are written into
// storage (at least as long as the command + MaxCommandWords bytes).
int splitCommandWords(const char* command, char* storage, const char* words[MaxCommandWords]);
// Writes the hand-off batch file; false when it could not be written whole.
// Then none is left, or an empty one; *oldRemains says when neither could be.
bool writeHandOff(const char* directory, const char* command, bool* oldRemains);

// ---- password prompt ----
i16 askPassword(const char* stored, i16 promptColour, i16 background);
i16 inputLine(char* buffer, i16 maxLength, i16 foreground, i16 background);
void trimTrailingSpace(char* text);
