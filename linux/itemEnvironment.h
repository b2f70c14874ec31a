// The environment a restricted session's items get, built from nothing.
#pragma once
#include "linux/restrictedSettings.h"

#include <string>
#include <vector>

namespace restricted {

// The environment the items get, built from nothing: the account's HOME,
// USER and LOGNAME, TERM and the locale where they look safe, the settings'
// PATH and env lines, and what keeps pagers and editors from a shell.
std::vector<std::string> itemEnvironment(const Settings& settings, const std::vector<std::string>& found);

}   // namespace restricted
