# The DOS programs: MENU.COM and KESTRIL.COM, and the helpers the DOS tests use.
set(WARNINGS -Wall -Wextra -Wshadow -Wno-missing-field-initializers)
set(COM_SCRIPT ${CMAKE_SOURCE_DIR}/pc/dos/com.ld)
set(CMAKE_CXX_LINK_EXECUTABLE
    "ld -m elf_i386 --gc-sections --no-warn-rwx-segments -T ${COM_SCRIPT} <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

add_library(dosscreen STATIC ${SCREEN_SOURCES})
add_library(dosshell STATIC ${SHELL_SOURCES})
add_library(dosbuilder STATIC ${BUILDER_SOURCES})
add_library(dospc STATIC pc/dos/pcDos.cpp pc/dos/runtime.cpp pc/dos/startup.S pc/dos/keyboardGuard.S)
foreach(lib dosscreen dosshell dosbuilder dospc)
    target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${lib} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${WARNINGS}>)
endforeach()

# add_dos_program(NAME COMNAME ENTRY HEAP_BYTES LIBRARIES...)
function(add_dos_program name comName entry heapBytes)
    add_executable(${name} pc/dos/programEntry.cpp)
    target_compile_definitions(${name} PRIVATE PROGRAM_MAIN=${entry})
    target_compile_options(${name} PRIVATE ${WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARGN} dospc)
    target_link_options(${name} PRIVATE --defsym=HEAP_RESERVE=${heapBytes} -Map=${name}.map)
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${COM_SCRIPT})
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND objcopy -O binary $<TARGET_FILE:${name}> ${CMAKE_BINARY_DIR}/${comName}
        COMMAND ${CMAKE_COMMAND} -DELF=$<TARGET_FILE:${name}> -DCOM=${CMAKE_BINARY_DIR}/${comName}
                -P ${CMAKE_SOURCE_DIR}/cmake/comSizeReport.cmake
        VERBATIM)
endfunction()

add_dos_program(menucom MENU.COM menuMain 8192 dosshell dosscreen)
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
add_dos_program(noguardcom NOGUARD.COM menuMain 8192 dosshell dosscreen)
target_sources(noguardcom PRIVATE tests/dos/noGuard.cpp)

# The DOS distribution: a zip of 8.3 names with CR LF texts.
set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/MENUDIST.ZIP
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/MENU.COM ${CMAKE_BINARY_DIR}/KESTRIL.COM
            ${CMAKE_SOURCE_DIR}/examples/MENU.DAT ${CMAKE_SOURCE_DIR}/examples/GAMES.DAT
            ${CMAKE_SOURCE_DIR}/examples/MENU.BAT ${DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/dist/readme.txt -DOUT=${DIST_DIR}/README.TXT
            -P ${CMAKE_SOURCE_DIR}/cmake/crlfText.cmake
    COMMAND ${CMAKE_COMMAND} -E chdir ${DIST_DIR} ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/MENUDIST.ZIP
            --format=zip MENU.COM KESTRIL.COM MENU.DAT GAMES.DAT MENU.BAT README.TXT
    DEPENDS menucom kestrilcom ${CMAKE_SOURCE_DIR}/dist/readme.txt ${CMAKE_SOURCE_DIR}/examples/MENU.DAT
            ${CMAKE_SOURCE_DIR}/examples/GAMES.DAT ${CMAKE_SOURCE_DIR}/examples/MENU.BAT
    VERBATIM)
add_custom_target(dosdist ALL DEPENDS ${CMAKE_BINARY_DIR}/MENUDIST.ZIP)
