# Makes the two DOS distributions from the built programs (cmake -P):
#   MENUDIST.ZIP  everything in one directory, to unpack and run there;
#   MENUSHEL.ZIP  a FreeDOS package: APPINFO\MENUSHEL.LSM, BIN\, DOC\MENUSHEL\,
#                 SOURCE\MENUSHEL\SOURCES.ZIP.
# Texts get CR LF line ends; both zips hold 8.3 names only (deflate or
# store), and every local header carries the CRC and the sizes, since
# FreeDOS's installer reads the local headers, not the central directory.
# SOURCES.ZIP keeps the source tree's long names: it is for a system that
# has them. Takes SOURCE (the source tree), BUILD (the dos build directory),
# VERSION, ZIP (Info-ZIP's zip), SITE (the project's address) and CONTACT
# (its maintainers' mail), for the LSM.
if(NOT ZIP)
    message(FATAL_ERROR "zip (Info-ZIP) is needed for the DOS zips: apt-get install zip")
endif()
# Every entry of both zips is stamped with one moment, so that two builds
# make the same zips: SOURCE_DATE_EPOCH where it is set, else the last
# commit's date, else (a tree unpacked from SOURCES.ZIP, whose files carry
# that moment) the date of CMakeLists.txt. DOS keeps local times: UTC here.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git -C ${SOURCE} log -1 --format=%ct OUTPUT_VARIABLE epoch
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE noGit)
    if(noGit OR NOT epoch)
        file(TIMESTAMP ${SOURCE}/CMakeLists.txt epoch "%s" UTC)
    endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
set(ENV{TZ} UTC)
# make_zip(ARCHIVE DIRECTORY FILES...): the files (no directory entries) in
# the order given, each stamped with the moment.
function(make_zip archive directory)
    file(REMOVE ${archive})
    execute_process(COMMAND touch -h -d @${epoch} ${ARGN} WORKING_DIRECTORY ${directory} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "the files of ${archive} could not be stamped")
    endif()
    execute_process(COMMAND ${ZIP} -q -X -D ${archive} ${ARGN}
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
# The sample as MENUSHEL.DAT, a name the package owns: the shell shows it
# where the user has no MENU.DAT, and the user's BIN\MENU.DAT (or one
# anywhere else) is never replaced by an upgrade nor taken by FDINST REMOVE.
# MORE.DAT and APPS.DAT beside it, so that MENU APPS.DAT finds it from
# anywhere.
dos_text(${SOURCE}/examples/MENU.DAT ${package}/BIN/MENUSHEL.DAT)
foreach(s MORE.DAT APPS.DAT MENU.BAT)
    dos_text(${SOURCE}/examples/${s} ${package}/BIN/${s})
endforeach()
foreach(t ${texts})
    string(TOLOWER ${t} lower)
    dos_text(${SOURCE}/dist/${lower} ${package}/DOC/MENUSHEL/${t})
endforeach()
dos_text(${SOURCE}/LICENSE ${package}/DOC/MENUSHEL/LICENSE.TXT)
# The entry's date is the moment's (string(TIMESTAMP) takes SOURCE_DATE_EPOCH).
string(TIMESTAMP entered "%Y-%m-%d" UTC)
file(WRITE ${package}/APPINFO/MENUSHEL.LSM
"Begin3\r
Title:          MENUSHEL\r
Version:        ${VERSION}\r
Entered-date:   ${entered}\r
Description:    A full-screen menu shell from a text file (MENU), and a\r
                builder that writes the menu file by asking (KESTRIL)\r
Summary:        Menu shell: a full screen of commands from MENU.DAT\r
Keywords:       menu, shell, launcher, batch, builder\r
Author:         the menu shell developers <${CONTACT}>\r
Maintained-by:  the menu shell developers <${CONTACT}>\r
Primary-site:   ${SITE}\r
Original-site:  ${SITE}\r
Platforms:      DOS, FreeDOS (386 or later)\r
Copying-policy: MIT (DOC\\MENUSHEL\\LICENSE.TXT)\r
End\r
")
# The sources: the whole tree that builds (both presets), long names and
# all, in one archive of their own; not tests/freedos, other projects'
# binaries that only the tests use (the tests skip without them).
file(GLOB_RECURSE sources RELATIVE ${SOURCE}
     ${SOURCE}/apps/* ${SOURCE}/bench/* ${SOURCE}/builder/* ${SOURCE}/cmake/* ${SOURCE}/dist/* ${SOURCE}/docs/*
     ${SOURCE}/examples/* ${SOURCE}/linux/* ${SOURCE}/packaging/* ${SOURCE}/pc/* ${SOURCE}/screen/*
     ${SOURCE}/scripts/* ${SOURCE}/shell/* ${SOURCE}/tests/*)
list(FILTER sources EXCLUDE REGEX "^tests/freedos/")
list(SORT sources)
set(sourceTree ${BUILD}/sources)
file(REMOVE_RECURSE ${sourceTree})
set(topFiles CMakeLists.txt CMakePresets.json README.md CONTRIBUTING.md LICENSE NEWS .clang-format .gitattributes .gitignore)
foreach(f ${topFiles} ${sources})
    if(EXISTS ${SOURCE}/${f})
        get_filename_component(where ${sourceTree}/${f} DIRECTORY)
        file(COPY ${SOURCE}/${f} DESTINATION ${where})
        list(APPEND inSources ${f})
    endif()
endforeach()
make_zip(${package}/SOURCE/MENUSHEL/SOURCES.ZIP ${sourceTree} ${inSources})
file(GLOB_RECURSE packaged RELATIVE ${package} ${package}/*)
list(SORT packaged)
make_zip(${BUILD}/MENUSHEL.ZIP ${package} ${packaged})
