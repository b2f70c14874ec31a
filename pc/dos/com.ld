/* A .COM program: one 64 KiB segment, loaded at offset 100h after the PSP.
   Code, data, bss, the heap reserve and the stack must all fit. Where DOS
   gives a smaller block the stack stands at its top and the heap ends below
   the stack's room; __need_paragraphs is the smallest block (from the PSP)
   that holds the program with its heap reserve and its stack. The symbols
   __stack_top and __heap_end are where both stand in a whole segment. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

STACK_RESERVE = 6144;

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.startup)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    __bss_start = .;
    .bss (NOLOAD) : { *(.bss .bss.*) *(COMMON) }
    . = ALIGN(4);
    __bss_end = .;
    __stack_top = 0xFFFC;
    __heap_end = 0x10000 - STACK_RESERVE;
    __stack_reserve = STACK_RESERVE;
    __need_paragraphs = (__bss_end + HEAP_RESERVE + STACK_RESERVE + 15) / 16;
    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}

ASSERT(SIZEOF(.init_array) == 0, "no static constructors: the start-up code runs none")
ASSERT(__bss_end + HEAP_RESERVE <= __heap_end, "the program, its heap reserve and its stack do not fit one 64 KiB segment")
