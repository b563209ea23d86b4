#include "desktop_module.h"

#include <cstdio>
#include <string>

#include "app_texts.h"
#include "desktop_main.h"
#include "platform/module.h"
#include "textcodec/textcodec.h"

int RunDesktop(int argc, char** argv, const CommandLine& line) {
    // The module lies where the build and the install put it, relative to the program,
    // so a moved tree still finds its own.
    std::u16string path = plat::GetModuleFileNameW();
    size_t folder = path.rfind(plat::kPathSeparator);
    std::string error = kNoProgramPath;
    RunDesktopFunction run = nullptr;
    if (folder != std::u16string::npos) {
        path.replace(folder + 1, std::u16string::npos, Utf8ToWide(ZEMBRA_DESKTOP_MODULE));
        run = reinterpret_cast<RunDesktopFunction>(
            plat::LoadModuleFunction(path, kRunDesktopName, error));
    }
    if (!run) {
        std::fprintf(stderr, kDesktopNotLoaded, error.c_str());
        return 2;
    }
    return run(argc, argv, &line);
}
