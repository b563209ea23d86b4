// The user's configuration folder of the XDG base directories: the start at log-on and
// the installed program's own files are both kept below it.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace plat {

// $XDG_CONFIG_HOME, else ~/.config; empty when neither names an absolute folder. A
// relative XDG_CONFIG_HOME is ignored, as the base directories ask; a HOME that is not
// absolute falls back to the home folder of the user's account.
inline std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') {
        return {};
    }
    return std::string(home) + "/.config";
}

}  // namespace plat
