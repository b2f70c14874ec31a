# Linux: the programs on the in-memory PC, on a terminal, the tools and the tests.
option(MENU_SANITIZE "Build with address and undefined-behaviour sanitizers" OFF)
option(MENU_FUZZ "Build the libFuzzer targets only (with clang)" OFF)
# DOS's buffer lengths on the host, so that the sanitizers watch the buffers
# the .COM programs really run out of, not the host's larger ones.
option(MENU_DOS_ROOM "Build screen/, shell/ and builder/ with DOS's buffer lengths" OFF)
if(MENU_FUZZ)
    # Every library the fuzzers link carries coverage instrumentation, so that
    # the fuzzers are guided by the code under test, not only by the harness.
    menu_sanitize_everything(TRUE)
elseif(MENU_SANITIZE)
    menu_sanitize_everything(FALSE)
endif()

# No build path in what is built: the file names in the debugging
# information and in __FILE__ are relative to the source and build trees, so
# that two builds in different directories make the same programs. Of the
# maps that fit the compiler takes the last: the build tree's, for a build
# tree inside the source tree.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)

# The programs as a distribution hardens them: position independent, a
# read-only relocation table bound at start, the stack protector, and the
# C library's checked calls (unless the flags given, a distribution's, say
# otherwise: CMAKE_C_FLAGS and CMAKE_CXX_FLAGS are honoured, and come after
# these). Not with the sanitizers, which do their own checking.
option(MENU_STATIC "Link menu and KESTRIL statically (the static terminfo and crypt libraries needed)" OFF)
if(NOT MENU_SANITIZE AND NOT MENU_FUZZ)
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_compile_options(-fstack-protector-strong)
    if(NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "_FORTIFY_SOURCE")
        # Only where the compiler optimises: the checks need it.
        add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
    endif()
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

# Where install puts things: the GNU directories (bin, man, doc, data),
# which a distribution may set; the documentation under doc/menushell. The
# Linux sample's directory is compiled in as a path from the installed bin
# (../share/menushell/linux by default), never as an absolute one.
include(GNUInstallDirs)
if(CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
    set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/menushell)
endif()
set(MENU_SAMPLE_DIR ${CMAKE_INSTALL_DATADIR}/menushell/linux)
file(RELATIVE_PATH sampleFromBin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/menushell/linux)

add_library(screen STATIC ${SCREEN_SOURCES})
# machineRoom.h: the lengths a host's buffers hold, or with MENU_DOS_ROOM DOS's
# (that header alone, copied apart: the rest of the virtual PC's, its
# textUnits.h among them, stays the virtual PC's).
if(MENU_DOS_ROOM)
    configure_file(${CMAKE_SOURCE_DIR}/pc/dos/machineRoom.h ${CMAKE_BINARY_DIR}/dosRoom/machineRoom.h COPYONLY)
    set(roomDirectory ${CMAKE_BINARY_DIR}/dosRoom ${CMAKE_SOURCE_DIR}/pc/virtual)
else()
    set(roomDirectory ${CMAKE_SOURCE_DIR}/pc/virtual)
endif()
target_include_directories(screen PUBLIC ${CMAKE_SOURCE_DIR} ${roomDirectory})
menu_warnings(screen PROGRAM)

add_library(shell STATIC ${SHELL_SOURCES})
target_link_libraries(shell PUBLIC screen)
menu_warnings(shell PROGRAM)

add_library(builder STATIC ${BUILDER_SOURCES})
target_link_libraries(builder PUBLIC screen)
menu_warnings(builder PROGRAM)

# The programs as the terminal machine runs them: built again with
# pc/terminal first, whose textUnits.h makes a character of their text one
# Unicode character in UTF-8 where the others' is a byte.
add_library(terminalscreen STATIC ${SCREEN_SOURCES} pc/terminal/textUnits.cpp)
target_include_directories(terminalscreen PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/pc/terminal
                                                 ${CMAKE_SOURCE_DIR}/pc/virtual)
menu_warnings(terminalscreen PROGRAM)

