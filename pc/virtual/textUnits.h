// What a character of the programs' text is in the virtual PC: as on DOS,
// one byte of code page 437, one cell on the screen. (The terminal machine
// and DOS have a header of this name of their own.)
#pragma once
#include "pc/byteCharacters.h"

// Whether a command can be read as sh reads it: on a host's drive, where
// names keep their case (the DOS drive reads it as DOS does).
inline constexpr bool commandsCanBeSh = true;
