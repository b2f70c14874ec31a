# Prints how a .COM uses its 64 KiB segment, and the smallest block of
# memory it runs in, from the symbols of its ELF.
include(${CMAKE_CURRENT_LIST_DIR}/comSegment.cmake)
com_segment(${ELF} segment)
file(SIZE ${COM} comSize)
get_filename_component(comName ${COM} NAME)
math(EXPR needKiB "(${segment_need} + 1023) / 1024")
message(STATUS "${comName}: file ${comSize} bytes; code+data ${segment_code}, bss ${segment_bss}, "
               "heap reserve ${segment_reserve}, stack ${segment_stack}, free ${segment_free} (of 65536); "
               "runs in ${segment_need} bytes (${needKiB} KiB) or more")
