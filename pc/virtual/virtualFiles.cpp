// The virtual PC's file services: handles, faults and the DOS calls on the
// names drive C: finds (virtualDrive.h).
#include "pc/virtual/virtualPc.h"
#include "pc/virtual/textCase.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace virtualpc {

// ---- drive, directory, environment ----

u16 VirtualPc::dosGetCurrentDirectory(u8 drive, char* buffer64) const {
    // Drive 0 means the current one and 1 means A:, while currentDrive counts from A: as 0. So 3
    // becomes 2, which is C:.
    int which = drive == 0 ? currentDrive : drive - 1;
    if (which != currentDrive && which != 0 && which != 2) return DosErrorInvalidDrive;
    // Only the current drive has a directory kept for it; the others that answer report their
    // root, an empty text.
    std::string text = which == currentDrive ? currentDirectory : "";
    // 63 characters and the closing NUL just fill the caller's 64 bytes.
    if (text.size() > 63) text.resize(63);
    std::memcpy(buffer64, text.c_str(), text.size() + 1);
    return 0;
}

const char* VirtualPc::dosGetEnvironment(const char* name) const {
    for (auto& e : environment)
        if (e.first == name) {
            // The value is copied into a member so that the returned pointer outlives the loop.
            // The next name found overwrites it, so a caller that needs two values must copy the
            // first.
            environmentValue = e.second;
            return environmentValue.c_str();
        }
    return nullptr;
}

void VirtualPc::dosExit(u8 code) {
    // Does not return to the program: the exception unwinds out of it, carrying the exit code.
    throw ProgramExit{code};
}

// ---- files ----

void VirtualPc::countFileOperation() {
    // Counted before the comparison, and thrown before the operation touches the host, so the
    // operation with the chosen number is not carried out. A number of 0 turns this off.
    counted.fileOperations++;
    if (faults.stopAtFileOperationNumber != 0 && counted.fileOperations == faults.stopAtFileOperationNumber)
        throw ProgramStopped{};
}

// Each file call asks this once, first of all, so an operation counts even when its name or handle
// then proves bad. It fails by kind, by one number or by a set of numbers, and injectedFault keeps
// the kind that last failed.
bool VirtualPc::fileFault(FileOperation op) {
    countFileOperation();
    bool fail = faults.failAlways.count(op) != 0 ||
                (faults.failFileOperationNumber != 0 && counted.fileOperations == faults.failFileOperationNumber) ||
                faults.failFileOperationNumbers.count(counted.fileOperations) != 0;
    if (fail) injectedFault = op;
    return fail;
}

// Looks in three places in order: files made when first named, files already mapped, then the
// drive. The first two compare the whole name as written, apart from case, so a name with and
// without its drive letter are different there.
std::string VirtualPc::hostPathOf(const std::string& dosName, bool forCreate, u16* error) const {
    u16 ignored;
    // Callers may pass no error; the code below writes through the pointer without asking.
    if (!error) error = &ignored;
    std::string name = dosName;
    for (size_t i = 0; i < filesMadeWhenNamed.size(); i++)
        if (upper(filesMadeWhenNamed[i].first) == upper(name)) {
            // Where no place can be made the name means nothing else: there
            // is no such file, and none can be made (never one of the same
            // name elsewhere).
            std::string place = filesMadeWhenNamed[i].second();
            if (place.empty()) {
                *error = forCreate ? DosErrorAccessDenied : DosErrorFileNotFound;
                return "";
            }
            // The entry moves to mappedFiles, so its maker is not run again and later lookups give
            // the same place. The loop must end here, as the erase shifts the entries it walks.
            filesMadeWhenNamed.erase(filesMadeWhenNamed.begin() + (long)i);
            mappedFiles.push_back({name, place});
            break;
        }
    for (auto& m : mappedFiles)
        if (upper(m.first) == upper(name)) return m.second;
    if (name.size() >= 2 && name[1] == ':') name = name.substr(2);
    return driveC.hostPathOf(name, forCreate, error);
}

// Only a full disk or a used-up quota has an error of its own; any other failure becomes access
// denied.
u16 hostFileError(int error) {
    return error == ENOSPC || error == EDQUOT ? (u16)DosErrorDiskFull : (u16)DosErrorAccessDenied;
}

namespace {

// What DOS sees of a host file: its attribute bits, or an error.
u16 dosAttributesOf(const VirtualDrive& drive, const std::string& path, u8* attributes) {
    struct stat st;
    if (drive.stat(path, &st) != 0) return DosErrorFileNotFound;
    u8 a = 0;
    if (S_ISDIR(st.st_mode))
        a |= DosAttributeDirectory;
    else if (!S_ISREG(st.st_mode))
        a |= DosAttributeSystem;   // a device, a pipe: nothing a program may open
    // Goes by the owner's write bit alone, not by whether this process could really write.
    if (!(st.st_mode & S_IWUSR)) a |= DosAttributeReadOnly;
    *attributes = a;
    return 0;
}

}   // namespace

