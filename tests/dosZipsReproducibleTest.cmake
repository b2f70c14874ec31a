# The DOS zips are the same from two builds: the programs copied into two
# scratch build directories with different file dates, the distribution
# made in each, and MENUDIST.ZIP and MENUSHEL.ZIP compared byte for byte.
# Takes SOURCE, DOS_BUILD (the dos preset's tree), SCRATCH, VERSION, ZIP.
if(NOT EXISTS ${DOS_BUILD}/MENUSH.COM)
    message(STATUS "the DOS build is missing")
    return()
endif()
file(REMOVE_RECURSE ${SCRATCH})
set(stamp 1)
foreach(tree first second)
    file(MAKE_DIRECTORY ${SCRATCH}/${tree})
    foreach(program MENUSH.COM KESTRIL.COM)
        file(COPY ${DOS_BUILD}/${program} DESTINATION ${SCRATCH}/${tree})
        execute_process(COMMAND touch -d @${stamp} ${SCRATCH}/${tree}/${program})
    endforeach()
    set(stamp 1000000000)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DBUILD=${SCRATCH}/${tree} -DVERSION=${VERSION}
                            -DZIP=${ZIP} -DSITE=https://example.org -DCONTACT=someone@example.org
                            -P ${SOURCE}/cmake/dosDistribution.cmake RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "the distribution could not be made in ${tree}")
    endif()
endforeach()
foreach(zip MENUDIST.ZIP MENUSHEL.ZIP package/SOURCE/MENUSHEL/SOURCES.ZIP)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/first/${zip} ${SCRATCH}/second/${zip}
                    RESULT_VARIABLE differ)
    if(differ)
        message(FATAL_ERROR "${zip} differs between the two builds")
    endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "the two builds made the same zips")
