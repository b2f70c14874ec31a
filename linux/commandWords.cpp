/*
 * Splits a command into words in one pass over its characters, refusing at the first thing that
 * only a shell could carry out. Quotes and backslashes add to the current word, blanks close it,
 * and the checks on the first word wait until that word is complete. Two flags remember quoting,
 * because quoted text loses its special meaning to sh.
 */
#include "linux/commandWords.h"

#include <cstring>

namespace restricted {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// A first word NAME=VALUE, which sh takes for an assignment.
bool isAssignment(const std::string& word, bool quotedBeforeEquals) {
    // A quote before the equals sign makes it an ordinary word to sh: A=1 is an assignment, 'A'=1
    // and 1A=2 are not.
    size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0 || quotedBeforeEquals) return false;
    for (size_t i = 0; i < equals; i++) {
        char c = word[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

// A first word sh reads as a word of its language, not a program.
bool isReservedWord(const std::string& word) {
    for (const char* w : {"!",   "{",     "}",     "if", "then", "else", "elif",     "fi",     "case", "esac",
                          "for", "while", "until", "do", "done", "in",   "function", "select", "time", "[["})
        if (word == w) return true;
    return false;
}

bool refuse(std::string* why, const std::string& what) {
    *why = "needs a shell: " + what;
    return false;
}

}   // namespace

bool commandWords(const std::string& command, std::vector<std::string>* words, std::string* why) {
    words->clear();
    std::string word;
    bool inWord = false, quotedBeforeEquals = false, quoted = false;
    // inWord, not the text's length, tells whether there is a word to close, so '' yields an empty
    // argument and a run of blanks yields nothing.
    auto endWord = [&]() {
        if (!inWord) return true;
        if (words->empty() && isAssignment(word, quotedBeforeEquals))
            return refuse(why, "the assignment " + word.substr(0, word.find('=') + 1));
        // A bare if is refused, but 'if' in quotes or after the first word is plain text.
        if (words->empty() && !quoted && isReservedWord(word)) return refuse(why, "the word " + word);
        words->push_back(word);
        word.clear();
        inWord = quotedBeforeEquals = quoted = false;
        return true;
    };
    auto noteQuote = [&]() {
        quoted = true;
        // Only a quote met before the first equals sign counts here: A='x' is still an assignment.
        if (word.find('=') == std::string::npos) quotedBeforeEquals = true;
    };
    for (size_t i = 0; i < command.size(); i++) {
        char c = command[i];
        if (isBlank(c)) {
            if (!endWord()) return false;
            continue;
        }
        if (c == '\'') {
            size_t close = command.find('\'', i + 1);
            if (close == std::string::npos) return refuse(why, "a ' left open");
            noteQuote();
            word += command.substr(i + 1, close - i - 1);
            inWord = true;
            i = close;
            continue;
        }
        if (c == '"') {
            noteQuote();
            inWord = true;
            for (i++;; i++) {
                if (i >= command.size()) return refuse(why, "a \" left open");
                char d = command[i];
                if (d == '"') break;
                if (d == '$' || d == '`') return refuse(why, std::string("the expansion ") + d + " inside \"...\"");
                // Stepping past the escaped character keeps it from the expansion test above:
                // "\$5" gives $5, while "\n" keeps its backslash.
                if (d == '\\' && i + 1 < command.size() && std::strchr("$`\"\\\n", command[i + 1])) {
                    if (command[++i] != '\n') word += command[i];
                    continue;
                }
                word += d;
            }
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= command.size()) return refuse(why, "a \\ at the end");
            noteQuote();
            // A backslash and newline vanish together; inWord stays as it was, so the pair alone
            // makes no word.
            if (command[++i] != '\n') {
                word += command[i];
                inWord = true;
            }
            continue;
        }
        if (std::strchr("|&;<>()`$", c)) return refuse(why, std::string("the operator ") + c);
        if (std::strchr("*?[", c)) return refuse(why, std::string("the glob ") + c);
        // Both are plain inside a word, so a~b and a#b pass.
        if (!inWord && (c == '~' || c == '#'))
            return refuse(why, std::string(c == '~' ? "the expansion ~" : "the comment #") + " at a word's start");
        word += c;
        inWord = true;
    }
    // The last word may have no blank after it to close it.
    if (!endWord()) return false;
    if (words->empty()) return refuse(why, "no command");
    return true;
}

}   // namespace restricted
