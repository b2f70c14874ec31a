#include "pc/virtual/virtualDrive.h"
#include "pc/virtual/textCase.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace virtualpc {

namespace {

std::vector<std::string> stepsOf(const std::string& path) {
    std::vector<std::string> steps;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        steps.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    while (!steps.empty() && steps.back().empty()) steps.pop_back();
    return steps;
}

bool isInside(const std::string& inside, const std::string& root) {
    return inside == root || (inside.size() > root.size() && inside.compare(0, root.size(), root) == 0 &&
                              (root == "/" || inside[root.size()] == '/'));
}

// Links followed on one walk, as the host allows (Linux: 40).
constexpr int MaxLinksFollowed = 40;

}   // namespace

// The entry of DIRECTORY that PART names: itself where it exists as
// written, else the first whose name differs only in case; empty for none
// (*unreadable: the directory could not be read).
std::string VirtualDrive::matchStep(const std::string& directory, const std::string& part, bool* unreadable) const {
    struct stat st;
    std::string dir = directory.empty() ? "/" : directory;
    if (::lstat((dir + "/" + part).c_str(), &st) == 0) return part;
    DIR* d = opendir(dir.c_str());
    *unreadable = d == nullptr;
    if (!d) return "";
    std::string match;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        if (entry != "." && entry != ".." && upper(entry) == upper(part)) {
            match = entry;
            break;
        }
    }
    closedir(d);
    return match;
}

std::string VirtualDrive::hostPathOf(const std::string& dosName, bool forCreate, u16* error) const {
    std::string name = dosName;
    std::replace(name.begin(), name.end(), '\\', '/');
    bool fromHostRoot = hostPaths && !name.empty() && name[0] == '/';
    std::string start = fromHostRoot ? "" : root;
    struct stat st;
    if (hostPaths && ::stat((fromHostRoot ? name : root + "/" + name).c_str(), &st) == 0)
        return fromHostRoot ? name : root + "/" + name;
    std::vector<std::string> parts = stepsOf(name), steps;
    for (size_t i = 0; i < parts.size(); i++) {
        const std::string& part = parts[i];
        bool last = i + 1 == parts.size();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (hostPaths)
                steps.push_back(part);   // the host's own ".."
            else if (!steps.empty())
                steps.pop_back();
            continue;
        }
        std::string directory = start;
        for (auto& s : steps) directory += "/" + s;
        bool unreadable = false;
        std::string match = matchStep(directory, part, &unreadable);
        if (match.empty()) {
            if (!last || (unreadable && !hostPaths)) {
                *error = DosErrorPathNotFound;
                return "";
            }
            if (!forCreate) {
                *error = DosErrorFileNotFound;
                return "";
            }
            match = part;
        }
        steps.push_back(match);
    }
    std::string path = start;
    for (auto& s : steps) path += "/" + s;
    if (path.empty()) return "/";
    // Confined: no symbolic link inside leads out, for reading or creating.
    if (!hostPaths && !staysInside(path)) {
        *error = forCreate ? DosErrorAccessDenied : DosErrorFileNotFound;
        return "";
    }
    return path;
}

// Whether PATH stays inside the drive once every symbolic link on the way
// is followed; a link that leads nowhere leads outside.
bool VirtualDrive::staysInside(const std::string& path) const {
    char resolvedRoot[PATH_MAX], resolved[PATH_MAX];
    if (!realpath(root.c_str(), resolvedRoot)) return false;
    if (!realpath(path.c_str(), resolved)) {
        // A name still to be created: its directory must be inside, and the
        // name itself no link (a dangling one would create outside).
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0) return false;
        size_t slash = path.rfind('/');
        if (slash == std::string::npos || !realpath(path.substr(0, slash).c_str(), resolved)) return false;
    }
    return isInside(resolved, resolvedRoot);
}

// The steps the link STEP of DIRECTORY stands for, to be walked in its
// place; an absolute one from the root (*FROMROOT), where it leads inside
// the drive (ROOT, the drive's real path) at all. False with errno.
static bool readLinkSteps(int directory, const std::string& step, const std::string& root,
                          std::vector<std::string>* steps, bool* fromRoot) {
    char target[PATH_MAX];
    ssize_t n = readlinkat(directory, step.c_str(), target, sizeof target - 1);
    if (n < 0) return false;
    std::string to(target, (size_t)n);
    *fromRoot = !to.empty() && to[0] == '/';
    if (*fromRoot) {
        if (!isInside(to, root)) return errno = EACCES, false;
        to = to.substr(root.size());
    }
    *steps = stepsOf(to);
    return true;
}