add_library(terminalshell STATIC ${SHELL_SOURCES})
target_link_libraries(terminalshell PUBLIC terminalscreen)
menu_warnings(terminalshell PROGRAM)

add_library(terminalbuilder STATIC ${BUILDER_SOURCES})
target_link_libraries(terminalbuilder PUBLIC terminalscreen)
menu_warnings(terminalbuilder PROGRAM)

add_library(virtualpc STATIC
    pc/virtual/virtualPc.cpp pc/virtual/virtualKeyboard.cpp pc/virtual/virtualVideo.cpp
    pc/virtual/virtualFiles.cpp pc/virtual/virtualDrive.cpp pc/virtual/virtualReplace.cpp pc/virtual/virtualMouse.cpp pc/virtual/pcVirtual.cpp pc/virtual/codePage437.cpp pc/virtual/textEncoding.cpp pc/virtual/characterWidth.cpp
    pc/virtual/keyNames.cpp pc/virtual/screenDump.cpp pc/virtual/scriptDriver.cpp pc/virtual/hostFile.cpp)
target_include_directories(virtualpc PUBLIC ${CMAKE_SOURCE_DIR})
menu_warnings(virtualpc)
# The terminal's characters take the columns the machine's table gives them.
target_link_libraries(terminalscreen PUBLIC virtualpc)

# The hand-off read back on the host: by the terminal run loop and the tests.
add_library(handoff STATIC linux/handOff.cpp)
target_include_directories(handoff PUBLIC ${CMAKE_SOURCE_DIR})
menu_warnings(handoff)

# The restricted mode's pure rules: the system file, trust, the items'
# environment, the audit record; for the Linux host and its tests.
add_library(restrictedrules STATIC linux/restrictedSettings.cpp linux/trustedFiles.cpp linux/account.cpp
    linux/itemEnvironment.cpp linux/audit.cpp linux/commandWords.cpp linux/itemSandbox.cpp)
target_include_directories(restrictedrules PUBLIC ${CMAKE_SOURCE_DIR})
menu_warnings(restrictedrules)

if(MENU_FUZZ)
    # The fuzzers only: everything they link is built with the sanitizers too.
    add_library(fuzzterminal STATIC pc/terminal/keyDecoder.cpp pc/terminal/terminalWriter.cpp pc/terminal/screenPainter.cpp
                pc/terminal/terminalCapabilities.cpp)
    target_include_directories(fuzzterminal PUBLIC ${CMAKE_SOURCE_DIR})
    find_path(FUZZ_TERMINFO_INCLUDE_DIR term.h PATH_SUFFIXES ncursesw ncurses)
    find_library(FUZZ_TERMINFO_LIBRARY NAMES tinfow tinfo ncursesw)
    target_include_directories(fuzzterminal PRIVATE ${FUZZ_TERMINFO_INCLUDE_DIR})
    target_link_libraries(fuzzterminal PUBLIC virtualpc ${FUZZ_TERMINFO_LIBRARY})
    add_subdirectory(tests/fuzz)
    return()
endif()

add_executable(vpc apps/vpcMain.cpp)
target_link_libraries(vpc PRIVATE shell builder virtualpc)
target_compile_definitions(vpc PRIVATE MENU_VERSION="${MENU_VERSION}")
menu_warnings(vpc)

