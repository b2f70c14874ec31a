# The Linux programs as linked: by default dynamic and hardened (position
# independent, RELRO bound at start, the stack protector and the C
# library's checked calls in use); with MENU_STATIC, static. Takes
# PROGRAMS (paths), STATIC (ON or OFF), READELF.
foreach(program ${PROGRAMS})
    execute_process(COMMAND ${READELF} -W -h -l -d --dyn-syms ${program} OUTPUT_VARIABLE elf RESULT_VARIABLE failed
                    ERROR_QUIET)
    if(failed)
        message(FATAL_ERROR "readelf cannot read ${program}")
    endif()
    if(STATIC)
        set(wanted "Type: +EXEC")
        set(unwanted "\\(NEEDED\\)" "\\.interp")
    else()
        # What each mark shows: a PIE, the relocations read-only after start,
        # all of them bound at start, the protector and the checked calls.
        set(wanted "Type: +DYN" "GNU_RELRO" "FLAGS_1\\)[^\n]*NOW[^\n]*PIE" "__stack_chk_fail" "__[a-z]+_chk@")
        set(unwanted)
    endif()
    foreach(mark ${wanted})
        if(NOT elf MATCHES "${mark}")
            message(FATAL_ERROR "${program}: no ${mark} in what readelf shows")
        endif()
    endforeach()
    foreach(mark ${unwanted})
        if(elf MATCHES "${mark}")
            message(FATAL_ERROR "${program}: ${mark} in what readelf shows, though it is linked statically")
        endif()
    endforeach()
endforeach()
message(STATUS "linked as wanted (static: ${STATIC}): ${PROGRAMS}")
