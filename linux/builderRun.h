// KESTRIL on Linux: the menu file its words name, and one KESTRIL at a time
// in a menu file's directory.
#pragma once
#include <string>
#include <vector>

namespace linuxhost {

// The menu file KESTRIL's words name (its rule: the last word that is not
// an option; MENU.DAT without one).
std::string builderFileNamed(const std::vector<std::string>& args);

// Locks the directory of MENUFILE (the file a link names: its directory)
// for this KESTRIL: a second one, which would meet the first one's scratch
// files, is refused with a line that says so. The lock ends with the
// process. The lock's descriptor (0 where the directory cannot be opened:
// the builder itself says what is wrong with it), -1 when refused.
int lockMenuDirectory(const std::string& menuFile);

}   // namespace linuxhost
