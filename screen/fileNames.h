// File names as DOS understands them, for comparing two names that may be
// spelled differently, and the names DOS keeps for its devices.
#pragma once
#include "pc/machineFacts.h"

// The name as DOS resolves it (function 60h); where DOS cannot, its 8.3
// rules: capitals, every step's name cut to 8 and extension to 3. out has
// DosTrueNameRoom bytes.
void resolveFileName(const char* name, char* out);
// Whether the two names mean the same file.
bool sameFile(const char* a, const char* b);
// Whether the last step of the name is a DOS device (CON, NUL, AUX, PRN,
// CLOCK$, COM1-4, LPT1-3), with or without an extension.
bool isDeviceName(const char* name);
// Where the last step of a path begins: after its last \, / or :.
u16 fileNameStart(const char* path);
