// Replacing a file in one step, where the drive is the host's own (a
// terminal): the new file, synced to the disk, takes the old one's place
// with rename(2), so a whole file has the name at every instant, and the
// directory is synced after; the old one gets a second name by a hard link
// (a copy where the file system has none), which replaces the older backup
// only once the new file is in place; the new file gets the old one's
// mode, owner, group, ACL and extended attributes; a symbolic link is
// saved through, its target replaced and the link kept.
#include "pc/virtual/virtualPc.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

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

// The names of PATH's extended attributes (none where the file system has
// none).
std::vector<std::string> attributeNames(const std::string& path) {
    std::vector<std::string> names;
    ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return names;
    std::string list((size_t)size, '\0');
    size = ::listxattr(path.c_str(), list.data(), list.size());
    for (size_t at = 0; size > 0 && at < (size_t)size; at = list.find('\0', at) + 1) names.push_back(list.c_str() + at);
    return names;
}

// FROM's extended attributes (its ACL among them) given to TO, and those TO
// has that FROM lacks taken away (but the system's security labels); false
// with errno at the first that will not go, its name in *failed.
bool copyExtendedAttributes(const std::string& from, const std::string& to, std::string* failed) {
    std::vector<std::string> names = attributeNames(from);
    for (const std::string& name : names) {
        *failed = name;
        ssize_t size = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return false;
        std::string value((size_t)size, '\0');
        size = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (size < 0 || ::setxattr(to.c_str(), name.c_str(), value.data(), (size_t)size, 0) != 0) return false;
    }
    for (const std::string& name : attributeNames(to)) {
        *failed = name;
        bool own = std::find(names.begin(), names.end(), name) == names.end() && name.rfind("security.", 0) != 0;
        if (own && ::removexattr(to.c_str(), name.c_str()) != 0) return false;
    }
    failed->clear();
    return true;
}

// The mount PATH is on (where the kernel names no mounts, its file
// system): rename(2) moves a file within one mount only.
bool mountOf(const std::string& path, unsigned long long* mount) {
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &sx) != 0) return false;
    *mount =
        (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : ((unsigned long long)sx.stx_dev_major << 32 | sx.stx_dev_minor);
    return true;
}

// NAME's file, through a symbolic link; false for a link that leads nowhere.
bool resolveLink(std::string* place, bool* linked) {
    struct stat link;
    *linked = ::lstat(place->c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (!*linked) return true;
    char resolved[PATH_MAX];
    if (!::realpath(place->c_str(), resolved)) return false;
    *place = resolved;
    return true;
}

}   // namespace

VirtualPc::NotedFile VirtualPc::noteOf(bool existed, const struct stat& st) {
    NotedFile note;
    note.noted = true;
    note.existed = existed;
    if (!existed) return note;
    note.device = st.st_dev;
    note.inode = st.st_ino;
    note.size = st.st_size;
    note.seconds = st.st_mtim.tv_sec;
    note.nanoseconds = st.st_mtim.tv_nsec;
    return note;
}

// Every step of the replace that could refuse, tried before the program
// asks its first question: the new file is made where the probe is and
// renamed to the file NAME names, which must be on the same mount, in a
// directory that takes it; it gets the old file's owner, group, mode, ACL
// and extended attributes.
const char* VirtualPc::machineReplaceRefusal(const char* probe, const char* name) {
    if (!driveC.hostPaths || restrictions) return nullptr;
    std::string trial = hostPathOf(probe, false), place = hostPathOf(name, true);
    if (trial.empty() || place.empty()) return nullptr;   // the file services say what is wrong
    bool linked = false;
    if (!resolveLink(&place, &linked)) return "Its Link Leads Nowhere";
    struct stat old;
    bool existed = ::stat(place.c_str(), &old) == 0;
    notedForReplace = noteOf(existed, old);
    if (!existed) return nullptr;   // the first menu: nothing is replaced
    unsigned long long here = 0, there = 0;
    if (mountOf(directoryOf(trial), &here) && mountOf(place, &there) && here != there)
        return linked ? "Its Link Leads To Another File System" : "It Is A Mount Point Of Its Own";
    if (::faccessat(AT_FDCWD, directoryOf(place).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno == EROFS ? "Its File System Is Read-Only" : "Its Directory Takes No New File";
    struct stat made;
    if (::stat(trial.c_str(), &made) != 0) return nullptr;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::chown(trial.c_str(), old.st_uid, old.st_gid) != 0)
        return made.st_uid != old.st_uid ? "It Belongs To Another User" : "Its Group Is Not One Of Yours";
    std::string failed;
    bool kept = ::chmod(trial.c_str(), old.st_mode & 07777) == 0 && copyExtendedAttributes(place, trial, &failed);
    ::chmod(trial.c_str(), 0600);   // the program deletes its probe
    if (kept) return nullptr;
    if (failed.rfind("system.posix_acl", 0) == 0) return "Its ACL Cannot Be Kept";
    return failed.empty() ? "Its Mode Cannot Be Kept" : "Its Extended Attributes Cannot Be Kept";
}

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
    bool linked = false;
    if (!hostStep()) return hostFileError(errno);
    if (!resolveLink(&place, &linked)) return DosErrorAccessDenied;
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
        // After the mode: an ACL sets the group's bits to its own mask.
        std::string failed;
        if (!hostStep() || !copyExtendedAttributes(place, fresh, &failed)) return hostFileError(errno);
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
    // Changed by another program since the start: it stays as it is.
    struct stat current;
    if (!hostStep()) return hostFileError(errno);
    bool present = ::stat(place.c_str(), &current) == 0;
    if (notedForReplace.noted && !sameNote(noteOf(present, current), notedForReplace)) {
        if (existed) ::unlink(aside.c_str());
        return MachineErrorFileChanged;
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
    (void)::rename(aside.c_str(), kept.c_str());
    if (directoryOf(kept) != directoryOf(place)) {
        countFileOperation();
        syncDirectory(kept);
    }
    return 0;
}

}   // namespace virtualpc
