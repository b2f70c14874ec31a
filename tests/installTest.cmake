file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
    message(FATAL_ERROR "cmake --install failed")
endif()
# What a default install puts in place, and what it must not: vpc, the
# tests' runner, only with MENU_INSTALL_VPC; no manual page of a name that
# another package owns.
set(present bin/menu bin/rmenu bin/KESTRIL bin/kestril share/man/man1/menu.1 share/man/man1/KESTRIL.1
    share/man/man1/kestril.1 share/man/man1/rmenu.1 share/man/man5/menushell-file.5 share/man/man7/menu-restricted.7
    share/menushell/linux/MENU.DAT share/doc/menushell/NEWS share/doc/menushell/LICENSE
    share/doc/menushell/examples/MENU.DAT share/doc/menushell/examples/MENU.BAT
    share/bash-completion/completions/menu share/bash-completion/completions/KESTRIL
    share/bash-completion/completions/kestril)
set(absent bin/vpc share/man/man1/vpc.1 share/man/man5/menufile.5 share/menushell/examples)
foreach(f ${present})
    if(NOT EXISTS ${PREFIX}/${f})
        message(FATAL_ERROR "missing after install: ${f}")
    endif()
endforeach()
foreach(f ${absent})
    if(EXISTS ${PREFIX}/${f} OR IS_SYMLINK ${PREFIX}/${f})
        message(FATAL_ERROR "installed though it should not be: ${f}")
    endif()
endforeach()
# The link runs the builder.
execute_process(COMMAND ${PREFIX}/bin/kestril --version OUTPUT_VARIABLE version RESULT_VARIABLE failed)
if(failed OR NOT version MATCHES "^KESTRIL ")
    message(FATAL_ERROR "bin/kestril --version gave ${failed}: ${version}")
endif()
if(NOT IS_SYMLINK ${PREFIX}/bin/rmenu)
    message(FATAL_ERROR "bin/rmenu is not a link to menu")
endif()
file(REMOVE_RECURSE ${PREFIX})
message(STATUS "installed and found: programs, manual pages, examples")
