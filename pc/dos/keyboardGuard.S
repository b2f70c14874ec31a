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
# then undoes what the BIOS did for a break: a Ctrl+C word (2E03h) or the
# Break word (0000h) is taken back out of its buffer, and its flag of a
# Ctrl+Break seen (0040:0071 bit 7), which DOS's console looks at, cleared.
#include "pc/machineFacts.h"
        .code16
        .section .text.keyboardGuard, "ax"

        .globl keyboardInterceptHandler
        .globl keyboardInterceptChain
keyboardInterceptHandler:
        cmpb    $BIOS_KEY_INTERCEPT, %ah
        jne     9f
        pushw   %ds
        pushw   %bx
        movw    $BIOS_DATA_SEGMENT, %bx
        movw    %bx, %ds
        cmpb    $(BIOS_SCAN_SCROLL_LOCK | BIOS_SCAN_RELEASED), %al   # the release of Break
        jne     1f
        cmpb    $0, %cs:breakSwallowed
        je      8f
        movb    $0, %cs:breakSwallowed
        jmp     5f
1:      cmpb    $BIOS_SCAN_C, %al
        je      2f
        cmpb    $BIOS_SCAN_SCROLL_LOCK, %al
        jne     8f
2:      testb   $BIOS_SHIFT_CTRL, BIOS_SHIFT_FLAGS
        jz      8f
        cmpb    $BIOS_SCAN_SCROLL_LOCK, %al
        jne     5f
        movb    $1, %cs:breakSwallowed
5:      andb    $(0xFF ^ BIOS_PREFIX_BITS), BIOS_PREFIX_FLAGS   # the prefix the BIOS kept has no key now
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
        movw    $BIOS_DATA_SEGMENT, %bx
        movw    %bx, %ds
        cli
        andb    $(0xFF ^ BIOS_BREAK_SEEN), BIOS_BREAK_FLAG
        movw    BIOS_BUFFER_TAIL, %bx
        cmpw    BIOS_BUFFER_HEAD, %bx
        je      3f                      # nothing in the buffer
        cmpw    BIOS_BUFFER_START, %bx
        jne     1f
        movw    BIOS_BUFFER_END, %bx
1:      subw    $2, %bx                 # the word the BIOS put last
        movw    (%bx), %ax
        cmpw    $BIOS_CTRL_C_WORD, %ax
        je      2f
        cmpw    $BIOS_BREAK_WORD, %ax
        jne     3f
2:      movw    %bx, BIOS_BUFFER_TAIL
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
