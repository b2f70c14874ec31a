// The restricted session's audit record: syslog, authpriv.
#pragma once
#include <string>

namespace restricted {

// One line of the audit record (syslog, authpriv), control bytes escaped.
void audit(const std::string& event);
// TEXT with every control character (C0, DEL, C1), backslash and byte
// that is not UTF-8 escaped as \xNN, for the record.
std::string escaped(const std::string& text);

}   // namespace restricted
