// What a character of the programs' text is on DOS: one byte of code page
// 437, one cell on the screen. (The host's machines have a header of this
// name of their own.)
#pragma once
#include "pc/byteCharacters.h"

// Whether a command can be read as sh reads it (where names keep their case,
// on a Linux host): never on DOS, whose commands are read as DOS reads them.
inline constexpr bool commandsCanBeSh = false;
