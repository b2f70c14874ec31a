// Runs DOS programs in DOSBox, headless, in a scratch drive C:.
#pragma once
#include "tests/support/machineHarness.h"

#include <string>

namespace testing_support {

// The .COM files of the dos preset; empty when they are not built.
std::string dosBuildDirectory();
bool dosboxAvailable();
// Whether a program of that name is on the PATH.
bool toolInstalled(const char* tool);

struct DosMachine {
    ScratchDirectory drive;
    // Copies MENUSH.COM, KESTRIL.COM and the test helpers onto drive C:.
    DosMachine();
    // Runs BATCH (text of a .BAT, CR LF added) as C:\RUN.BAT; false when DOSBox
    // did not finish in time.
    bool runBatch(const std::string& batch, int timeoutSeconds = 60);
    // With fullDrive, the files in C:\FULL are on drive D:, a small disk
    // with no room left (a tmpfs in a mount namespace of the test's own),
    // and are put back in C:\FULL afterwards. False where no namespace can
    // be made.
    bool fullDrive = false;
    static bool fullDriveAvailable();
    std::string log;
};

// A screen saved by SCRSAVE.COM as the text dump of the virtual PC (the
// border is not known on DOS and reads 0).
std::string savedScreenDump(const std::string& bytes);

}   // namespace testing_support
