# Entry of a .COM program. DOS has set CS = DS = ES = SS to the PSP and
# jumped to 100h, with the stack at the top of the block it gave, which may
# be smaller than the segment. The program owns its whole 64 KiB segment
# only when the block is that large (the PSP holds the first paragraph past
# it); until that is known nothing but registers and DOS's own stack is
# used: a block too small ends with "Not enough memory" and exit code 1.
# Then set the whole of ESP, clear the bss and go to dosStart.
#include "pc/machineFacts.h"
        .code16
        .section .startup, "ax"
        .globl _start
_start:
        cld
        movw    PSP_MEMORY_END, %ax
        movw    %cs, %dx
        subw    %dx, %ax                # paragraphs from the PSP to the block's end
        cmpw    $0x1000, %ax            # a whole segment
        jb      tooSmall
        movl    $__stack_top, %esp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   dosStart
        movw    $(DOS_EXIT << 8 | 1), %ax
        int     $DOS_CALL_VECTOR

tooSmall:
        movb    $DOS_PRINT_STRING, %ah
        movw    $notEnoughMemory, %dx
        int     $DOS_CALL_VECTOR
        movw    $(DOS_EXIT << 8 | 1), %ax
        int     $DOS_CALL_VECTOR

notEnoughMemory:
        .ascii  "Not enough memory\r\n$"

        .section .note.GNU-stack, "", @progbits
