// Whole files of the host, for the tools and tests around the machines.
#pragma once
#include <string>

namespace virtualpc {

// The bytes of the file at PATH; false (and nothing) when it cannot be read.
bool readHostFile(const std::string& path, std::string& bytes);
// The same, empty when the file cannot be read.
std::string hostFileBytes(const std::string& path);

}   // namespace virtualpc
