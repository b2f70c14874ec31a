#include "linux/audit.h"
#include "linux/account.h"

#include <syslog.h>
#include <unistd.h>

namespace restricted {

namespace {

// The length of the UTF-8 sequence at TEXT[AT] where it is a whole, valid
// one (shortest form, no surrogate, at most U+10FFFF); 0 where it is not.
size_t validSequence(const std::string& text, size_t at) {
    unsigned char lead = (unsigned char)text[at];
    size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (length == 0 || lead > 0xf4 || lead == 0xc0 || lead == 0xc1 || at + length > text.size()) return 0;
    unsigned long code = lead & (0x7f >> length);
    for (size_t i = 1; i < length; i++) {
        unsigned char c = (unsigned char)text[at + i];
        if ((c & 0xc0) != 0x80) return 0;
        code = (code << 6) | (c & 0x3f);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10ffff))) return 0;
    if (code >= 0xd800 && code <= 0xdfff) return 0;
    return length;
}

}   // namespace

std::string escaped(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    auto escape = [&](unsigned char c) {
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    };
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        if (c < 0x80) {
            if (c < 32 || c == 127 || c == '\\')
                escape(c);
            else
                out += (char)c;
            i++;
            continue;
        }
        // A C1 control (U+0080 to U+009F) is escaped as C0 ones are, and so
        // is every byte of what is not UTF-8.
        size_t length = validSequence(text, i);
        bool control = length == 2 && c == 0xc2 && (unsigned char)text[i + 1] < 0xa0;
        if (length == 0 || control) {
            for (size_t j = 0; j < (length ? length : 1); j++) escape((unsigned char)text[i + j]);
            i += length ? length : 1;
            continue;
        }
        out += text.substr(i, length);
        i += length;
    }
    return out;
}

void audit(const std::string& event) {
    static bool opened = false;
    static std::string user;
    if (!opened) {
        user = thisAccount().name;
        if (user.empty()) user = std::to_string(getuid());
        openlog("menu", LOG_PID, LOG_AUTHPRIV);
        opened = true;
    }
    syslog(LOG_AUTHPRIV | LOG_NOTICE, "restricted user=%s: %s", escaped(user).c_str(), escaped(event).c_str());
}

}   // namespace restricted
