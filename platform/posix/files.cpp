#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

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

}  // namespace

FileRead ReadWholeFile(const std::u16string& path, std::size_t maxSize, std::string& bytes) {
    std::string name = ToUtf8(path);
    if (name.empty()) {
        return FileRead::Failed;
    }
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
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
    if (name.empty()) {
        return false;
    }
    std::string target = WriteTarget(name);
    // mkstemp makes the file readable and writable by its owner only until fchmod says
    // otherwise, so a file holding a credential is never readable by others on the way.
    std::string temp = target + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    mode_t mode = ownerOnly ? 0600 : 0644;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself must reach the disk before the write counts as done.
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace plat
