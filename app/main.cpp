#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "config_command.h"
#include "headless_main.h"
#include "one_program.h"
#include "platform/module.h"
#include "platform/start.h"
#include "program_files.h"
#include "settings/run_at_boot.h"
#include "settings/settings_help.h"
#include "textcodec/textcodec.h"
#include "zembra_version.h"

#ifdef ZEMBRA_WITH_DESKTOP
#include "desktop_module.h"
#endif

// The program's entry; main on Linux, and on Windows the system's desktop entry calls it.
int ProgramMain(int argc, char** argv) {
    plat::UseOneHeap();
    CommandLine line = ParseCommandLine(plat::ProgramArguments(argc, argv));
    if (line.headless || line.config || line.help || line.version || !line.error.empty()) {
        plat::UseParentConsole();
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "zembra: %s\n%s", line.error.c_str(), kHelpHint);
        return 2;
    }
    if (line.help) {
        std::fputs(kUsage, stdout);
        std::fputs(SettingsHelp().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::puts("Zembra " ZEMBRA_VERSION);
        return 0;
    }
    std::string dir = line.dir;
    if (dir.empty()) {
        dir = plat::EnvironmentValue("ZEMBRA_DIR");
    }
    if (!dir.empty()) {
        // The path is made from UTF-16, which every system's file names can take.
        std::filesystem::path given(Utf8ToWide(dir.c_str()));
        std::error_code missing;
        if (!std::filesystem::is_directory(given, missing)) {
            std::fprintf(stderr, "zembra: the folder %s does not exist\n", dir.c_str());
            return 2;
        }
        // The command gets IP.TXT by its full path, also when the folder was given relative.
        std::u16string folder = plat::FullPath(given.u16string());
        if (folder.empty()) {
            folder = given.u16string();
        }
        SetProgramFolder(folder);
        // Started at log-on the program must find the same files.
        SetRunAtBootFolder(folder);
    } else {
        UseDefaultProgramFolder();
    }

    if (line.config) {
        // Short-lived, and loads no desktop: its own lock only while it writes.
        const int code = RunConfig(line);
        std::fflush(stdout);
        std::_Exit(code);
    }
    if (int refused = ClaimProgramFolder(line)) {
        return refused;
    }

    int code;
    if (line.headless) {
        code = RunHeadless(line);
    } else {
#ifdef ZEMBRA_WITH_DESKTOP
        code = RunDesktop(argc, argv, line);
#else
        std::fputs("zembra: built without the desktop; run zembra --headless\n", stderr);
        return 2;
#endif
    }
    // Workers still under way are not waited for: they end with the process, before the
    // static objects they use go away.
    std::fflush(stdout);
    std::_Exit(code);
}

#ifndef _WIN32
int main(int argc, char** argv) {
    return ProgramMain(argc, argv);
}
#endif
