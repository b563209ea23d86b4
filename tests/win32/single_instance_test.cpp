// One program per folder on Windows, with two claims in one process: the lock file tells
// a later claim who holds the folder, and the named pipe of the holder brings its window
// up when a later start asks, whichever way the folder's path is written.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/single_instance.h"
#include "temp_folder.h"
#include "win32/pipe_name.h"

namespace {

using plat::SingleInstance;

// The objects are never destroyed, as in the program: the lock lasts as long as the process.
SingleInstance& Claim(const std::u16string& folder, SingleInstance::Claim expected) {
    auto* lock = new SingleInstance;
    EXPECT_EQ(lock->Take(folder, "desktop"), expected) << lock->Error();
    return *lock;
}

std::u16string Upper(std::u16string path) {
    ::CharUpperBuffW(reinterpret_cast<wchar_t*>(path.data()), static_cast<DWORD>(path.size()));
    return path;
}

struct Shows {
    std::atomic<int> count{0};
    std::function<void()> Counter() {
        return [this] { ++count; };
    }
};

TEST(SingleInstance, ALaterClaimOnTheFolderLearnsWhoHoldsIt) {
    TempFolder folder(u" one");
    Claim(folder.Path(), SingleInstance::Claim::First);
    SingleInstance& later = Claim(folder.Path(), SingleInstance::Claim::Running);
    EXPECT_EQ(later.OtherPid(), static_cast<long>(::GetCurrentProcessId()));
    EXPECT_EQ(later.OtherMode(), "desktop");
}

TEST(SingleInstance, ALaterStartBringsTheWindowUpHoweverItWritesTheFolder) {
    TempFolder folder(u" shown");
    SingleInstance& first = Claim(folder.Path(), SingleInstance::Claim::First);
    Shows shows;
    ASSERT_TRUE(first.Listen(shows.Counter()));
    const std::u16string spellings[] = {folder.Path(), Upper(folder.Path()),
                                        folder.Path() + u"\\.\\", folder.Path() + u"\\"};
    int asked = 0;
    for (const std::u16string& path : spellings) {
        SingleInstance& later = Claim(path, SingleInstance::Claim::Running);
        EXPECT_TRUE(later.AskToShow()) << std::string(path.begin(), path.end());
        EXPECT_EQ(shows.count, ++asked);
    }
    // Over and over through the one pipe instance.
    SingleInstance& again = Claim(folder.Path(), SingleInstance::Claim::Running);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(again.AskToShow());
    EXPECT_EQ(shows.count, asked + 3);
}

TEST(SingleInstance, ALaterStartWaitsForTheFirstToListen) {
    TempFolder folder(u" slow");
    SingleInstance& first = Claim(folder.Path(), SingleInstance::Claim::First);
    SingleInstance& later = Claim(folder.Path(), SingleInstance::Claim::Running);
    Shows shows;
    std::thread listen([&] {
        ::Sleep(500);
        EXPECT_TRUE(first.Listen(shows.Counter()));
    });
    EXPECT_TRUE(later.AskToShow());
    listen.join();
    EXPECT_EQ(shows.count, 1);
}

TEST(SingleInstance, NobodyListeningOrAnotherFolderIsNoAnswer) {
    TempFolder quiet(u" quiet");
    TempFolder other(u" other");
    Claim(quiet.Path(), SingleInstance::Claim::First);
    SingleInstance& otherFirst = Claim(other.Path(), SingleInstance::Claim::First);
    Shows shows;
    ASSERT_TRUE(otherFirst.Listen(shows.Counter()));
    // The first of the quiet folder never listens: the ask gives up after its short wait.
    SingleInstance& later = Claim(quiet.Path(), SingleInstance::Claim::Running);
    EXPECT_FALSE(later.AskToShow());
    EXPECT_EQ(shows.count, 0);
}

TEST(SingleInstance, TheNameOfAListeningProgramIsNotTakenTwice) {
    TempFolder folder(u" twice");
    SingleInstance& first = Claim(folder.Path(), SingleInstance::Claim::First);
    Shows shows, others;
    ASSERT_TRUE(first.Listen(shows.Counter()));
    SingleInstance& later = Claim(folder.Path(), SingleInstance::Claim::Running);
    EXPECT_FALSE(later.Listen(others.Counter()));
    EXPECT_TRUE(Claim(folder.Path(), SingleInstance::Claim::Running).AskToShow());
    EXPECT_EQ(shows.count, 1);
    EXPECT_EQ(others.count, 0);
}

// The pipe of the program that holds the folder, found as a later start finds it.
std::wstring PipeOf(const std::u16string& folder) {
    const std::wstring path = std::wstring(folder.begin(), folder.end()) + L"\\zembra.lock";
    HANDLE lock = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(lock, INVALID_HANDLE_VALUE);
    const std::string name = plat::PipeNameOfLockFile(lock, path);
    ::CloseHandle(lock);
    return std::wstring(name.begin(), name.end());
}

TEST(SingleInstance, APeerThatSaysNothingDoesNotTurnTheNextStartAway) {
    TempFolder folder(u" silent");
    SingleInstance& first = Claim(folder.Path(), SingleInstance::Claim::First);
    Shows shows;
    ASSERT_TRUE(first.Listen(shows.Counter()));
    const std::wstring name = PipeOf(folder.Path());
    EXPECT_EQ(name.rfind(L"\\\\.\\pipe\\zembra-", 0), 0u);
    EXPECT_EQ(name.size(), std::wstring(L"\\\\.\\pipe\\zembra-").size() + 16);
    EXPECT_EQ(PipeOf(Upper(folder.Path())), name);
    // Connected and silent: it holds the one instance until the program gives up on it.
    HANDLE silent = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(silent, INVALID_HANDLE_VALUE) << ::GetLastError();
    EXPECT_TRUE(Claim(folder.Path(), SingleInstance::Claim::Running).AskToShow());
    EXPECT_EQ(shows.count, 1);
    ::CloseHandle(silent);
}

// The configuration command asks the holder to read its settings anew: answered by the
// program's answer, and only by a program that takes such requests.
TEST(SingleInstance, ALaterStartAsksTheHolderToReadItsSettingsAnew) {
    const struct {
        const char16_t* name;
        bool listensForReload;
        bool reloadSucceeds;
        bool answered;
    } cases[] = {
        {u" reload", true, true, true},
        {u" reload fails", true, false, false},
        {u" show only", false, false, false},
    };
    for (const auto& c : cases) {
        TempFolder folder(c.name);
        SingleInstance& first = Claim(folder.Path(), SingleInstance::Claim::First);
        Shows shows;
        std::atomic<int> reloads{0};
        std::function<bool()> onReload;
        if (c.listensForReload) {
            onReload = [&reloads, ok = c.reloadSucceeds] {
                ++reloads;
                return ok;
            };
        }
        ASSERT_TRUE(first.Listen(shows.Counter(), onReload));
        SingleInstance& later = Claim(folder.Path(), SingleInstance::Claim::Running);
        EXPECT_EQ(later.AskToReload(), c.answered);
        EXPECT_EQ(reloads, c.listensForReload ? 1 : 0);
        // The same channel still shows the window.
        EXPECT_TRUE(later.AskToShow());
        EXPECT_EQ(shows.count, 1);
    }
}

}  // namespace
