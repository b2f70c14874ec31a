// What a character of the programs' text is on the terminal machine: one
// Unicode character, kept as its UTF-8 bytes; a byte that starts no valid
// UTF-8 sequence (a code page 437 file) is a character of its own. (DOS and
// the virtual PC have a header of this name of their own.)
#pragma once
#include "pc/machineFacts.h"

// The bytes of the character that starts at TEXT (not at its end).
u16 characterSize(const char* text);
// The characters of TEXT, at most LIMIT of them.
u16 textCharacters(const char* text, u16 limit);
// The bytes of TEXT's first COUNT characters (all of it when it has fewer).
u16 bytesOfCharacters(const char* text, u16 count);
// Where the last character of the first END bytes of TEXT starts (END > 0).
u16 lastCharacterStart(const char* text, u16 end);
// The columns of the screen the character at TEXT takes: two for an East
// Asian wide one, none for a combining mark (it joins the one before).
u16 characterColumns(const char* text);
// The columns TEXT takes, at most LIMIT.
u16 textColumns(const char* text, u16 limit);

// Whether a command can be read as sh reads it: where names keep their case
// (the terminal machine's drive is the host's).
inline constexpr bool commandsCanBeSh = true;
