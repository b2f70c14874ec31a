// Screens in display columns: where a text or the frame is on a line as a
// terminal shows it, and the scripts the tests show menus in. Header only.
#pragma once
#include "pc/virtual/characterWidth.h"
#include "pc/virtual/textEncoding.h"

#include <string>
#include <vector>

namespace testing_support {

// The columns of a terminal TEXT (UTF-8, as a screen shows it) takes.
inline int displayColumns(const std::string& text) {
    std::vector<std::string> characters;
    if (!virtualpc::utf8Characters(text, &characters)) return -1;
    int n = 0;
    for (const std::string& c : characters) n += virtualpc::columnsOfCharacter(virtualpc::codeOf(c));
    return n;
}

// The column of a screen's line where TEXT starts (-1: not there).
inline int displayColumnOf(const std::string& line, const std::string& text, size_t from = 0) {
    size_t at = line.find(text, from);
    return at == std::string::npos ? -1 : displayColumns(line.substr(0, at));
}

// Where the right side of the frame is on LINE: the column of its last ║.
inline int rightFrameColumn(const std::string& line) {
    size_t at = line.rfind("║");
    return at == std::string::npos ? -1 : displayColumns(line.substr(0, at));
}

// Menus in many scripts: the second item's name (in the grid's second
// column) as the file has it and as it shows in its 20 columns, and its
// description.
struct ScriptCase {
    const char* what;
    std::string name, nameShown, description;
};
inline std::vector<ScriptCase> scriptCases() {
    // clang-format off
    return {
        {"Latin with accents", "ÉTÉ", "ÉTÉ", "Été à Noël – 5 €"},
        {"Cyrillic", "ФОТОГРАФИИ", "ФОТОГРАФИИ", "Фотографии с дачи"},
        {"Greek", "ΦΩΤΟΓΡΑΦΊΕΣ", "ΦΩΤΟΓΡΑΦΊΕΣ", "Οι φωτογραφίες μου"},
        {"Hebrew", "תמונות", "תמונות", "התמונות שלי"},
        {"Arabic with marks", "صُوَر", "صُوَر", "صوري الخاصة"},
        {"CJK, cut at 20 columns", "A一二三四五六七八九十", "A一二三四五六七八九 ", "日本語の説明です"},
        {"kana", "カナかな", "カナかな", "ｶﾀｶﾅ と ひらがな"},
        {"emoji with joiners", "👨\u200D👩\u200D👧", "👨■👩■👧", "🍎 and 🍐"},
        {"combining marks", "E\u0308LAN", "E\u0308LAN", "Cafe\u0301 and noe\u0308l"},
    };
    // clang-format on
}

}   // namespace testing_support
