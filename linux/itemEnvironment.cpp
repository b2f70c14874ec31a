/*
 * Builds the items' environment as a new list of NAME=value strings. The variables found are only
 * a source for TERM and the locale, and only where name and value pass the filters here. The order
 * of the steps decides: the account first, then what was found, then the fixed values, then the
 * settings' own lines, and a later value replaces an earlier one.
 */
#include "linux/itemEnvironment.h"
#include "linux/account.h"

namespace restricted {
namespace {

bool safeTerm(const std::string& value) {
    return allOf(value, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._+-", 64) && value[0] != '.' &&
           value[0] != '-';
}

bool safeLocale(const std::string& value) {
    return allOf(value, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._@-:", 64);
}

bool isLocaleName(const std::string& name) {
    return name == "LANG" || name == "LANGUAGE" ||
           (name.compare(0, 3, "LC_") == 0 && allOf(name.substr(3), "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 32));
}

void setIn(std::vector<std::string>& environment, const std::string& name, const std::string& value) {
    // The comparison takes in the "=", so that setting LANG does not overwrite LANGUAGE. A name
    // already there keeps its place in the list and gets the new value.
    for (auto& e : environment)
        if (e.compare(0, name.size() + 1, name + "=") == 0) {
            e = name + "=" + value;
            return;
        }
    environment.push_back(name + "=" + value);
}

}   // namespace

std::vector<std::string> itemEnvironment(const Settings& settings, const std::vector<std::string>& found) {
    std::vector<std::string> environment;
    Account account = thisAccount();
    setIn(environment, "HOME", account.home);
    if (!account.name.empty()) {
        setIn(environment, "USER", account.name);
        setIn(environment, "LOGNAME", account.name);
    }
    for (const std::string& e : found) {
        size_t equals = e.find('=');
        if (equals == std::string::npos) continue;
        std::string name = e.substr(0, equals), value = e.substr(equals + 1);
        if ((name == "TERM" && safeTerm(value)) || (isLocaleName(name) && safeLocale(value)))
            setIn(environment, name, value);
    }
    setIn(environment, "PATH", settings.path);
    setIn(environment, "SHELL", "/usr/sbin/nologin");
    setIn(environment, "LESSSECURE", "1");
    for (const char* pager : {"PAGER", "MANPAGER", "SYSTEMD_PAGER", "GIT_PAGER"}) setIn(environment, pager, "less");
    setIn(environment, RestrictedSessionMark, "1");
    // Last, so that an env line of the settings overrides whatever was set above, PATH and the
    // pagers included.
    for (auto& e : settings.environment) setIn(environment, e.first, e.second);
    return environment;
}

}   // namespace restricted
