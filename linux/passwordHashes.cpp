/*
 * Checks and makes password hashes with the system's crypt library. A hash carries its own method
 * and salt, so wordMatchesHash hashes the typed word with the stored hash as the setting and
 * compares the results. printPasswordHash prompts on /dev/tty and prints only the hash on standard
 * output, which can thus be redirected. It returns 2 where the terminal or the hashing fails and 1
 * where the word is refused.
 */
#include "linux/passwordHashes.h"

#include <crypt.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace restricted {

bool wordMatchesHash(const std::string& word, const std::string& hash) {
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    const char* made = crypt_r(word.c_str(), hash.c_str(), &data);
    // A failure shows as null or as a string that starts with "*". Equal lengths keep the loop
    // below inside both strings.
    if (!made || made[0] == '*' || std::strlen(made) != hash.size()) return false;
    unsigned char differ = 0;   // the whole hash compared, whatever differs first
    for (size_t i = 0; i < hash.size(); i++) differ |= (unsigned char)(made[i] ^ hash[i]);
    return differ == 0;
}

std::string hashOf(const std::string& word) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // The null pointer has the library take its random bytes from the system, and the 0 selects
    // its default cost.
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt)) return "";
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    const char* made = crypt_r(word.c_str(), salt, &data);
    return made && made[0] != '*' ? made : "";
}

int printPasswordHash() {
    int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    termios modes;
    if (tty < 0 || tcgetattr(tty, &modes) != 0) {
        (void)std::fprintf(stderr, "menu: --hash-password needs a terminal\n");
        return 2;
    }
    auto ask = [&](const char* prompt) {
        termios quiet = modes;
        quiet.c_lflag &= (tcflag_t)~ECHO;
        // TCSAFLUSH drops keys typed before the prompt, so they cannot become part of the word.
        tcsetattr(tty, TCSAFLUSH, &quiet);
        ssize_t ignored = write(tty, prompt, std::strlen(prompt));
        std::string word;
        char c;
        while (read(tty, &c, 1) == 1 && c != '\n' && c != '\r') word += c;
        tcsetattr(tty, TCSAFLUSH, &modes);
        ignored = write(tty, "\n", 1);
        (void)ignored;
        return word;
    };
    std::string first = ask("Password: "), second = ask("Again: ");
    close(tty);
    if (first != second) {
        (void)std::fprintf(stderr, "menu: the two words differ; nothing printed\n");
        return 1;
    }
    // Bytes are counted: 32 pass and 33 do not, and an accented letter in UTF-8 takes two.
    if (first.size() > (size_t)PasswordRoom) {
        (void)std::fprintf(stderr,
                           "menu: a password is at most %d characters, what the prompt takes; nothing printed\n",
                           PasswordRoom);
        return 1;
    }
    if (first.empty()) {
        (void)std::fprintf(stderr, "menu: an empty password is none; nothing printed\n");
        return 1;
    }
    std::string hash = hashOf(first);
    if (hash.empty()) {
        (void)std::fprintf(stderr, "menu: no hash could be made\n");
        return 2;
    }
    std::printf("%s\n", hash.c_str());
    return 0;
}

}   // namespace restricted
