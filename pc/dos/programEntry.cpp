// Binds the start-up code to one program's entry (PROGRAM_MAIN, set by the build).
#include "pc/pc.h"

int PROGRAM_MAIN(int argc, const char* const* argv);

extern "C" int programMain(int argc, const char* const* argv) {
    return PROGRAM_MAIN(argc, argv);
}