# The terminal's key decoder needs nothing of the terminal: the terminal
# machine and the unit tests link it.
add_library(keydecoder STATIC pc/terminal/keyDecoder.cpp)
target_include_directories(keydecoder PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(keydecoder PUBLIC virtualpc)
menu_warnings(keydecoder)

# The terminal machine needs terminfo only (ncurses' tinfo library and its
# term.h), not curses itself.
find_path(TERMINFO_INCLUDE_DIR term.h PATH_SUFFIXES ncursesw ncurses)
find_library(TERMINFO_LIBRARY NAMES tinfow tinfo ncursesw)
if(TERMINFO_INCLUDE_DIR AND TERMINFO_LIBRARY)
    add_library(terminalpc STATIC pc/terminal/terminalMachine.cpp pc/terminal/terminalSession.cpp pc/terminal/screenPainter.cpp pc/terminal/terminalCapabilities.cpp pc/terminal/terminalWriter.cpp)
    target_include_directories(terminalpc PUBLIC ${CMAKE_SOURCE_DIR})
    target_include_directories(terminalpc PRIVATE ${TERMINFO_INCLUDE_DIR})
    # By name, so that a static link of the programs takes the static library.
    get_filename_component(terminfoName ${TERMINFO_LIBRARY} NAME_WE)
    string(REGEX REPLACE "^lib" "" terminfoName ${terminfoName})
    get_filename_component(terminfoDirectory ${TERMINFO_LIBRARY} DIRECTORY)
    target_link_directories(terminalpc PUBLIC ${terminfoDirectory})
    target_link_libraries(terminalpc PUBLIC keydecoder virtualpc ${terminfoName})
    menu_warnings(terminalpc)
    # The Linux host: the command lines, the run loop that carries out a
    # hand-off, the found terminal and the restricted session.
    add_library(linuxhost STATIC linux/hostPaths.cpp linux/commandLine.cpp linux/foundTerminal.cpp linux/scratchDirectory.cpp
        linux/runLoop.cpp linux/descendants.cpp linux/passwordHashes.cpp linux/restrictedSession.cpp
        linux/builderRun.cpp)
    target_compile_definitions(linuxhost PRIVATE MENU_VERSION="${MENU_VERSION}" MENU_SAMPLE_FROM_BIN="${sampleFromBin}")
    # A program of this build tree shows the source tree's sample menus: the
    # file beside it names them (linux/hostPaths.h); nothing installs it.
    file(WRITE ${CMAKE_BINARY_DIR}/menushell-build-tree "${CMAKE_SOURCE_DIR}/examples/linux\n")
    # libxcrypt: the restricted mode's password hashes; by name, so that a
    # static link takes the static library.
    find_library(CRYPT_LIBRARY NAMES crypt REQUIRED)
    # Its few byte routines of screen/ come from the screen library of the
    # program it is linked with (the terminal's, or the virtual PC's in the
    # tests): linked with one of its own, the two would mix.
    target_include_directories(linuxhost PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/pc/virtual)
    target_link_libraries(linuxhost PUBLIC terminalpc handoff restrictedrules crypt)
    menu_warnings(linuxhost)
    add_executable(menu apps/menuOnTerminal.cpp)
    target_link_libraries(menu PRIVATE linuxhost terminalshell terminalpc)
    # rmenu, a link to menu: always a restricted session, which ends with a
    # message and a record where the system file is missing or untrusted.
    add_custom_command(TARGET menu POST_BUILD COMMAND ${CMAKE_COMMAND} -E create_symlink menu
        $<TARGET_FILE_DIR:menu>/rmenu VERBATIM)
    add_executable(KESTRIL apps/kestrilOnTerminal.cpp)
    # A dynamic link by default, as distributions want it. MENU_STATIC links
    # the two programs statically instead, for a system without the shared
    # libraries; account.cpp then reads /etc/passwd itself where the
    # system's name-service modules cannot be loaded.
    if(MENU_STATIC)
        find_library(TERMINFO_STATIC_LIBRARY NAMES lib${terminfoName}.a)
        if(NOT TERMINFO_STATIC_LIBRARY)
            message(FATAL_ERROR "MENU_STATIC needs lib${terminfoName}.a (ncurses' static library)")
        endif()
        foreach(program menu KESTRIL)
            target_link_options(${program} PRIVATE -static)
            set_target_properties(${program} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        endforeach()
    endif()
    target_link_libraries(KESTRIL PRIVATE linuxhost terminalbuilder)
    add_executable(terminaldemo apps/terminalDemo.cpp)
    target_link_libraries(terminaldemo PRIVATE terminalscreen terminalpc)
    install(TARGETS menu KESTRIL RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
    install(CODE "file(CREATE_LINK menu \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/rmenu\" SYMBOLIC)")
else()
    message(WARNING "terminfo (ncurses' tinfo) not found: the terminal programs are not built")
endif()
set(mandir ${CMAKE_INSTALL_MANDIR})
# vpc is the tests' runner, a tool for developers: installed only when asked
# for, so that a package puts no generic name of its own in bin.
option(MENU_INSTALL_VPC "Install vpc, the virtual-PC runner, and its manual page" OFF)
# The licence file: a distribution that keeps its own copy of it turns it off.
option(MENU_INSTALL_LICENSE "Install LICENSE with the documentation" ON)
# OPTIONAL: after a build of only some programs, install puts in place what exists.
if(MENU_INSTALL_VPC)
    install(TARGETS vpc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
    install(FILES docs/man/vpc.1 DESTINATION ${mandir}/man1)
endif()
install(FILES docs/man/menu.1 docs/man/KESTRIL.1 DESTINATION ${mandir}/man1)
# kestril: the builder under the lower-case name Linux users type, a link
# beside the program (in the build tree too) and beside its manual page.
file(CREATE_LINK KESTRIL ${CMAKE_BINARY_DIR}/kestril SYMBOLIC)
file(CREATE_LINK KESTRIL.1 ${CMAKE_BINARY_DIR}/kestril.1 SYMBOLIC)
# rmenu's manual page is menu's, which says what the name does.
file(CREATE_LINK menu.1 ${CMAKE_BINARY_DIR}/rmenu.1 SYMBOLIC)
if(TARGET KESTRIL)
    install(FILES ${CMAKE_BINARY_DIR}/kestril DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_BINARY_DIR}/kestril.1 DESTINATION ${mandir}/man1)
endif()
if(TARGET menu)
    install(FILES ${CMAKE_BINARY_DIR}/rmenu.1 DESTINATION ${mandir}/man1)
endif()
install(FILES docs/man/menushell-file.5 DESTINATION ${mandir}/man5)
install(FILES docs/man/menu-restricted.7 DESTINATION ${mandir}/man7)
install(FILES NEWS DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(MENU_INSTALL_LICENSE)
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
# The DOS samples are examples to read, not files a program looks for.
install(FILES examples/MENU.DAT examples/MORE.DAT examples/APPS.DAT examples/MENU.BAT
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# Bash completion where bash-completion looks: its completionsdir where that
# is under the install prefix (as for a distribution's /usr), else the
# prefix's share/bash-completion/completions, which it reads through
# XDG_DATA_DIRS. One file, menu, and KESTRIL and kestril linked to it.
find_package(PkgConfig QUIET)
set(completionsDefault ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(PKG_CONFIG_FOUND)
    pkg_get_variable(systemCompletions bash-completion completionsdir)
    if(systemCompletions MATCHES "^${CMAKE_INSTALL_PREFIX}/(.+)")
        set(completionsDefault ${CMAKE_MATCH_1})
    endif()
endif()
set(MENU_BASH_COMPLETION_DIR ${completionsDefault} CACHE PATH "Where the bash completion goes, under the prefix")
file(CREATE_LINK menu ${CMAKE_BINARY_DIR}/completion-KESTRIL SYMBOLIC)
install(FILES packaging/bash-completion/menu DESTINATION ${MENU_BASH_COMPLETION_DIR})
install(FILES ${CMAKE_BINARY_DIR}/completion-KESTRIL DESTINATION ${MENU_BASH_COMPLETION_DIR} RENAME KESTRIL)
install(FILES ${CMAKE_BINARY_DIR}/completion-KESTRIL DESTINATION ${MENU_BASH_COMPLETION_DIR} RENAME kestril)
# The sample for Linux, whose items run Linux commands: where menu looks for
# a menu file that is not in the current directory (linux/hostPaths.h).
install(FILES examples/linux/MENU.DAT examples/linux/MORE.DAT DESTINATION ${MENU_SAMPLE_DIR})

# The tests need GoogleTest; a package built without them (as Debian's
# nocheck does, with BUILD_TESTING off) needs none of their tools.
option(BUILD_TESTING "Build the tests" ON)
if(BUILD_TESTING)
    enable_testing()
    add_subdirectory(tests)
endif()
add_subdirectory(bench)
