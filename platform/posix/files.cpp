#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "utf8.h"

namespace plat {

namespace {

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file a write goes to: the target of a symbolic link, so that the link survives.
std::string WriteTarget(const std::string& name) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(name.c_str(), nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return name;
}

// A new file being written for target is named target + kNewFileMark + six characters.
constexpr const char* kNewFileMark = ".new-";
constexpr size_t kUniqueSize = 6;

std::string FolderOf(const std::string& target) {
    size_t slash = target.rfind('/');
    return slash == std::string::npos ? "." : target.substr(0, slash + 1);
}

// New files that a writer killed on its way left beside target (each may hold the
// password of settings.ini). Every writer holds a lock on its new file until it is
// renamed, so a file whose lock can be had has no writer left.
void RemoveLeftNewFiles(const std::string& target) {
    size_t slash = target.rfind('/');
    std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1) + kNewFileMark;
    DIR* dir = ::opendir(FolderOf(target).c_str());
    if (!dir) {
        return;
    }
    int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view entryName = entry->d_name;
        if (entryName.size() != base.size() + kUniqueSize || entryName.rfind(base, 0) != 0) {
            continue;
        }
        int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// A new file beside target, locked for as long as it is open; -1 when none can be made.
int MakeNewFile(const std::string& target, std::string& temp) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        // mkstemp makes the file readable and writable by its owner only until fchmod
        // says otherwise, so a file holding a credential is never readable by others.
        temp = target + kNewFileMark + std::string(kUniqueSize, 'X');
        int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        // Another writer's clean-up may have taken the file between its making and the
        // lock: then it is no longer at its name, and another is made.
        struct stat made {
        }, named{};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &made) == 0 &&
            ::stat(temp.c_str(), &named) == 0 && made.st_ino == named.st_ino &&
            made.st_dev == named.st_dev) {
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

// Writes bytes to a new file beside target and renames it over target's name.
bool ReplaceName(const std::string& target, const std::string& bytes, mode_t mode) {
    RemoveLeftNewFiles(target);
    std::string temp;
    int fd = MakeNewFile(target, temp);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    // Closed only now: until the rename the lock says a writer is at work.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        return false;
    }
    // One sync per write: the new bytes are on the disk before the rename, so whatever a
    // crash leaves is one whole file, the old or the new. The folder is not synced as
    // well: at worst a crash right after a check brings the old file back, and with it the
    // last address, which the next check then reports again.
    return true;
}

// The mode of a file the user makes: 0666 less the umask. The umask is read without
// being set, so no other thread's file is ever made under a changed one.
mode_t UserFileMode() {
    constexpr mode_t kAll = 0666;
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return kAll & ~mask;
}

}  // namespace

FileRead ReadWholeFile(const std::u16string& path, std::size_t maxSize, std::string& bytes) {
    std::string name = ToUtf8(path);
    if (name.empty()) {
        return FileRead::Failed;
    }
    // Opening a FIFO for reading would wait for a writer, and a device may act on being
    // opened: what is no regular file is not opened at all, and should it be swapped in
    // after the look, the open neither waits nor takes it as a terminal.
    struct stat seen {};
    if (::stat(name.c_str(), &seen) == 0 && !S_ISREG(seen.st_mode)) {
        return FileRead::Failed;
    }
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > maxSize) {
        ::close(fd);
        return FileRead::Failed;
    }
    std::string read;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 || read.size() + static_cast<size_t>(n) > maxSize) {
            ::close(fd);
            return FileRead::Failed;
        }
        if (n == 0) {
            break;
        }
        read.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    bytes = std::move(read);
    return FileRead::Ok;
}

bool ReplaceWholeFile(const std::u16string& path, const std::string& bytes, bool ownerOnly) {
    std::string name = ToUtf8(path);
    return !name.empty() && ReplaceName(WriteTarget(name), bytes, ownerOnly ? 0600 : 0644);
}

bool ReplaceFileAtName(const std::u16string& path, const std::string& bytes) {
    std::string name = ToUtf8(path);
    return !name.empty() && ReplaceName(name, bytes, UserFileMode());
}

}  // namespace plat
