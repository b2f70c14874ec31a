// Names in capitals, as DOS keeps them (a to z only).
#pragma once
#include <cctype>
#include <string>

namespace virtualpc {
inline std::string upper(std::string s) {
    for (char& c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}
}   // namespace virtualpc
