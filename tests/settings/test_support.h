// Small helpers shared by the settings tests: a scratch folder, whole-file access and
// running a piece of code in a child process with other rights or limits.
#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/codepage.h"

namespace testing_support {

inline std::string Utf8(std::u16string_view s) {
    if (s.empty()) {
        return {};
    }
    int n =
        plat::WideCharToMultiByte(plat::kCpUtf8, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::string out(static_cast<size_t>(n), '\0');
    plat::WideCharToMultiByte(plat::kCpUtf8, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

inline std::u16string Wide(std::string_view s) {
    if (s.empty()) {
        return {};
    }
    int n =
        plat::MultiByteToWideChar(plat::kCpUtf8, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    plat::MultiByteToWideChar(plat::kCpUtf8, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

inline std::string Ansi(std::u16string_view s) {
    int n =
        plat::WideCharToMultiByte(plat::kCpAcp, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::string out(static_cast<size_t>(n), '\0');
    plat::WideCharToMultiByte(plat::kCpAcp, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zembra-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            path_ = pattern;
        }
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::u16string wfile(const std::string& name) const { return Wide(file(name)); }

  private:
    std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline size_t CountEntries(const std::string& folder) {
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(folder);
         it != std::filesystem::directory_iterator(); ++it) {
        ++n;
    }
    return n;
}

// Runs body in a child process and returns its result (or -1 when it died). With
// asOtherUser the child first gives up root, so that file modes hold for it too.
inline int RunInChild(const std::function<int()>& body, bool asOtherUser,
                      rlim_t fileSizeLimit = RLIM_INFINITY) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (asOtherUser && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(100);
            }
        }
        if (fileSizeLimit != RLIM_INFINITY) {
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
            rlimit limit{fileSizeLimit, fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                ::_exit(101);
            }
        }
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace testing_support
