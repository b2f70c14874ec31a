// menu as the whole interface of a login: the session of the system file,
// whose items, menus, passwords and ways out the administrator chooses.
#pragma once

namespace restricted {

// The name that is always a restricted session, as rbash is for bash.
inline constexpr char RestrictedName[] = "rmenu";

// Whether this run is a restricted session: started as rmenu (whatever the
// system file), asked for with --restricted (an ssh ForceCommand), started
// from an item of one, or a login shell (argv[0] from "-", or sshd's
// "-c WORDS") where the system file exists.
bool restrictedSessionWanted(int argc, char** argv);

// Whether ARGV0 names rmenu: its last step, a login's "-" before it.
bool calledRestricted(const char* argv0);

// The session: the system file read and trusted, the environment built
// from nothing, the main menu's cycle with the machine's limits; its exit
// code.
int runRestrictedSession(int argc, char** argv);

}   // namespace restricted
