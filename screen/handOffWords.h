// The hand-off batch file as the shell writes it and the Linux host reads
// it back: its name and the words of its lines, each line ended by CR LF.
#pragma once

// The file, in the directory the shell was started in.
inline constexpr char HandOffName[] = "runit.bat";
// Linux only, the first line: where the menu was, as the shell's -G word.
inline constexpr char PlaceLineStart[] = "REM PLACE ";
// A change of directory: to the item's, and back to where the shell started.
inline constexpr char DirectoryLineStart[] = "CD ";
// After the command where it asked for a pause.
inline constexpr char PauseLine[] = "pause";
// The last line of an item that runs: the menu again.
inline constexpr char WayBackLine[] = "MENU.BAT";
inline constexpr char HandOffLineEnd[] = "\r\n";
