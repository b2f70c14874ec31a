// The account the program runs for, from the password database.
#pragma once
#include <string>

namespace restricted {

struct Account {
    std::string name, home = "/";
};

// The account of the real user, from the password database; a static
// program may lack the system's database modules, and then reads
// /etc/passwd itself.
Account thisAccount();

}   // namespace restricted
