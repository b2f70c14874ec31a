# Two builds of the source tree in two directories of different names make
# the same menu and KESTRIL, byte for byte, and neither program holds the
# path of its build or source tree. Takes SOURCE, BUILD (a scratch
# directory), BUILD_TYPE.
file(REMOVE_RECURSE ${BUILD})
set(programs menu KESTRIL)
foreach(tree first second-tree-of-another-name)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD}/${tree} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
                    OUTPUT_QUIET RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "configuring in ${BUILD}/${tree} failed")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD}/${tree} -j 4 --target ${programs}
                    OUTPUT_QUIET RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "building in ${BUILD}/${tree} failed")
    endif()
    foreach(p ${programs})
        foreach(path ${SOURCE} ${BUILD}/${tree})
            file(STRINGS ${BUILD}/${tree}/${p} found REGEX "${path}")
            if(found)
                list(GET found 0 shown)
                message(FATAL_ERROR "${tree}/${p} holds the path ${path}: ${shown}")
            endif()
        endforeach()
    endforeach()
endforeach()
foreach(p ${programs})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILD}/first/${p}
                            ${BUILD}/second-tree-of-another-name/${p} RESULT_VARIABLE differ)
    if(differ)
        message(FATAL_ERROR "${p} differs between the two builds")
    endif()
endforeach()
file(REMOVE_RECURSE ${BUILD})
message(STATUS "the two builds made the same ${programs}")
