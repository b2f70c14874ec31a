# Entry of a .COM program. DOS has set CS = DS = ES = SS to the PSP and
# jumped to 100h, with the stack at the top of the block it gave, which may
# be smaller than the segment. Until the block is known to hold the program
# (code, data, bss, heap reserve and stack: __need_paragraphs from the
# PSP), nothing but registers and DOS's own stack is used: a block too small
# ends with "Not enough memory" and exit code 1. Then the whole of ESP is set
# at the top of the block (of the segment, where the block is larger), the
# bss cleared, and dosStart called with the end of the heap, below the
# stack's room.
#include "pc/machineFacts.h"
        .code16
        .section .startup, "ax"
        .globl _start
_start:
        cld
        movw    PSP_MEMORY_END, %ax
        movw    %cs, %dx
        subw    %dx, %ax                # paragraphs from the PSP to the block's end
        cmpw    $__need_paragraphs, %ax
        jb      tooSmall
        cmpw    $0x1000, %ax            # a whole segment at most
        jbe     1f
        movw    $0x1000, %ax
1:      movzwl  %ax, %edx
        shll    $4, %edx                # the bytes the program owns
        leal    -4(%edx), %esp
        subl    $__stack_reserve, %edx  # the end of the heap
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movl    %edx, %eax              # dosStart's argument (regparm)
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
