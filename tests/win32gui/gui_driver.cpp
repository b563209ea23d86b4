// Plays the user of the Windows program from outside, as another process: finds its window
// by the caption, clicks its buttons, reads its title, its log and its controls, opens the
// About box through the system-menu command, and checks the tray icon, its balloon and the
// exit, and that a second start on the folder brings the running window up.
// Usage: gui_driver ZEMBRA_EXE WORKDIR URL
//   WORKDIR gets settings.ini; URL serves the address 203.0.113.7.
// Before the exit it writes WORKDIR\shot.request and waits (at most 30 s) for
// WORKDIR\shot.done, so that the script around it can take a screenshot.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After <windows.h>, which it needs.
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <functional>
#include <string>

#include "zembra_version.h"

namespace {

constexpr const wchar_t* kCaption = L"Zembra V" ZEMBRA_VERSION " - by Tavo";
constexpr const wchar_t* kAddress = L"203.0.113.7";
constexpr UINT kTrayNotify = WM_USER + 5;
constexpr UINT kTrayId = 100;
constexpr UINT kAboutCommand = 0x10;
constexpr int kRunButton = 1;
constexpr int kExitButton = 2;
constexpr int kLogEdit = 1000;
constexpr int kIntervalEdit = 1002;
constexpr int kSourceEdit = 1000;
constexpr int kSaveButton = 1007;
constexpr int kNoteLabel = 1017;
constexpr int kPageList = 1009;

// How long the driver waits for the program to do what it was asked: enough for a loaded
// machine; a wait ends as soon as its condition holds.
constexpr DWORD kPatience = 30000;

int g_failures = 0;

std::string Utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

void Check(bool ok, const char* what, const std::wstring& detail = L"") {
    std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", what, detail.empty() ? "" : ": ",
                Utf8(detail).c_str());
    std::fflush(stdout);
    if (!ok) {
        ++g_failures;
    }
}

// Polls until pred holds, at most ms milliseconds.
bool WaitFor(const std::function<bool()>& pred, DWORD ms) {
    DWORD start = GetTickCount();
    while (!pred()) {
        if (GetTickCount() - start > ms) {
            return false;
        }
        Sleep(50);
    }
    return true;
}

std::wstring TextOf(HWND hwnd) {
    // WM_GETTEXT crosses processes; GetWindowText does not read another process's controls.
    LRESULT n = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    LRESULT got =
        SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(got));
    return text;
}

std::wstring Title(HWND hwnd) {
    return TextOf(hwnd);
}

// The program's visible dialogs are found by caption; its pages are child dialogs.
HWND FindDialog(const std::wstring& caption) {
    return FindWindowW(L"#32770", caption.c_str());
}

struct PageSearch {
    int controlId;
    int otherId;
    HWND found;
};

