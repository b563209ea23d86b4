/*
 * Decides whether this start may run on its settings folder. ClaimProgramFolder works out the
 * folder, tries to take its lock, and on finding a holder picks the message to print from the
 * modes of both programs. The lock object stays reachable through ProgramLock for the rest of the
 * process.
 */
#include "one_program.h"

#include <cstdio>
#include <string>

#include "app_texts.h"
#include "platform/codepage.h"
#include "platform/single_instance.h"
#include "program_files.h"

namespace {

// Passed to Take and also compared with the other program's mode, so both uses must keep the same
// text.
constexpr char kDesktopMode[] = "desktop";

// Cuts the file name and the separator before it: "/data/settings.ini" has 18 characters, less 12
// and 1 leaves "/data". An empty result means the path could not be found.
std::u16string Folder() {
    std::u16string path;
    if (FileBesideProgram(kSettingsFileName, path) != PathResult::Ok) {
        return {};
    }
    path.resize(path.size() - std::char_traits<char16_t>::length(kSettingsFileName) - 1);
    return path;
}

// The mode is added only when it is known and is not the desktop's.
std::string Holder(const plat::SingleInstance& lock) {
    std::string who = lock.OtherPid() > 0 ? kHolderProcess + std::to_string(lock.OtherPid())
                                          : std::string(kHolderUnknown);
    if (!lock.OtherMode().empty() && lock.OtherMode() != kDesktopMode) {
        who += kHolderModeJoin + lock.OtherMode();
    }
    return who;
}

}  // namespace

plat::SingleInstance& ProgramLock() {
    // Never destroyed: the lock is the system's to drop when the process ends.
    static auto* lock = new plat::SingleInstance;
    return *lock;
}

int ClaimProgramFolder(const CommandLine& line) {
    if (!line.test.empty()) {
        return 0;
    }
    // Without a known folder there is nothing to lock, and the start goes on.
    const std::u16string wideFolder = Folder();
    if (wideFolder.empty()) {
        return 0;
    }
    const std::string folder = plat::ToCodePage(plat::kCpUtf8, wideFolder);
    plat::SingleInstance& lock = ProgramLock();
    const char* mode = !line.headless ? kDesktopMode : line.once ? "once" : "headless";
    switch (lock.Take(wideFolder, mode)) {
        case plat::SingleInstance::Claim::First:
            return 0;
        case plat::SingleInstance::Claim::Failed:
            std::fprintf(stderr, kLockFailed, lock.Error().c_str());
            return 0;
        case plat::SingleInstance::Claim::Running:
            break;
    }
    const std::string holder = Holder(lock);
    // The order matters: a single run only reports the holder, and a holder without a window is
    // not asked to show one. AskToShow is reached only when the holder is a desktop program.
    if (line.once) {
        std::fprintf(stderr, kRunningBesideOnce, folder.c_str(), holder.c_str());
    } else if (lock.OtherMode() != kDesktopMode) {
        std::fprintf(stderr, kRunningHeadless, folder.c_str(), holder.c_str());
    } else if (lock.AskToShow()) {
        std::fprintf(stderr, kRunningWindowShown, folder.c_str(), holder.c_str());
    } else {
        std::fprintf(stderr, kRunningNoAnswer, folder.c_str(), holder.c_str());
    }
    return kAlreadyRunningExit;
}
