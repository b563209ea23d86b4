// The profile file on disk: read whole, written whole through a new file renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/profile.h"

#include "replace_file.h"

namespace plat {

namespace {

// A settings file is a few kilobytes; anything far larger is not one of ours.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;

// File names on Linux are UTF-8.
std::string FileName(const std::u16string& path) {
    return ToCodePage(kCpUtf8, path);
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

bool ReadProfile(const std::u16string& path, Profile& profile) {
    std::string name = FileName(path);
    if (name.empty()) {
        return false;
    }
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            profile = Profile();
            return true;
        }
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        ::close(fd);
        return false;
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > static_cast<size_t>(kMaxFileSize)) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    profile = Profile::Parse(bytes);
    return true;
}

bool WriteProfile(const std::u16string& path, const Profile& profile) {
    std::string name = FileName(path);
    if (name.empty()) {
        return false;
    }
    // The file holds the mail password: readable and writable by its owner only.
    return ReplaceFile(WriteTarget(name), profile.Serialize(), 0600);
}

Profile ProfileFile::Read() const {
    Profile profile;
    if (!ReadProfile(path_, profile)) {
        return Profile();
    }
    return profile;
}

bool ProfileFile::Write(const Profile& profile) const {
    return WriteProfile(path_, profile);
}

int ProfileFile::GetProfileIntW(std::u16string_view section, std::u16string_view key,
                               int defaultValue) const {
    return Read().GetInt(section, key, defaultValue);
}

std::u16string ProfileFile::GetProfileStringW(std::u16string_view section, std::u16string_view key,
                                             std::u16string_view defaultValue) const {
    return Read().GetString(section, key, defaultValue);
}

bool ProfileFile::WriteProfileIntW(std::u16string_view section, std::u16string_view key,
                                  int value) const {
    return Update([&](Profile& p) { return p.SetInt(section, key, value); });
}

bool ProfileFile::WriteProfileStringW(std::u16string_view section, std::u16string_view key,
                                     std::u16string_view value) const {
    return Update([&](Profile& p) { return p.SetString(section, key, value); });
}

}  // namespace plat
