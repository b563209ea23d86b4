#include "platform/module.h"

#include <unistd.h>

#include <climits>

#include "platform/codepage.h"

namespace plat {

std::u16string GetModuleFileName() {
    char path[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) {
        return {};
    }
    path[n] = '\0';
    // File names on Linux are UTF-8.
    int size = MultiByteToWideChar(CP_UTF8, path, -1, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::u16string wide(static_cast<size_t>(size), u'\0');
    MultiByteToWideChar(CP_UTF8, path, -1, wide.data(), size);
    wide.resize(static_cast<size_t>(size - 1));
    return wide;
}

}  // namespace plat
