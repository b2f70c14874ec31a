/* A .COM program: one 64 KiB segment, loaded at offset 100h after the PSP.
   Code, data, bss, the heap reserve and the stack must all fit. */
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
    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}

ASSERT(SIZEOF(.init_array) == 0, "no static constructors: the start-up code runs none")
ASSERT(__bss_end + HEAP_RESERVE <= __heap_end, "the program, its heap reserve and its stack do not fit one 64 KiB segment")
