// The menu file as both programs know it: the line the shell reads whole,
// and the words that mean something in it. The shell reads these; KESTRIL
// writes them and refuses to let them be typed where they would mislead.
#pragma once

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
