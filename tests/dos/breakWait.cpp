// BRKWAIT: writes STARTED.TXT, then polls DOS for keys until an "n" comes
// and writes SURVIVED.TXT. A Ctrl+C or Ctrl+Break that DOS acts on ends it
// before that (the batch then asks whether to stop, and "n" goes on).
#include "pc/pc.h"

static void touch(const char* name) {
    i16 f = dosCreate(name);
    if (f >= 0) dosClose(f);
}

int breakWaitMain(int, const char* const*) {
    touch("STARTED.TXT");
    for (;;) {
        if (dosInputStatus() && dosReadNoEcho() == 'n') break;
    }
    touch("SURVIVED.TXT");
    return 0;
}
