# Entry of a .COM program. DOS has set CS = DS = ES = SS to the PSP and
# jumped to 100h. Set the whole of ESP, clear the bss and go to dosStart.
        .code16
        .section .startup, "ax"
        .globl _start
_start:
        cld
        movl    $__stack_top, %esp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   dosStart
        movw    $0x4C01, %ax
        int     $0x21

        .section .note.GNU-stack, "", @progbits
