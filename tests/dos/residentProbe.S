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
# resident program might put one there while another program waits.
        .globl stuffCtrlCHandler
stuffCtrlCHandler:
        pushw   %ax
        pushw   %cx
        movw    $0x0500, %ax
        movw    $0x2E03, %cx
        int     $0x16
        popw    %cx
        popw    %ax
        ljmp    *%cs:previousTickHandler

        .globl previousSystemHandler, previousDosHandler, previousTickHandler
        .balign 4
previousSystemHandler:
        .long   0
previousDosHandler:
        .long   0
previousTickHandler:
        .long   0

        .section .note.GNU-stack, "", @progbits