u16 VirtualPc::dosGetAttributes(const char* name, u8* attributes) {
    if (fileFault(FileOperation::Attributes)) return DosErrorAccessDenied;
    u16 error = 0;
    std::string path = hostPathOf(name, false, &error);
    if (path.empty()) return error;
    return dosAttributesOf(driveC, path, attributes);
}

// As DOS resolves a name: the drive, the path from the root with "." and
// ".." worked out, every step in capitals and cut to 8.3; the file need not
// exist. Nothing on the host is looked at.
u16 VirtualPc::dosTrueName(const char* name, char* buffer128) const {
    // With C: current and WORK as its directory, "..\docs\longfilename.text" becomes
    // "C:\DOCS\LONGFILE.TEX".
    std::string text = name;
    char drive = (char)('A' + currentDrive);
    if (text.size() >= 2 && text[1] == ':') {
        drive = (char)std::toupper((unsigned char)text[0]);
        text = text.substr(2);
    }
    std::replace(text.begin(), text.end(), '/', '\\');
    if (text.empty()) return DosErrorPathNotFound;
    std::vector<std::string> steps;
    if (text[0] != '\\' && !currentDirectory.empty()) text = currentDirectory + "\\" + text;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\\', start);
        if (end == std::string::npos) end = text.size();
        std::string step = upper(text.substr(start, end - start));
        start = end + 1;
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            // At the root, ".." has nothing to remove and stays there.
            if (!steps.empty()) steps.pop_back();
            continue;
        }
        size_t dot = step.find('.');
        std::string stem = step.substr(0, dot).substr(0, 8);
        std::string extension = dot == std::string::npos ? "" : step.substr(dot + 1);
        // Only the part between the first and second dot is the extension: "a.b.c" comes out as
        // "A.B".
        extension = extension.substr(0, extension.find('.')).substr(0, 3);
        steps.push_back(extension.empty() ? stem : stem + "." + extension);
    }
    std::string resolved = std::string(1, drive) + ":";
    for (auto& s : steps) resolved += "\\" + s;
    if (steps.empty()) resolved += "\\";
    // A text of exactly DosTrueNameRoom characters is refused too, since the NUL needs a byte.
    if (resolved.size() >= DosTrueNameRoom) return DosErrorPathNotFound;
    std::memcpy(buffer128, resolved.c_str(), resolved.size() + 1);
    return 0;
}

// The lowest handle no open file has, as DOS gives them out (0 to 4 are the
// standard devices).
int VirtualPc::freeHandle() const {
    // Searching from the bottom means that a closed handle's number is the next to be given out
    // again.
    int handle = FirstFileHandle;
    while (openFiles.count(handle)) handle++;
    return handle;
}

// Gives a handle, or a DOS error as a negative number. The order matters: the attributes are
// looked at before the host file is opened, and a handle is taken only once that has succeeded.
i16 VirtualPc::dosOpen(const char* name, u8 access) {
    if (fileFault(FileOperation::Open)) return -DosErrorFileNotFound;
    u16 error = 0;
    std::string path = hostPathOf(name, false, &error);
    if (path.empty()) return (i16)-error;
    u8 attributes = 0;
    if (u16 e = dosAttributesOf(driveC, path, &attributes)) return (i16)-e;
    // Only plain files open; a read-only one only for reading.
    if (attributes & (DosAttributeDirectory | DosAttributeSystem)) return -DosErrorAccessDenied;
    if ((attributes & DosAttributeReadOnly) && access != DosOpenRead) return -DosErrorAccessDenied;
    int flags = access == DosOpenRead ? O_RDONLY : access == DosOpenWrite ? O_WRONLY : O_RDWR;
    // Restricted: the one file it may change, else only what the session
    // opens for reading by its own rule.
    bool byRestriction = restrictions && !mayChange(path);
    if (byRestriction && access != DosOpenRead) return -DosErrorAccessDenied;
    // O_NONBLOCK keeps the open from waiting for a writer if a pipe has taken the file's place
    // since the check.
    int fd = byRestriction ? restrictions->openForReading(path) : driveC.open(path, flags | O_NONBLOCK);
    if (fd < 0) return -DosErrorAccessDenied;
    int handle = freeHandle();
    openFiles[handle] = fd;
    return (i16)handle;
}

i16 VirtualPc::dosCreate(const char* name) {
    if (fileFault(FileOperation::Create)) return -DosErrorAccessDenied;
    u16 error = 0;
    std::string path = hostPathOf(name, true, &error);
    if (path.empty()) return (i16)-error;
    if (!mayChange(path)) return -DosErrorAccessDenied;
    u8 attributes = 0;
    // A name that does not exist yet fails this lookup and passes on to be created. An existing
    // plain, writable file passes too and is emptied by the open.
    if (dosAttributesOf(driveC, path, &attributes) == 0 &&
        (attributes & (DosAttributeDirectory | DosAttributeSystem | DosAttributeReadOnly)))
        return -DosErrorAccessDenied;
    // Never created through a symbolic link that leads nowhere.
    struct stat link;
    if (driveC.lstat(path, &link) == 0 && S_ISLNK(link.st_mode) && driveC.stat(path, &link) != 0)
        return -DosErrorAccessDenied;
    int fd = driveC.open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return (i16)-hostFileError(errno);
    int handle = freeHandle();
    openFiles[handle] = fd;
    return (i16)handle;
}

