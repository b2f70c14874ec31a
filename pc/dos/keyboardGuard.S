# The break guard, in one of two places; neither reads a keyboard port,
# since on many controllers (QEMU's 8042, the USB emulation of most BIOSes)
# a read of port 60h takes the byte off the queue and the BIOS would then
# read the next one, or the same one twice.
#
# Where the BIOS's keyboard handler offers each scan code to INT 15h AH=4Fh
# first: the intercept swallows the make of C and of Scroll Lock / Break
# while Ctrl is held, and the release of Break after a swallowed make (some
# BIOSes act on that release). Everything else goes on to the previous
# handler of INT 15h.
#
# Where it does not: a handler of vector 9 that lets the BIOS run first and
# then takes a Ctrl+C word (2E03h) or the Break word (0000h) back out of the
# BIOS buffer.
#include "pc/machineFacts.h"
        .code16
        .section .text.keyboardGuard, "ax"

        .set    BiosDataSegment, BIOS_DATA_SEGMENT
        .set    ShiftFlags, BIOS_SHIFT_FLAGS
        .set    BufferHead, BIOS_BUFFER_HEAD
        .set    BufferTail, BIOS_BUFFER_TAIL
        .set    BufferStart, BIOS_BUFFER_START
        .set    BufferEnd, BIOS_BUFFER_END
        .set    PrefixFlags, BIOS_PREFIX_FLAGS
        .set    CtrlHeld, BIOS_SHIFT_CTRL
        .set    KeyIntercept, BIOS_KEY_INTERCEPT
        .set    ScanC, BIOS_SCAN_C
        .set    ScanBreak, BIOS_SCAN_SCROLL_LOCK
        .set    ReleaseOfBreak, BIOS_SCAN_SCROLL_LOCK | BIOS_SCAN_RELEASED
        .set    CtrlCWord, BIOS_CTRL_C_WORD
        .set    BreakWord, BIOS_BREAK_WORD

        .globl keyboardInterceptHandler
        .globl keyboardInterceptChain
keyboardInterceptHandler:
        cmpb    $KeyIntercept, %ah
        jne     9f
        pushw   %ds
        pushw   %bx
        movw    $BiosDataSegment, %bx
        movw    %bx, %ds
        cmpb    $ReleaseOfBreak, %al
        jne     1f
        cmpb    $0, %cs:breakSwallowed
        je      8f
        movb    $0, %cs:breakSwallowed
        jmp     5f
1:      cmpb    $ScanC, %al
        je      2f
        cmpb    $ScanBreak, %al
        jne     8f
2:      testb   $CtrlHeld, ShiftFlags
        jz      8f
        cmpb    $ScanBreak, %al
        jne     5f
        movb    $1, %cs:breakSwallowed
5:      andb    $0xFC, PrefixFlags      # the prefix the BIOS kept has no key now
        popw    %bx
        popw    %ds
        clc                             # swallowed: the BIOS drops the byte
        lret    $2
8:      popw    %bx
        popw    %ds
9:      ljmp    *%cs:keyboardInterceptChain

        .globl keyboardAfterBiosHandler
        .globl keyboardAfterBiosChain
keyboardAfterBiosHandler:
        pushf
        lcall   *%cs:keyboardAfterBiosChain
        pushw   %ds
        pushw   %bx
        pushw   %ax
        movw    $BiosDataSegment, %bx
        movw    %bx, %ds
        cli
        movw    BufferTail, %bx
        cmpw    BufferHead, %bx
        je      3f                      # nothing in the buffer
        cmpw    BufferStart, %bx
        jne     1f
        movw    BufferEnd, %bx
1:      subw    $2, %bx                 # the word the BIOS put last
        movw    (%bx), %ax
        cmpw    $CtrlCWord, %ax
        je      2f
        cmpw    $BreakWord, %ax
        jne     3f
2:      movw    %bx, BufferTail
3:      popw    %ax
        popw    %bx
        popw    %ds
        iret

# The handler for DOS's Ctrl+C vector (23h) while the shell runs: a break
# that DOS detects is ignored, and the interrupted DOS call goes on. The
# BIOS's Break vector (1Bh) gets it too, so DOS's own never sets its flag.
        .globl breakIgnoreHandler
breakIgnoreHandler:
        iret

        .balign 4
keyboardInterceptChain:
        .long   0                       # offset, segment of the previous handler
keyboardAfterBiosChain:
        .long   0
breakSwallowed:
        .byte   0

        .section .note.GNU-stack, "", @progbits
