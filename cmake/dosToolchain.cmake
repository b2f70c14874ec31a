# MS-DOS .COM programs from the host g++: 16-bit real-mode code (i386 and up),
# one 64 KiB segment, linked by ld with pc/dos/com.ld and cut to a flat binary.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(MENU_TARGET_DOS ON CACHE BOOL "" FORCE)

set(DOS_CODE_FLAGS "-m16 -march=i386 -Os -ffreestanding -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector -fcf-protection=none -fno-delete-null-pointer-checks --param=min-pagesize=0 -ffunction-sections -fdata-sections -mregparm=3 -mpreferred-stack-boundary=2")
set(CMAKE_C_FLAGS_INIT "${DOS_CODE_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${DOS_CODE_FLAGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXECUTABLE_SUFFIX ".elf")
