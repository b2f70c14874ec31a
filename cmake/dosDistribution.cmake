# Makes the two DOS distributions from the built programs (cmake -P):
#   MENUDIST.ZIP  everything in one directory, to unpack and run there;
#   MENUSHEL.ZIP  a FreeDOS package: APPINFO\MENUSHEL.LSM, BIN\, DOC\MENUSHEL\,
#                 SOURCE\MENUSHEL\SOURCES.ZIP.
# Texts get CR LF line ends; both zips hold 8.3 names only (deflate or
# store), and every local header carries the CRC and the sizes, since
# FreeDOS's installer reads the local headers, not the central directory.
# SOURCES.ZIP keeps the source tree's long names: it is for a system that
# has them. Takes SOURCE (the source tree), BUILD (the dos build directory),
# VERSION, ZIP (Info-ZIP's zip).
if(NOT ZIP)
    message(FATAL_ERROR "zip (Info-ZIP) is needed for the DOS zips: apt-get install zip")
endif()
function(make_zip archive directory)
    file(REMOVE ${archive})
    execute_process(COMMAND ${ZIP} -q -X -D -r ${archive} ${ARGN}
                    WORKING_DIRECTORY ${directory} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${archive} could not be made")
    endif()
endfunction()
function(dos_text from to)
    file(READ ${from} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${to} "${text}")
endfunction()

set(programs MENUSH.COM KESTRIL.COM)
set(samples MENU.DAT MORE.DAT)
set(texts README.TXT INSTALL.TXT USING.TXT BUILDER.TXT)

# The plain zip.
set(plain ${BUILD}/dist)
file(REMOVE_RECURSE ${plain})
file(MAKE_DIRECTORY ${plain})
foreach(p ${programs})
    file(COPY ${BUILD}/${p} DESTINATION ${plain})
endforeach()
foreach(s ${samples} APPS.DAT MENU.BAT)
    dos_text(${SOURCE}/examples/${s} ${plain}/${s})
endforeach()
foreach(t ${texts})
    string(TOLOWER ${t} lower)
    dos_text(${SOURCE}/dist/${lower} ${plain}/${t})
endforeach()
dos_text(${SOURCE}/LICENSE ${plain}/LICENSE.TXT)
make_zip(${BUILD}/MENUDIST.ZIP ${plain} ${programs} ${samples} APPS.DAT MENU.BAT ${texts} LICENSE.TXT)

# The FreeDOS package.
set(package ${BUILD}/package)
file(REMOVE_RECURSE ${package})
file(MAKE_DIRECTORY ${package}/APPINFO ${package}/BIN ${package}/DOC/MENUSHEL ${package}/SOURCE/MENUSHEL)
foreach(p ${programs})
    file(COPY ${BUILD}/${p} DESTINATION ${package}/BIN)
endforeach()
# APPS.DAT beside MENU.DAT, so that MENU APPS.DAT finds it from anywhere.
foreach(s ${samples} APPS.DAT MENU.BAT)
    dos_text(${SOURCE}/examples/${s} ${package}/BIN/${s})
endforeach()
foreach(t ${texts})
    string(TOLOWER ${t} lower)
    dos_text(${SOURCE}/dist/${lower} ${package}/DOC/MENUSHEL/${t})
endforeach()
dos_text(${SOURCE}/LICENSE ${package}/DOC/MENUSHEL/LICENSE.TXT)
string(TIMESTAMP today "%Y-%m-%d" UTC)
file(WRITE ${package}/APPINFO/MENUSHEL.LSM
"Begin3\r
Title:          MENUSHEL\r
Version:        ${VERSION}\r
Entered-date:   ${today}\r
Description:    A full-screen menu shell from a text file (MENU), and a\r
                builder that writes the menu file by asking (KESTRIL)\r
Keywords:       menu, shell, launcher, batch, builder\r
Author:         the menu shell developers\r
Maintained-by:  the menu shell developers\r
Platforms:      DOS, FreeDOS (386 or later)\r
Copying-policy: MIT (DOC\\MENUSHEL\\LICENSE.TXT)\r
End\r
")
# The sources, long names and all, in one archive of their own.
file(GLOB_RECURSE sources RELATIVE ${SOURCE}
     ${SOURCE}/shell/* ${SOURCE}/builder/* ${SOURCE}/screen/* ${SOURCE}/pc/* ${SOURCE}/cmake/*
     ${SOURCE}/examples/* ${SOURCE}/dist/* ${SOURCE}/docs/man/*)
make_zip(${package}/SOURCE/MENUSHEL/SOURCES.ZIP ${SOURCE} CMakeLists.txt CMakePresets.json README.md LICENSE ${sources})
make_zip(${BUILD}/MENUSHEL.ZIP ${package} APPINFO BIN DOC SOURCE)
