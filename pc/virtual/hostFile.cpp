#include "pc/virtual/hostFile.h"

#include <fstream>
#include <iterator>

namespace virtualpc {

bool readHostFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string hostFileBytes(const std::string& path) {
    std::string bytes;
    readHostFile(path, bytes);
    return bytes;
}

}  // namespace virtualpc
