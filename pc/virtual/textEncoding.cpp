/*
 * Splits UTF-8 text into characters and finds the screen cell for each; codeOf decodes both for
 * the validity check and for the code page lookup.
 */
#include "pc/virtual/textEncoding.h"
#include "pc/virtual/codePage437.h"

namespace virtualpc {

namespace {

// The length of the UTF-8 sequence a lead byte starts, 0 for none.
size_t sequenceLength(unsigned char lead) {
    return lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
}

}   // namespace

// Needs a non-empty, well-formed sequence. For C3 A9 the lead gives 3, and 3 << 6 | 29h is E9h.
char32_t codeOf(const std::string& character) {
    unsigned char lead = (unsigned char)character[0];
    size_t n = character.size();
    char32_t code = n == 1 ? lead : n == 2 ? (lead & 0x1F) : n == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (size_t i = 1; i < n; i++) code = (code << 6) | ((unsigned char)character[i] & 0x3F);
    return code;
}

// On false, the characters before the bad one remain in the list.
bool utf8Characters(const std::string& bytes, std::vector<std::string>* characters) {
    characters->clear();
    for (size_t i = 0; i < bytes.size();) {
        size_t n = sequenceLength((unsigned char)bytes[i]);
        // The length is tested before the continuation bytes are read, so a cut-off sequence never
        // reads past the end.
        if (n == 0 || bytes[i] == 0 || i + n > bytes.size()) return false;
        for (size_t k = 1; k < n; k++)
            if (((unsigned char)bytes[i + k] & 0xC0) != 0x80) return false;
        std::string character = bytes.substr(i, n);
        char32_t code = codeOf(character);
        // Overlong forms, surrogates and codes past Unicode are not UTF-8.
        char32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : n == 4 ? 0x10000 : 0;
        if (code < least || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) return false;
        characters->push_back(character);
        i += n;
    }
    return true;
}

unsigned char cellOfCharacter(const std::string& character) {
    if (character.size() == 1) return (unsigned char)character[0];
    int byte = codePage437ByteOf(codeOf(character));
    // A result below 0x80 counts as not found.
    return byte >= 0x80 ? (unsigned char)byte : ReplacementCell;
}

}   // namespace virtualpc
