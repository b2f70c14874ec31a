/*
 * Finds the real user's password entry through the system's database, or else by scanning
 * /etc/passwd, leaving an empty name and home "/" when neither has it.
 */
#include "linux/account.h"

#include <cstdio>
#include <pwd.h>
#include <unistd.h>

namespace restricted {

Account thisAccount() {
    struct passwd entry, *found = nullptr;
    char buffer[4096];
    Account account;
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found) {
        found = nullptr;
        if (FILE* file = std::fopen("/etc/passwd", "re")) {
            while (fgetpwent_r(file, &entry, buffer, sizeof buffer, &found) == 0 && found)
                if (found->pw_uid == getuid()) break;
            (void)std::fclose(file);
        }
    }
    if (found && found->pw_uid == getuid()) {
        // Copied now, since the entry's pointers lead into the local buffer.
        account.name = found->pw_name;
        account.home = found->pw_dir;
    }
    return account;
}

}   // namespace restricted
