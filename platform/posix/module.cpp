/*
 * Answers questions about the running program, shared libraries and folders. Paths arrive and
 * leave as UTF-16 and are converted for the system calls. The functions share no state, and a
 * failed lookup comes back as an empty string, null or false.
 */
#include "platform/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>

#include "config_home.h"
#include "utf8.h"

namespace plat {

std::u16string GetModuleFileNameW() {
    char path[PATH_MAX + 1];
    // readlink writes no terminator, so the returned length bounds the string.
    ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) {
        return {};
    }
    return FromUtf8(std::string_view(path, static_cast<size_t>(n)));
}

void* LoadModuleFunction(const std::u16string& path, const char* name, std::string& error) {
    // The library is left loaded, which keeps the returned function valid.
    void* module = ::dlopen(ToCodePage(kCpUtf8, path).c_str(), RTLD_NOW | RTLD_LOCAL);
    void* function = module ? ::dlsym(module, name) : nullptr;
    if (!function) {
        const char* reason = ::dlerror();
        error = reason ? reason : "unknown error";
    }
    return function;
}

}  // namespace plat

namespace plat {

bool IsWritableFolder(const std::u16string& folder) {
    std::string path = ToUtf8(folder);
    // Creating a file in a folder takes search permission as well as write.
    return !path.empty() && ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::u16string FullPath(const std::u16string& path) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), ec);
    // Normalizing works on the text alone, so "/a/b/../c" becomes "/a/c" without the disk being
    // consulted.
    return path.empty() || ec ? std::u16string() : full.lexically_normal().u16string();
}

std::u16string UserConfigFolder(const std::u16string& name) {
    std::string base = ConfigHome();
    if (base.empty()) {
        return {};
    }
    std::string folder = base + "/" + ToUtf8(name);
    ::mkdir(base.c_str(), 0700);
    // A folder that exists already counts as success. A failure to make the base shows up here
    // too.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return FromUtf8(folder);
}

}  // namespace plat