// The page of the main window that holds a control with the id and none with the other
// (the two pages share ids).
HWND PageWith(HWND main, int controlId, int otherId) {
    PageSearch search{controlId, otherId, nullptr};
    EnumChildWindows(
        main,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<PageSearch*>(data);
            wchar_t cls[16] = {};
            GetClassNameW(child, cls, 16);
            if (std::wstring(cls) == L"#32770" && GetDlgItem(child, s->controlId) &&
                !GetDlgItem(child, s->otherId)) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A NIM_MODIFY that changes nothing succeeds exactly when the shell holds the icon.
bool TrayIconPresent(HWND main) {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = main;
    nid.uID = kTrayId;
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

void Click(HWND dialog, int id) {
    // Posted, as the user's click arrives: the driver never waits inside the program.
    PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// Whether the list's item is the selected one (the state crosses processes, a rectangle
// would not).
bool ItemMarked(HWND list, int item) {
    return (SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_SELECTED) &
            LVIS_SELECTED) != 0;
}

// A click on an item of the page list, an icon view of one column: its icons are 32
// pixels high, laid out from the top with the system's icon spacing.
void ClickListItem(HWND list, int item) {
    RECT client{};
    GetClientRect(list, &client);
    int spacing = HIWORD(SendMessageW(list, LVM_GETITEMSPACING, FALSE, 0));
    LPARAM at = MAKELPARAM((client.right - client.left) / 2, item * spacing + 18);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
}

// The balloon the shell shows: a visible tooltip window of another process holding the text.
bool BalloonShows(const std::wstring& text) {
    struct Search {
        const std::wstring* text;
        bool found;
    } search{&text, false};
    EnumWindows(
        [](HWND w, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t cls[64] = {};
            GetClassNameW(w, cls, 64);
            if (std::wstring(cls) == L"tooltips_class32" && IsWindowVisible(w)) {
                if (TextOf(w).find(*s->text) != std::wstring::npos) {
                    s->found = true;
                    return FALSE;
                }
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool WriteFileText(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == text.size();
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Starts the program on the folder, with the words after the options.
bool Start(const std::wstring& exe, const std::wstring& dir, const std::wstring& words,
           PROCESS_INFORMATION& pi) {
    std::wstring command = L"\"" + exe + L"\" --dir \"" + dir + L"\"" + words;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
        std::fprintf(stderr, "cannot start %s\n", Utf8(exe).c_str());
        return false;
    }
    CloseHandle(pi.hThread);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gui_driver ZEMBRA_EXE WORKDIR URL\n");
        return 2;
    }
    std::wstring exe = argv[1];
    std::wstring dir = argv[2];
    std::string url = Utf8(argv[3]);
    std::string ini = "[SETTING]\r\nstrIPSource=" + url +
                      "\r\nstrFmt=*\r\nnMinute=1\r\nbPop=1\r\nbExec=0\r\nbAutoRun=0\r\n"
                      "[EMAIL]\r\nbSendEmail=0\r\n";
    if (!WriteFileText(dir + L"\\settings.ini", ini)) {
        std::fprintf(stderr, "cannot write settings.ini\n");
        return 2;
    }

    const std::wstring startTitle = std::wstring(L"0.0.0.0 - ") + kCaption;

    // Started with "hide" (as the log-on entry starts it): only the tray icon shows, until
    // it is clicked.
    {
        PROCESS_INFORMATION hidden{};
        if (!Start(exe, dir, L" HIDE", hidden)) {
            return 2;
        }
        HWND w = nullptr;
        WaitFor([&] { return (w = FindDialog(startTitle)) != nullptr && TrayIconPresent(w); },
                kPatience);
        Check(w != nullptr, "started with hide, the window exists");
        if (w) {
            Sleep(300);
            Check(!IsWindowVisible(w), "started with hide, the window stays hidden");
            Check(TrayIconPresent(w), "started with hide, the tray icon is there");
            PostMessageW(w, kTrayNotify, kTrayId, WM_RBUTTONUP);
            Check(WaitFor([&] { return IsWindowVisible(w) != FALSE; }, kPatience),
                  "a click on the tray icon shows the hidden window");
            // Hidden again, a second start on the folder brings the window up and ends.
            PostMessageW(w, WM_CLOSE, 0, 0);
            Check(WaitFor([&] { return !IsWindowVisible(w); }, 5000),
                  "the close box hides the window");
            PROCESS_INFORMATION second{};
            if (Start(exe, dir, L"", second)) {
                Check(WaitForSingleObject(second.hProcess, 10000) == WAIT_OBJECT_0,
                      "a second start on the folder ends by itself");
                DWORD code = 0;
                GetExitCodeProcess(second.hProcess, &code);
                Check(code == 3, "a second start ends with code 3", std::to_wstring(code));
                TerminateProcess(second.hProcess, 1);
                CloseHandle(second.hProcess);
                Check(WaitFor([&] { return IsWindowVisible(w) != FALSE; }, 5000),
                      "a second start shows the running program's window");
                Check(WaitFor([&] { return GetForegroundWindow() == w; }, 5000),
                      "a second start brings the window to the front");
                Check(FindDialog(startTitle) == w &&
                          FindWindowExW(nullptr, w, L"#32770", startTitle.c_str()) == nullptr,
                      "a second start opens no window of its own");
            }
            Click(w, kExitButton);
        }
        Check(WaitForSingleObject(hidden.hProcess, kPatience) == WAIT_OBJECT_0,
              "the hidden start ends with 退出");
        TerminateProcess(hidden.hProcess, 1);  // no-op once it has ended
        CloseHandle(hidden.hProcess);
    }

    PROCESS_INFORMATION pi{};
    if (!Start(exe, dir, L"", pi)) {
        return 2;
    }

    // Start-up: no address yet, the window titled with it, shown, the tray icon there.
    HWND main = nullptr;
    WaitFor([&] { return (main = FindDialog(startTitle)) != nullptr; }, kPatience);
    Check(main != nullptr, "the main window is found by its caption", startTitle);
    if (!main) {
        TerminateProcess(pi.hProcess, 1);
        return 1;
    }
    Check(WaitFor([&] { return IsWindowVisible(main) != FALSE; }, kPatience),
          "the window is shown");
    Check((GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0,
          "the window has a taskbar button");
    Check(WaitFor([&] { return TrayIconPresent(main); }, kPatience), "the tray icon is added");
    HWND setting = PageWith(main, kSaveButton, 0);
    HWND log = PageWith(main, kLogEdit, kSaveButton);
    Check(setting && IsWindowVisible(setting), "the settings page is shown at start");
    Check(log && !IsWindowVisible(log), "the log page is hidden at start");
    if (!setting || !log) {
        TerminateProcess(pi.hProcess, 1);
        return 1;
    }
    Check(TextOf(GetDlgItem(main, kRunButton)) == L"运行", "the run button reads 运行",
          TextOf(GetDlgItem(main, kRunButton)));
    Check(TextOf(GetDlgItem(setting, kSourceEdit)) == std::wstring(argv[3]),
          "the settings page shows the IP source", TextOf(GetDlgItem(setting, kSourceEdit)));
    Check(SendMessageW(GetDlgItem(setting, kSourceEdit), EM_GETLIMITTEXT, 0, 0) == 512,
          "the IP source edit takes at most 512 characters");

    // A rejected interval: the platform's message box, then the note of the failed save.
    SendMessageW(GetDlgItem(setting, kIntervalEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0"));
    Click(setting, kSaveButton);
    HWND box = nullptr;
    WaitFor(
        [&] {
            box = nullptr;
            HWND w = nullptr;
            while ((w = FindWindowExW(nullptr, w, L"#32770", nullptr)) != nullptr) {
                if (GetWindow(w, GW_OWNER) == main && IsWindowVisible(w)) {
                    box = w;
                    return true;
                }
            }
            return false;
        },
        kPatience);
    Check(box != nullptr, "a rejected interval shows a message box owned by the window");
    if (box) {
        Check(!IsWindowEnabled(main), "the window takes no input while the box is open");
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        Check(WaitFor([&] { return !IsWindow(box); }, kPatience), "the message box closes");
    }
    Check(
        WaitFor(
            [&] { return TextOf(GetDlgItem(setting, kNoteLabel)) == L"保存失败,详情请查看日志."; },
            kPatience),
        "the note reports the failed save", TextOf(GetDlgItem(setting, kNoteLabel)));
    SendMessageW(GetDlgItem(setting, kIntervalEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"1"));

    // A source that refuses the connection: the failed check marks the title. The source is
    // put back and saved after the stop; the next good check clears the mark (below).
    SendMessageW(GetDlgItem(setting, kSourceEdit), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(L"http://127.0.0.1:1/ip.txt"));
    Click(setting, kSaveButton);
    Check(
        WaitFor([&] { return TextOf(GetDlgItem(setting, kNoteLabel)) == L"保存成功."; }, kPatience),
        "the refusing source is saved", TextOf(GetDlgItem(setting, kNoteLabel)));
    Click(main, kRunButton);
    const std::wstring failedTitle = std::wstring(L"0.0.0.0 [检测失败] - ") + kCaption;
    Check(WaitFor([&] { return Title(main) == failedTitle; }, kPatience),
          "after a failed check the title has the failed mark", Title(main));
    Click(main, kRunButton);
    Check(WaitFor([&] { return TextOf(GetDlgItem(main, kRunButton)) == L"运行"; }, kPatience),
          "the cycle stops");
    ClickListItem(GetDlgItem(main, kPageList), 0);
    Check(WaitFor([&] { return IsWindowVisible(setting) != FALSE; }, kPatience),
          "the settings page is back");
    SendMessageW(GetDlgItem(setting, kSourceEdit), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(argv[3]));
    SetWindowTextW(GetDlgItem(setting, kNoteLabel), L"");
    Click(setting, kSaveButton);
    Check(
        WaitFor([&] { return TextOf(GetDlgItem(setting, kNoteLabel)) == L"保存成功."; }, kPatience),
        "the source is saved again", TextOf(GetDlgItem(setting, kNoteLabel)));

    // Run: the log page comes to the front, the check reports the address in the title.
    Click(main, kRunButton);
    const std::wstring runTitle = std::wstring(kAddress) + L" - " + kCaption;
    bool titled = WaitFor([&] { return Title(main) == runTitle; }, kPatience);
    Check(titled, "after Run the title shows the address", Title(main));
    Check(WaitFor([&] { return BalloonShows(kAddress); }, kPatience),
          "a balloon shows the address");
    Check(TextOf(GetDlgItem(main, kRunButton)) == L"停止", "the run button reads 停止",
          TextOf(GetDlgItem(main, kRunButton)));
    Check(IsWindowVisible(log) && !IsWindowVisible(setting), "the log page is in front",
          std::to_wstring(IsWindowVisible(log)) + std::to_wstring(IsWindowVisible(setting)) +
              std::to_wstring(ItemMarked(GetDlgItem(main, kPageList), 0)) +
              std::to_wstring(ItemMarked(GetDlgItem(main, kPageList), 1)));
    // The page list follows: the log's item is marked, and one click on 设置 goes back.
    HWND pages = GetDlgItem(main, kPageList);
    Check(WaitFor([&] { return ItemMarked(pages, 1) && !ItemMarked(pages, 0); }, kPatience),
          "the page list marks the log page");
    ClickListItem(pages, 0);
    Check(WaitFor([&] { return IsWindowVisible(setting) && !IsWindowVisible(log); }, kPatience),
          "one click on 设置 shows the settings page");
    Check(ItemMarked(pages, 0) && !ItemMarked(pages, 1), "the page list marks the settings page");
    ClickListItem(pages, 1);
    Check(WaitFor([&] { return IsWindowVisible(log) && !IsWindowVisible(setting); }, kPatience),
          "one click on 日志 shows the log page again");
    std::wstring logText = TextOf(GetDlgItem(log, kLogEdit));
    Check(
        logText.find(kAddress) != std::wstring::npos && logText.find(L"\r\n") != std::wstring::npos,
        "the log shows the check", logText.substr(0, 200));

    // The About box, through the system-menu command; the window waits for it.
    PostMessageW(main, WM_SYSCOMMAND, kAboutCommand, 0);
    HWND about = nullptr;
    WaitFor([&] { return (about = FindDialog(L"关于 Zembra")) != nullptr; }, kPatience);
    Check(about != nullptr, "the About box opens");
    if (about) {
        // A dialog box shows once its loop first waits, and a button of one not yet active
        // may miss its click: the user clicks what is in front.
        Check(WaitFor([&] { return IsWindowVisible(about) && GetForegroundWindow() == about; },
                      kPatience),
              "the About box shows in front");
        Check(GetWindow(about, GW_OWNER) == main, "the About box is owned by the window");
        Check(!IsWindowEnabled(main), "the window takes no input while the About box is open");
        Click(about, IDOK);
        Check(WaitFor([&] { return !IsWindow(about); }, kPatience), "确定 closes the About box");
        Check(WaitFor([&] { return IsWindowEnabled(main) != FALSE; }, kPatience),
              "the window takes input again");
    }

    // Stop, close into the tray, and back with a click on the icon.
    Click(main, kRunButton);
    Check(WaitFor([&] { return TextOf(GetDlgItem(main, kRunButton)) == L"运行"; }, kPatience),
          "Stop turns the button back to 运行");
    PostMessageW(main, WM_CLOSE, 0, 0);
    Check(WaitFor([&] { return !IsWindowVisible(main); }, kPatience),
          "the close box hides the window");
    Check(IsWindow(main) && TrayIconPresent(main), "the program stays in the tray");
    PostMessageW(main, kTrayNotify, kTrayId, WM_LBUTTONUP);
    Check(WaitFor([&] { return IsWindowVisible(main) && !IsIconic(main); }, kPatience),
          "a click on the tray icon shows the window again");

    // A look at the window, taken by the script around us.
    std::wstring request = dir + L"\\shot.request";
    std::wstring done = dir + L"\\shot.done";
    WriteFileText(request, "");
    WaitFor([&] { return FileExists(done); }, kPatience);

    // Exit: the icon goes, then the window, then the program, with code 0.
    Click(main, kExitButton);
    DWORD waited = WaitForSingleObject(pi.hProcess, kPatience);
    Check(waited == WAIT_OBJECT_0, "退出 ends the program");
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    Check(code == 0, "the exit code is 0", std::to_wstring(code));
    Check(!TrayIconPresent(main), "the tray icon is removed");
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
    }
    CloseHandle(pi.hProcess);
    std::printf("%d failure(s)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
