# What keeps a program's ending from leaving DOS with vectors that point
# into memory DOS has taken back.
#
# criticalErrorHandler, on vector 24h while the program runs: DOS's
# "Abort, Retry, Fail?" is answered Fail wherever DOS accepts it, so the call
# that met the error returns one and the program's own error path runs.
# Where Fail is not offered (DOS before 3.1), DOS's own handler asks.
#
# terminateGuard, the program's terminate address (PSP:0Ah): DOS comes here
# at every ending, an Abort or a break included, once the program's memory
# is released but not yet reused. It puts back every vector the program set
# and DOS's BREAK setting, then goes on to the parent's terminate address.
# Each vector's first value is recorded by dosSetVector; after an orderly
# ending they already hold it, and writing it again changes nothing.
#include "pc/machineFacts.h"
#include "pc/dos/processGuard.h"
        .code16
        .section .text.processGuard, "ax"

        .globl criticalErrorHandler
criticalErrorHandler:
        testb   $DOS_CRITICAL_FAIL_ALLOWED, %ah
        jz      1f
        movb    $DOS_CRITICAL_ANSWER_FAIL, %al
        iret
1:      ljmp    *%cs:previousCriticalErrorHandler

        .globl terminateGuard
terminateGuard:
        pushw   %ds
        pushw   %es
        pushal
        xorw    %ax, %ax
        movw    %ax, %es                # the vector table
        xorl    %esi, %esi
        cli
1:      cmpw    %cs:takenVectorCount, %si
        jae     2f
        movzbl  %cs:takenVectorNumbers(%esi), %ebx
        movl    %cs:takenVectorOriginals(,%esi,4), %eax
        movl    %eax, %es:(,%ebx,4)
        incw    %si
        jmp     1b
2:      sti
        cmpb    $0, %cs:breakCheckingTaken
        je      3f
        movw    $DOS_BREAK_CHECKING_SET, %ax
        movb    %cs:breakCheckingWas, %dl
        int     $DOS_CALL_VECTOR
3:      popal
        popw    %es
        popw    %ds
        ljmp    *%cs:parentTerminateAddress

        .globl takenVectorNumbers, takenVectorOriginals, takenVectorCount
        .globl breakCheckingTaken, breakCheckingWas
        .globl previousCriticalErrorHandler, parentTerminateAddress
        .balign 4
takenVectorOriginals:
        .fill   TAKEN_VECTOR_ROOM, 4, 0
previousCriticalErrorHandler:
        .long   0
parentTerminateAddress:
        .long   0
takenVectorCount:
        .word   0
takenVectorNumbers:
        .fill   TAKEN_VECTOR_ROOM, 1, 0
breakCheckingTaken:
        .byte   0
breakCheckingWas:
        .byte   0

        .section .note.GNU-stack, "", @progbits
