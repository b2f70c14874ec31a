#include "linux/audit.h"
#include "linux/account.h"

#include <syslog.h>
#include <unistd.h>

namespace restricted {

std::string escaped(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        if (c < 32 || c == 127 || c == '\\') {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += (char)c;
        }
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
