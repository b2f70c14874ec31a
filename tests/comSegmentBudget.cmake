# Each DOS program leaves MARGIN bytes free in its 64 KiB segment after its
# code, data, bss, heap reserve and stack, read from the ELF beside the .COM
# in the dos preset's build (DIR). The linker refuses a program only when
# nothing is left; this fails while there is still room to act. Without
# the DOS build the test is skipped, unless the test command asked for the
# DOS tests (MENU_REQUIRE_DOS).
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/comSegment.cmake)
foreach(pair MENUSH.COM:menucom KESTRIL.COM:kestrilcom)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 program)
    list(GET pair 1 elf)
    if(NOT EXISTS ${DIR}/${elf})
        if(DEFINED ENV{MENU_REQUIRE_DOS})
            message(FATAL_ERROR "${DIR}/${elf} is missing: build the dos preset")
        endif()
        message("the DOS build is missing")
        return()
    endif()
    com_segment(${DIR}/${elf} s)
    set(figures "code+data ${s_code}, bss ${s_bss}, heap reserve ${s_reserve}, stack ${s_stack}")
    if(s_free LESS MARGIN)
        message(SEND_ERROR "${program}: ${s_free} bytes free in its segment, under the margin of ${MARGIN} "
                           "(${figures})")
    else()
        message("${program}: ${s_free} bytes free in its segment, over the margin of ${MARGIN} (${figures})")
    endif()
endforeach()
