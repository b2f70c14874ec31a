# The resident handlers of PROBE.COM (see residentProbe.cpp). Each chains
# to the handler it found for everything it does not change.
        .code16
        .section .text.residentProbe, "ax"

# INT 15h: AH=C0h (the BIOS's configuration table) answers "not supported",
# so a program takes the BIOS for one without the AH=4Fh intercept.
        .globl hideConfigurationHandler
hideConfigurationHandler:
        cmpb    $0xC0, %ah
        jne     1f
        movb    $0x86, %ah
        stc
        lret    $2
1:      ljmp    *%cs:previousSystemHandler

# INT 21h: AX=2524h (set the critical-error vector) is ignored, so DOS's own
# "Abort, Retry, Fail?" stays, as on a DOS without Fail.
        .globl keepCriticalErrorHandler
keepCriticalErrorHandler:
        cmpw    $0x2524, %ax
        jne     1f
        iret
1:      ljmp    *%cs:previousDosHandler

# INT 1Ch (each timer tick): a Ctrl+C word into the BIOS buffer, as a
# resident program might put one there while another program waits. Only
# while vector 1Bh is not the one the probe found (a program with a break
# handler of its own runs), and for 36 such ticks (about two seconds), so
# that the command shell around it gets none.
        .globl stuffCtrlCHandler
stuffCtrlCHandler:
        cmpw    $0, %cs:ticksToStuff
        je      2f
        pushw   %ax
        pushw   %cx
        pushw   %ds
        xorw    %ax, %ax
        movw    %ax, %ds
        movl    (0x1B * 4), %eax
        popw    %ds
        cmpl    %cs:foundBreakHandler, %eax
        je      1f
        decw    %cs:ticksToStuff
        movw    $0x0500, %ax
        movw    $0x2E03, %cx
        int     $0x16
1:      popw    %cx
        popw    %ax
2:      ljmp    *%cs:previousTickHandler

        .globl previousSystemHandler, previousDosHandler, previousTickHandler, foundBreakHandler
        .balign 4
previousSystemHandler:
        .long   0
previousDosHandler:
        .long   0
previousTickHandler:
        .long   0
foundBreakHandler:
        .long   0
ticksToStuff:
        .word   36

        .section .note.GNU-stack, "", @progbits