i16 VirtualPc::dosRead(i16 handle, void* buffer, u16 count) {
    if (fileFault(FileOperation::Read)) return -DosErrorAccessDenied;
    auto it = openFiles.find(handle);
    if (it == openFiles.end()) return -DosErrorInvalidHandle;
    ssize_t n = ::read(it->second, buffer, count);
    // At the end of the file this is 0, which is not an error.
    return n < 0 ? (i16)-DosErrorAccessDenied : (i16)n;
}

i16 VirtualPc::dosWrite(i16 handle, const void* buffer, u16 count) {
    if (fileFault(FileOperation::Write)) return -DosErrorAccessDenied;
    auto it = openFiles.find(handle);
    if (it == openFiles.end()) return -DosErrorInvalidHandle;
    u16 stored = count;
    // A negative diskRoomBytes means no limit. With room for 10 and a count of 16, 10 bytes are
    // written and the room falls to 0; the call reports 10, or 16 when fullDiskReportsAll is set.
    if (faults.diskRoomBytes >= 0 && faults.diskRoomBytes < count) stored = (u16)faults.diskRoomBytes;
    ssize_t n = ::write(it->second, buffer, stored);
    if (n < 0) return (i16)-hostFileError(errno);
    if (faults.diskRoomBytes >= 0) faults.diskRoomBytes -= n;
    return faults.fullDiskReportsAll ? (i16)count : (i16)n;
}

i32 VirtualPc::dosSeek(i16 handle, i32 offset, u8 whence) {
    // An injected fault and a failed host seek both give a plain -1; only a bad handle gives a DOS
    // error code.
    if (fileFault(FileOperation::Seek)) return -1;
    auto it = openFiles.find(handle);
    if (it == openFiles.end()) return -DosErrorInvalidHandle;
    int w = whence == DosSeekStart ? SEEK_SET : whence == DosSeekCurrent ? SEEK_CUR : SEEK_END;
    off_t p = ::lseek(it->second, offset, w);
    return p < 0 ? -1 : (i32)p;
}

i16 VirtualPc::dosClose(i16 handle) {
    // The fault is noted but not acted on yet: the host file is closed and the handle freed all
    // the same, so an injected failure leaks no descriptor. A real error from the host is reported
    // ahead of the injected one.
    bool fail = fileFault(FileOperation::Close);
    auto it = openFiles.find(handle);
    if (it == openFiles.end()) return -DosErrorInvalidHandle;
    int closed = ::close(it->second);   // a failed close still releases the handle
    // Saved at once, because the erase that follows may change errno.
    int error = errno;
    openFiles.erase(it);
    if (closed != 0) return (i16)-hostFileError(error);
    return fail ? (i16)-DosErrorAccessDenied : (i16)0;
}

u16 VirtualPc::dosDelete(const char* name) {
    if (fileFault(FileOperation::Delete)) return DosErrorAccessDenied;
    u16 error = 0;
    std::string path = hostPathOf(name, false, &error);
    if (path.empty()) return error;
    if (!mayChange(path)) return DosErrorAccessDenied;
    u8 attributes = 0;
    // The attributes are those of a link's target, while the unlink below removes the link itself.
    if (u16 e = dosAttributesOf(driveC, path, &attributes)) return e;
    if (attributes & (DosAttributeDirectory | DosAttributeReadOnly)) return DosErrorAccessDenied;
    return driveC.unlink(path) == 0 ? 0 : DosErrorAccessDenied;
}

u16 VirtualPc::dosRename(const char* from, const char* to) {
    if (fileFault(FileOperation::Rename)) return DosErrorAccessDenied;
    u16 error = 0;
    std::string source = hostPathOf(from, false, &error);
    if (source.empty()) return error;
    // Looked up as an existing file, so success is the failure here. As names match without case,
    // changing only the case of a name, "a" to "A", finds the file itself and is refused.
    if (!hostPathOf(to, false).empty()) return DosErrorAccessDenied;   // the new name exists
    // The second lookup allows a missing last step and gives the path to be made; its directory
    // must already exist.
    std::string target = hostPathOf(to, true, &error);
    if (target.empty()) return error;
    // Under restrictions both ends need permission, as the rename changes both names.
    if (!mayChange(source) || !mayChange(target)) return DosErrorAccessDenied;
    return driveC.rename(source, target) == 0 ? 0 : DosErrorAccessDenied;
}

i16 VirtualPc::machineCheckPassword(const char* field, const char* typed) const {
    // -1 says that there is no password check to ask, as opposed to an answer from one.
    if (!restrictions || !restrictions->checkPassword) return -1;
    return restrictions->checkPassword(field, typed);
}

}   // namespace virtualpc
