#include "one_program.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "app_texts.h"
#include "platform/codepage.h"
#include "platform/single_instance.h"
#include "program_files.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

namespace {

// Passed to Take and also compared with the other program's mode, so both uses must keep the same
// text.
constexpr char kDesktopMode[] = "desktop";

// How long a later start's request waits for the UI thread to read the settings.
constexpr std::chrono::seconds kReloadWait{2};

}  // namespace

std::u16string ProgramLockFolder() {
    std::u16string path;
    if (FileBesideProgram(kSettingsFileName, path) != PathResult::Ok) {
        return {};
    }
    path.resize(path.size() - std::char_traits<char16_t>::length(kSettingsFileName) - 1);
    return path;
}

std::string LockHolder(const plat::SingleInstance& lock) {
    std::string who = lock.OtherPid() > 0 ? kHolderProcess + std::to_string(lock.OtherPid())
                                          : std::string(kHolderUnknown);
    if (!lock.OtherMode().empty() && lock.OtherMode() != kDesktopMode) {
        who += kHolderModeJoin + lock.OtherMode();
    }
    return who;
}

plat::SingleInstance& ProgramLock() {
    // Never destroyed: the lock is the system's to drop when the process ends.
    static auto* lock = new plat::SingleInstance;
    return *lock;
}

int ClaimProgramFolder(const CommandLine& line) {
    if (!line.test.empty()) {
        return 0;
    }
    const std::u16string wideFolder = ProgramLockFolder();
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
    const std::string holder = LockHolder(lock);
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

namespace {

// The main window reads the settings on the UI thread; the listener's thread waits for it
// a short while only, so a program that is ending answers no.
bool ReloadOnUi(plat::HWND hwnd) {
    struct Done {
        std::mutex mutex;
        std::condition_variable signal;
        bool finished = false;
        bool ok = false;
    };
    auto done = std::make_shared<Done>();
    const bool posted = plat::TheUi().PostTask(hwnd, [done] {
        const bool ok = g_pMainDlg && g_pMainDlg->GetSafeHwnd() && g_pMainDlg->ReloadSettings();
        std::lock_guard lock(done->mutex);
        done->ok = ok;
        done->finished = true;
        done->signal.notify_all();
    });
    if (!posted) {
        return false;
    }
    std::unique_lock lock(done->mutex);
    done->signal.wait_for(lock, kReloadWait, [&] { return done->finished; });
    return done->finished && done->ok;
}

}  // namespace

bool AnswerLaterStarts(plat::HWND hwnd, std::function<void()> onShow) {
    return ProgramLock().Listen(std::move(onShow), [hwnd] { return ReloadOnUi(hwnd); });
}
