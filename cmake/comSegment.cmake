# How a .COM uses its 64 KiB segment, read from the symbols pc/dos/com.ld
# gives its ELF: com_segment(ELF PREFIX) sets PREFIX_code (code and data
# after the PSP), PREFIX_bss, PREFIX_reserve (the heap reserve the program
# asked for), PREFIX_free (what is left of the heap beyond that reserve:
# the linker fails the build when it would be below 0), PREFIX_stack and
# PREFIX_need (the smallest block of memory, from the PSP, it runs in).
function(com_segment elf prefix)
    execute_process(COMMAND nm ${elf} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "nm cannot read ${elf}")
    endif()
    foreach(name __bss_start __bss_end __heap_end __stack_top __need_paragraphs HEAP_RESERVE)
        string(REGEX MATCH "([0-9a-f]+) [A-Za-z] ${name}\n" m "${symbols}")
        if(NOT m)
            message(FATAL_ERROR "${elf} has no symbol ${name}")
        endif()
        math(EXPR ${name} "0x${CMAKE_MATCH_1}")
    endforeach()
    math(EXPR code "${__bss_start} - 256")
    math(EXPR bss "${__bss_end} - ${__bss_start}")
    math(EXPR free "${__heap_end} - ${__bss_end} - ${HEAP_RESERVE}")
    math(EXPR stack "${__stack_top} - ${__heap_end}")
    set(${prefix}_code ${code} PARENT_SCOPE)
    set(${prefix}_bss ${bss} PARENT_SCOPE)
    set(${prefix}_reserve ${HEAP_RESERVE} PARENT_SCOPE)
    set(${prefix}_free ${free} PARENT_SCOPE)
    set(${prefix}_stack ${stack} PARENT_SCOPE)
    math(EXPR need "${__need_paragraphs} * 16")
    set(${prefix}_need ${need} PARENT_SCOPE)
endfunction()
