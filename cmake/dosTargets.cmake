# The DOS programs: MENUSH.COM (the shell, started by MENU.BAT) and KESTRIL.COM, and the helpers the DOS tests use.
set(COM_SCRIPT ${CMAKE_SOURCE_DIR}/pc/dos/com.ld)
set(CMAKE_CXX_LINK_EXECUTABLE
    "ld -m elf_i386 --gc-sections --no-warn-rwx-segments -T ${COM_SCRIPT} <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

add_library(dosscreen STATIC ${SCREEN_SOURCES})
add_library(dosshell STATIC ${SHELL_SOURCES})
add_library(dosbuilder STATIC ${BUILDER_SOURCES})
add_library(dospc STATIC pc/dos/pcDos.cpp pc/dos/runtime.cpp pc/dos/startup.S pc/dos/keyboardGuard.S pc/dos/processGuard.S)
foreach(lib dosscreen dosshell dosbuilder dospc)
    # machineRoom.h: the lengths DOS's buffers hold.
    target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/pc/dos)
    menu_warnings(${lib})
endforeach()

# add_dos_program(NAME COMNAME ENTRY HEAP_BYTES LIBRARIES...)
function(add_dos_program name comName entry heapBytes)
    add_executable(${name} pc/dos/programEntry.cpp)
    target_compile_definitions(${name} PRIVATE PROGRAM_MAIN=${entry})
    menu_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARGN} dospc)
    target_link_options(${name} PRIVATE --defsym=HEAP_RESERVE=${heapBytes} -Map=${name}.map)
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${COM_SCRIPT})
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND objcopy -O binary $<TARGET_FILE:${name}> ${CMAKE_BINARY_DIR}/${comName}
        COMMAND ${CMAKE_COMMAND} -DELF=$<TARGET_FILE:${name}> -DCOM=${CMAKE_BINARY_DIR}/${comName}
                -P ${CMAKE_SOURCE_DIR}/cmake/comSizeReport.cmake
        VERBATIM)
endfunction()

add_dos_program(menucom MENUSH.COM menuMain 8192 dosshell dosscreen)
add_dos_program(kestrilcom KESTRIL.COM kestrilMain 0 dosbuilder dosscreen)
add_dos_program(screentestcom SCRTEST.COM screenTestMain 0 dosscreen)
target_sources(screentestcom PRIVATE tests/dos/screenTestProgram.cpp)
add_dos_program(screensavecom SCRSAVE.COM screenSaveMain 0 dosscreen)
target_sources(screensavecom PRIVATE tests/dos/screenSave.cpp)
add_dos_program(keystuffcom KEYSTUFF.COM keyStuffMain 0 dosscreen)
target_sources(keystuffcom PRIVATE tests/dos/keyStuff.cpp)
add_dos_program(breakwaitcom BRKWAIT.COM breakWaitMain 0 dosscreen)
target_sources(breakwaitcom PRIVATE tests/dos/breakWait.cpp)
add_dos_program(breakstatecom BRKSTATE.COM breakStateMain 0 dosscreen)
target_sources(breakstatecom PRIVATE tests/dos/breakState.cpp)
add_dos_program(residentprobecom PROBE.COM residentProbeMain 0 dosscreen)
target_sources(residentprobecom PRIVATE tests/dos/residentProbe.cpp tests/dos/residentProbe.S)
add_dos_program(smallblockcom SMALLRUN.COM smallBlockMain 0 dosscreen)
target_sources(smallblockcom PRIVATE tests/dos/smallBlock.cpp tests/dos/smallBlock.S)
add_dos_program(noguardcom NOGUARD.COM menuMain 8192 dosshell dosscreen)
target_sources(noguardcom PRIVATE tests/dos/noGuard.cpp)
add_dos_program(dosservicescom DOSSERV.COM dosServicesProbeMain 0 dosscreen)
target_sources(dosservicescom PRIVATE tests/dos/dosServicesProbe.cpp)

# The DOS distributions: the plain zip and the FreeDOS package.
find_program(ZIP_PROGRAM zip)
if(NOT ZIP_PROGRAM)
    message(FATAL_ERROR "zip (Info-ZIP) is needed for the DOS zips: apt-get install zip")
endif()
file(GLOB distInputs ${CMAKE_SOURCE_DIR}/examples/* ${CMAKE_SOURCE_DIR}/dist/* ${CMAKE_SOURCE_DIR}/NEWS)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/MENUDIST.ZIP ${CMAKE_BINARY_DIR}/MENUSHEL.ZIP
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DBUILD=${CMAKE_BINARY_DIR} -DVERSION=${MENU_VERSION} -DZIP=${ZIP_PROGRAM}
            "-DSITE=${MENU_SITE}" "-DCONTACT=${MENU_CONTACT}"
            -P ${CMAKE_SOURCE_DIR}/cmake/dosDistribution.cmake
    DEPENDS menucom kestrilcom ${distInputs} ${CMAKE_SOURCE_DIR}/cmake/dosDistribution.cmake
    VERBATIM)
add_custom_target(dosdist ALL DEPENDS ${CMAKE_BINARY_DIR}/MENUDIST.ZIP ${CMAKE_BINARY_DIR}/MENUSHEL.ZIP)
