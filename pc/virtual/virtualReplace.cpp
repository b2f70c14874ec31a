// Replacing a file in one step, where the drive is the host's own (a
// terminal): the new file, synced to the disk, takes the old one's place
// with rename(2), so a whole file has the name at every instant, and the
// directory is synced after; the old one gets a second name by a hard link
// (a copy where the file system has none), which replaces the older backup
// only once the new file is in place; the new file gets the old one's
// mode, owner and group; a symbolic link is saved through, its target
// replaced and the link kept.
#include "pc/virtual/virtualPc.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace virtualpc {

namespace {

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// What is written of PATH (a file or a directory) on the disk; errno is
// kept on failure.
bool syncFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

bool syncDirectory(const std::string& path) {
    return syncFile(directoryOf(path));
}

// FROM copied whole to the new file TO with MODE; errno is kept on failure.
bool copyFile(const std::string& from, const std::string& to, mode_t mode) {
    int in = ::open(from.c_str(), O_RDONLY);
    if (in < 0) return false;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    bool ok = out >= 0;
    char buffer[8192];
    for (ssize_t n; ok && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
        ok = n > 0 && ::write(out, buffer, (size_t)n) == n;
    }
    ok = ok && ::fsync(out) == 0;
    int saved = errno;
    ::close(in);
    if (out >= 0 && ::close(out) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok && out >= 0) ::unlink(to.c_str());
    errno = saved;
    return ok;
}

}   // namespace

// Each host call is one file operation of the fault plan, which may fail
// it or stop the program there, as a kill would.
bool VirtualPc::hostStep() {
    if (!fileFault(FileOperation::Rename)) return true;
    errno = EIO;
    return false;
}

u16 VirtualPc::machineReplaceFile(const char* scratch, const char* name, const char* backup) {
    if (!driveC.hostPaths) return DosErrorInvalidFunction;
    if (restrictions) return DosErrorAccessDenied;
    u16 error = 0;
    std::string fresh = hostPathOf(scratch, false, &error);
    if (fresh.empty()) return error;
    std::string place = hostPathOf(name, true, &error);
    if (place.empty()) return error;
    std::string kept = hostPathOf(backup, true, &error);
    if (kept.empty()) return error;
    // Through a symbolic link: the file it names is the one replaced.
    char resolved[PATH_MAX];
    struct stat link;
    if (!hostStep()) return hostFileError(errno);
    if (::lstat(place.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (!::realpath(place.c_str(), resolved)) return DosErrorAccessDenied;
        place = resolved;
    }
    struct stat old;
    if (!hostStep()) return hostFileError(errno);
    bool existed = ::stat(place.c_str(), &old) == 0;
    // The new file whole on the disk before it takes the name.
    if (!hostStep() || !syncFile(fresh)) return hostFileError(errno);
    std::string aside;
    if (existed) {
        if (!hostStep() || ::chmod(fresh.c_str(), old.st_mode & 07777) != 0) return hostFileError(errno);
        struct stat made;
        if (!hostStep() || ::stat(fresh.c_str(), &made) != 0) return hostFileError(errno);
        if (!hostStep()) return hostFileError(errno);
        if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
            ::chown(fresh.c_str(), old.st_uid, old.st_gid) != 0)
            return DosErrorAccessDenied;   // the file would change hands: kept as it is
        // The old file's second name beside the backup, which becomes the
        // backup only once the new file has the menu's name.
        aside = kept + ".new";
        if (!hostStep()) return hostFileError(errno);
        ::unlink(aside.c_str());
        if (!hostStep()) return hostFileError(errno);
        if (::link(place.c_str(), aside.c_str()) != 0) {
            if (!hostStep() || !copyFile(place, aside, old.st_mode & 07777)) return hostFileError(errno);
        }
    }
    if (!hostStep() || ::rename(fresh.c_str(), place.c_str()) != 0) {
        int saved = errno;
        if (existed) ::unlink(aside.c_str());
        return hostFileError(saved);
    }
    // The menu is saved: what follows is not undone. Stopped here, the old
    // file is under its second name; in the unlikely case that the rename
    // in its own directory fails, it stays there.
    countFileOperation();
    syncDirectory(place);
    if (!existed) return 0;
    countFileOperation();
    ::rename(aside.c_str(), kept.c_str());
    if (directoryOf(kept) != directoryOf(place)) {
        countFileOperation();
        syncDirectory(kept);
    }
    return 0;
}

}   // namespace virtualpc
