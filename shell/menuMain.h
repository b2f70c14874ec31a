// The menu shell's entry point and version, for the hosts that start it.
#pragma once

extern const char versionText[];
int menuMain(int argc, const char* const* argv);
