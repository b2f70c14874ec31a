# The compile options every target of the project shares, in one place.
#   menu_warnings(TARGET [PROGRAM])  the warning list (errors with
#                                    MENU_WERROR, as CI builds), and for code
#                                    that also runs on DOS (PROGRAM) no RTTI.
option(MENU_WERROR "Treat warnings as errors (CI)" OFF)
set(MENU_WARNINGS -Wall -Wextra -Wshadow -Wno-missing-field-initializers)
if(MENU_WERROR)
    list(APPEND MENU_WARNINGS -Werror)
endif()

function(menu_warnings target)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${MENU_WARNINGS}>)
    if(ARGV1 STREQUAL "PROGRAM")
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>)
    endif()
endfunction()

# The sanitizers for a whole build tree: address and undefined behaviour,
# and for the fuzzers also libFuzzer's coverage hooks in every library.
function(menu_sanitize_everything withFuzzerCoverage)
    set(checks address,undefined)
    if(withFuzzerCoverage)
        set(checks fuzzer-no-link,${checks})
    endif()
    add_compile_options(-fsanitize=${checks} -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endfunction()
