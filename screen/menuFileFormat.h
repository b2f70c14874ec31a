// The menu file as both programs know it: the line the shell reads whole,
// and the words that mean something in it. The shell reads these; KESTRIL
// writes them and refuses to let them be typed where they would mislead.
#pragma once
#include "pc/machineFacts.h"

// The text of a line the shell reads whole (then CR LF).
enum { MenuLineText = 118, MenuLineBytes = MenuLineText + 2 };

// The description that makes a line the submenu's header.
inline constexpr char SubmenuWord[] = "SUBMENU";
// The command that goes to the submenu and back.
inline constexpr char SwapCommand[] = "SWAP";
// The start of a command that loads another menu file.
inline constexpr char NestCommand[] = "(NEST)";
// The command that leaves the menu system to DOS.
inline constexpr char DosCommand[] = "DOS";
// In a command: pause after it.
inline constexpr char PauseMark[] = "(P)";

// A line of a menu file as both programs read it, at the start of BYTES
// (COUNT of them): its text ends at the first CR, LF or Ctrl+Z among the
// first LIMIT bytes, or takes all LIMIT when there is none. CR LF, LF and
// a lone CR (as an old Macintosh editor writes) each end a line; a Ctrl+Z
// (DOS's end of a text file) ends the file wherever it stands, so the next
// line starts on it.
struct MenuLineFound {
    u16 length;      // the text, without its end
    u16 endLength;   // 2 for CR LF, 1 for CR or LF, 0 for none or a Ctrl+Z
};
MenuLineFound findMenuLine(const char* bytes, u16 count, u16 limit);

// How many of the LENGTH bytes at TEXT a field takes (a zero ends them):
// up to the first comma.
// A command where names keep their case (Linux, ASSH) is read as sh reads
// it: a comma inside '...' or "...", or after a backslash, is part of it,
// and a quote left open takes the rest of the line.
u16 fieldLength(const char* text, u16 length, bool asSh);
