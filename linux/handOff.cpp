#include "linux/handOff.h"
#include "screen/handOffWords.h"

#include <vector>

namespace handoff {
namespace {

std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find(HandOffLineEnd, start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + sizeof HandOffLineEnd - 1;
    }
    return lines;
}

bool isDriveLine(const std::string& line) {
    return line.size() == 2 && line[1] == ':';
}

bool isDirectoryLine(const std::string& line) {
    return line.compare(0, sizeof DirectoryLineStart - 1, DirectoryLineStart) == 0;
}

// Whether LINES from AT to END are the change of directory and of drive
// that starts either form, and nothing else.
bool readWayThere(const std::vector<std::string>& lines, size_t at, size_t end, HandOff* h) {
    if (at < end && isDirectoryLine(lines[at])) h->directory = lines[at++].substr(sizeof DirectoryLineStart - 1);
    if (at < end && isDriveLine(lines[at])) h->drive = lines[at++];
    return at == end;
}

}   // namespace

bool readHandOff(const std::string& bytes, HandOff* h) {
    *h = HandOff();
    std::vector<std::string> lines = linesOf(bytes);
    size_t at = 0, end = lines.size();
    if (end == 0 || lines[end - 1] != WayBackLine) {
        h->leaves = true;
        return readWayThere(lines, at, end, h);
    }
    if (lines[0].compare(0, sizeof PlaceLineStart - 1, PlaceLineStart) == 0)
        h->place = lines[at++].substr(sizeof PlaceLineStart - 1);
    // From the end: MENU.BAT, the drive and the directory the menu started
    // in, the pause; the line before them is the command, whatever it says.
    end--;
    if (end > at && isDriveLine(lines[end - 1])) end--;
    if (end == at || !isDirectoryLine(lines[end - 1])) return false;
    end--;
    if (end > at && lines[end - 1] == PauseLine) {
        h->pause = true;
        end--;
    }
    if (end == at) return false;
    h->command = lines[--end];
    while (!h->command.empty() && h->command.back() == ' ') h->command.pop_back();
    return readWayThere(lines, at, end, h) && !h->command.empty();
}

}   // namespace handoff
