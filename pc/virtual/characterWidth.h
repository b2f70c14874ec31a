// The columns a character takes on a terminal, and how it shows there.
#pragma once

namespace virtualpc {

enum class CharacterKind {
    Narrow,    // one column
    Joins,     // a combining mark: no column, it joins the character before it
    Wide,      // East Asian wide or fullwidth: two columns
    StandIn,   // shows nothing of its own: a visible stand-in in one column
};

CharacterKind kindOfCharacter(char32_t code);
// 0, 1 or 2 (a stand-in takes one).
int columnsOfCharacter(char32_t code);

}   // namespace virtualpc
