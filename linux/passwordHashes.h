// Passwords kept as hashes (yescrypt, sha512-crypt), as the system file
// holds them.
#pragma once
#include <string>

namespace restricted {

// The most characters the menu's password prompt takes for an @NAME
// password: a longer word could never be typed there.
inline constexpr int PasswordRoom = 32;

// Whether WORD is the one HASH was made of (yescrypt or sha512-crypt).
bool wordMatchesHash(const std::string& word, const std::string& hash);
// A yescrypt hash of WORD with a fresh salt; empty when none can be made.
std::string hashOf(const std::string& word);

// menu --hash-password: a word typed twice without echo, its hash printed;
// the exit code.
int printPasswordHash();

}   // namespace restricted
