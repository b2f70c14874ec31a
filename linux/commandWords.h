// An item's command in a restricted session, run without a shell: its
// words as sh would split them, and what of sh's language it holds that
// only a shell could carry out.
#pragma once
#include <string>
#include <vector>

namespace restricted {

// COMMAND's words by sh's quoting rules: blanks separate words; '...'
// keeps everything; "..." keeps everything but \ before $ ` " \ and a
// newline; \ outside quotes keeps the next character. False, with *why
// naming what was found, where the command needs a shell: an unquoted
// | & ; < > ( ) ` $, a glob (* ? [), a ~ or # that starts a word, a
// NAME=VALUE first word, a $ or ` inside "...", a quote left open, or no
// word at all.
bool commandWords(const std::string& command, std::vector<std::string>* words, std::string* why);

}   // namespace restricted
