// The machine under both programs: one function per BIOS, DOS or hardware
// service that the programs use. Every target (real DOS, the in-memory PC,
// the terminal) provides exactly these; the choice is made at link time.
// Only screen/ and the machines include this; the programs use screen/'s
// services and the facts of pc/machineFacts.h.
// The calls, what each stands for and its registers are listed once, in
// pc/seamCalls.def.
#pragma once

#include "pc/machineFacts.h"

#define SEAM_CALL(call, result, function, parameters, arguments, name) result function parameters;
#define SEAM_CALL_NEVER_RETURNS(call, result, function, parameters, arguments, name) \
    [[noreturn]] result function parameters;
#include "pc/seamCalls.def"
#undef SEAM_CALL
