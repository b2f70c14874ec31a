# DOS's EXEC for SMALLRUN.COM (see smallBlock.cpp). DOS 2 keeps no register
# through it but CS and IP, so the stack is put back from the code segment.
        .code16
        .section .text.smallBlock, "ax"

# u16 runProgram(const char* path, const void* parameterBlock): AX=4B00h
# with DS:DX the path and ES:BX the block; 0, or DOS's error. The arguments
# come in EAX and EDX (regparm).
        .globl runProgram
runProgram:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        movl    %edx, %ebx
        movl    %eax, %edx
        movl    %esp, %cs:savedStack
        movw    $0x4B00, %ax
        int     $0x21
        movw    %cs, %cx
        movw    %cx, %ss
        movl    %cs:savedStack, %esp
        popw    %es
        popw    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        jc      1f
        xorw    %ax, %ax
1:      movzwl  %ax, %eax
        retl

        .balign 4
savedStack:
        .long   0

        .section .note.GNU-stack, "", @progbits