// The directory that holds PATH's last step, opened from the drive's own
// descriptor down, and that step's name: every step a directory opened
// with O_NOFOLLOW below the one before, every link read and followed by
// the walk itself, and refused where it leads out (an absolute one is
// taken from the root's real path). FOLLOWLAST: a link as the last step is
// followed too. -1 with errno.
int VirtualDrive::openParentInside(const std::string& path, bool followLast, std::string* last) const {
    char resolvedRoot[PATH_MAX];
    if (!isInside(path, root) || !realpath(root.c_str(), resolvedRoot)) return errno = EACCES, -1;
    std::deque<std::string> pending;
    for (auto& s : stepsOf(path.substr(root.size()))) pending.push_back(s);
    std::vector<int> directories{::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    auto fail = [&](int error) {
        for (int fd : directories) ::close(fd);
        errno = error;
        return -1;
    };
    if (directories[0] < 0) return fail(errno);
    int links = 0;
    *last = ".";
    while (!pending.empty()) {
        std::string step = pending.front();
        pending.pop_front();
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            if (directories.size() == 1) return fail(EACCES);   // out of the drive
            ::close(directories.back());
            directories.pop_back();
            continue;
        }
        bool lastStep = pending.empty();
        struct stat st;
        if (fstatat(directories.back(), step.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (!lastStep || errno != ENOENT) return fail(errno);
            *last = step;   // one to be created
            break;
        }
        if (S_ISLNK(st.st_mode) && (!lastStep || followLast)) {
            bool fromRoot = false;
            std::vector<std::string> through;
            if (++links > MaxLinksFollowed) return fail(ELOOP);
            if (!readLinkSteps(directories.back(), step, resolvedRoot, &through, &fromRoot)) return fail(errno);
            for (; fromRoot && directories.size() > 1; directories.pop_back()) ::close(directories.back());
            pending.insert(pending.begin(), through.begin(), through.end());
            continue;
        }
        if (lastStep) {
            *last = step;
            break;
        }
        int fd = openat(directories.back(), step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return fail(errno);   // not a directory, or swapped for a link since
        directories.push_back(fd);
    }
    int parent = directories.back();
    directories.pop_back();
    for (int fd : directories) ::close(fd);
    return parent;
}

// CALL(directory, name) on PATH's last step inside the drive, with the
// directory's descriptor closed after it and CALL's errno kept.
template <class Call>
int VirtualDrive::onLastStep(const std::string& path, bool followLast, Call call) const {
    std::string last;
    int parent = openParentInside(path, followLast, &last);
    if (parent < 0) return -1;
    int result = call(parent, last.c_str());
    int error = errno;
    ::close(parent);
    errno = error;
    return result;
}

int VirtualDrive::open(const std::string& path, int flags, mode_t mode) const {
    if (hostPaths) return ::open(path.c_str(), flags | O_CLOEXEC, mode);
    return onLastStep(path, true, [&](int directory, const char* name) {
        return openat(directory, name, flags | O_NOFOLLOW | O_CLOEXEC, mode);
    });
}

int VirtualDrive::stat(const std::string& path, struct stat* st) const {
    if (hostPaths) return ::stat(path.c_str(), st);
    int result = onLastStep(
        path, true, [&](int directory, const char* name) { return fstatat(directory, name, st, AT_SYMLINK_NOFOLLOW); });
    if (result == 0 && S_ISLNK(st->st_mode)) return errno = ENOENT, -1;   // swapped in since
    return result;
}

int VirtualDrive::lstat(const std::string& path, struct stat* st) const {
    if (hostPaths) return ::lstat(path.c_str(), st);
    return onLastStep(path, false, [&](int directory, const char* name) {
        return fstatat(directory, name, st, AT_SYMLINK_NOFOLLOW);
    });
}

int VirtualDrive::unlink(const std::string& path) const {
    if (hostPaths) return ::unlink(path.c_str());
    return onLastStep(path, false, [](int directory, const char* name) { return unlinkat(directory, name, 0); });
}

int VirtualDrive::rename(const std::string& from, const std::string& to) const {
    if (hostPaths) return ::rename(from.c_str(), to.c_str());
    return onLastStep(from, false, [&](int fromDirectory, const char* fromName) {
        return onLastStep(to, false, [&](int toDirectory, const char* toName) {
            return renameat(fromDirectory, fromName, toDirectory, toName);
        });
    });
}

}   // namespace virtualpc
