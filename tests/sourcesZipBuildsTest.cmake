# SOURCES.ZIP of the FreeDOS package is the buildable tree: unpacked into a
# scratch directory, it configures and builds the dos preset, and the
# programs it makes are those of the build that packed it. Takes DOS_BUILD
# (the dos preset's tree) and SCRATCH.
set(sources ${DOS_BUILD}/package/SOURCE/MENUSHEL/SOURCES.ZIP)
if(NOT EXISTS ${sources})
    message(STATUS "the DOS build is missing")
    return()
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(ARCHIVE_EXTRACT INPUT ${sources} DESTINATION ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} --preset dos WORKING_DIRECTORY ${SCRATCH} OUTPUT_QUIET
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "the unpacked SOURCES.ZIP does not configure the dos preset")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build --preset dos -j 4 WORKING_DIRECTORY ${SCRATCH} OUTPUT_QUIET
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "the unpacked SOURCES.ZIP does not build the dos preset")
endif()
foreach(program MENUSH.COM KESTRIL.COM)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/build/dos/${program} ${DOS_BUILD}/${program}
                    RESULT_VARIABLE differ)
    if(differ)
        message(FATAL_ERROR "${program} built from SOURCES.ZIP differs from the packed build's")
    endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "SOURCES.ZIP builds the same MENUSH.COM and KESTRIL.COM")
