# The break guard: a handler for the keyboard hardware interrupt (vector 9)
# that swallows Ctrl+C and Ctrl+Break and hands every other key, unchanged,
# to the handler that was installed before.
        .code16
        .section .text.keyboardGuard, "ax"
        .globl keyboardGuardHandler
        .globl keyboardGuardChain
keyboardGuardHandler:
        sti
        pushw   %ax
        inb     $0x60, %al              # the scan code, left in the port
        testb   $0x80, %al              # a release goes on unchanged
        jnz     1f
        cmpb    $0x2E, %al              # C
        je      2f
        cmpb    $0x46, %al              # Scroll Lock, which is Break with Ctrl
        jne     1f
2:      movb    $0x02, %ah              # BIOS shift state
        int     $0x16
        testb   $0x04, %al              # Ctrl held, whatever else is
        jz      1f
        inb     $0x61, %al              # acknowledge the keyboard
        movb    %al, %ah
        orb     $0x80, %al
        outb    %al, $0x61
        movb    %ah, %al
        outb    %al, $0x61
        movb    $0x20, %al              # end of interrupt
        outb    %al, $0x20
        popw    %ax
        iret
1:      popw    %ax
        ljmp    *%cs:keyboardGuardChain

# The handler for DOS's Ctrl+C vector (23h) while the shell runs: a break
# that DOS detects is ignored, and the interrupted DOS call goes on.
        .globl breakIgnoreHandler
breakIgnoreHandler:
        iret

        .balign 4
keyboardGuardChain:
        .long   0                       # offset, segment of the previous handler

        .section .note.GNU-stack, "", @progbits
