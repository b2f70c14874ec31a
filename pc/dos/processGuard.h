// The process guard of pc/dos/processGuard.S, as the C++ side sees it.
#pragma once

// How many vectors a program may set; the shell sets five.
#define TAKEN_VECTOR_ROOM 8

#ifndef __ASSEMBLER__
#include "pc/machineFacts.h"

extern "C" {
void criticalErrorHandler();
void terminateGuard();
extern FarAddress takenVectorOriginals[TAKEN_VECTOR_ROOM];
extern u8 takenVectorNumbers[TAKEN_VECTOR_ROOM];
extern u16 takenVectorCount;
extern u8 breakCheckingTaken;
extern u8 breakCheckingWas;
extern FarAddress previousCriticalErrorHandler;
extern FarAddress parentTerminateAddress;
}

// Points the PSP's terminate address at the guard and vector 24h at the
// critical-error handler; called once, before the program's own code.
void guardTheProcess();
#endif
