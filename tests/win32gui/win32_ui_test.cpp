// The Windows desktop backend under Wine: the program's templates become dialogs with every
// control where the table puts it, and messages, timers, tasks, modal boxes, the keyboard,
// the system menu and the tray behave as the program relies on.
#include <gtest/gtest.h>

#include <windows.h>
// After <windows.h>, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_ui.h"
#include "resources.h"
#include "settings/setting_page.h"

namespace {

using plat::ControlKind;
using plat::ControlTemplate;
using plat::DialogTemplate;

constexpr unsigned kPing = plat::kWmUser + 1;
constexpr unsigned kQuit = plat::kWmUser + 2;

// Records what reaches it; a hook may answer.
class Recorder : public plat::MessageHandler {
  public:
    struct Seen {
        unsigned msg;
        plat::WPARAM wParam;
        plat::LPARAM lParam;
        bool onUiThread;
    };
    std::function<plat::LRESULT(plat::HWND, unsigned, plat::WPARAM, plat::LPARAM)> hook;
    std::vector<Seen> seen;
    plat::HWND self = nullptr;

    plat::LRESULT WindowProc(plat::HWND hwnd, unsigned msg, plat::WPARAM wParam,
                             plat::LPARAM lParam) override {
        if (msg == plat::kWmInitDialog) {
            self = hwnd;
        }
        seen.push_back({msg, wParam, lParam, plat::TheUi().IsUiThread()});
        return hook ? hook(hwnd, msg, wParam, lParam) : 0;
    }
    int Count(unsigned msg) const {
        int n = 0;
        for (const Seen& s : seen) {
            n += s.msg == msg;
        }
        return n;
    }
};

std::wstring Wide(const char16_t* text) {
    std::u16string_view v(text ? text : u"");
    return std::wstring(v.begin(), v.end());
}

std::wstring NativeText(HWND hwnd) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(hwnd, buffer, 1024);
    return buffer;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

class Win32UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ui_ = std::make_unique<plat::Win32Ui>();
        plat::SetUi(ui_.get());
    }
    void TearDown() override {
        plat::SetUi(nullptr);
        ui_.reset();
    }

    HWND Native(plat::HWND hwnd) const { return static_cast<HWND>(ui_->NativeHandle(hwnd)); }

    // Handles messages until pred holds or the time is up; the backend's dialog
    // procedure still sees every message.
    bool PumpUntil(const std::function<bool()>& pred, int ms = 5000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return true;
    }

    // The program's main window with both pages placed in it, as the program builds it.
    void OpenMain() {
        main_ = ui_->CreateDialogWindow(kMainDialogTemplate, &mainHandler_, nullptr);
        ASSERT_NE(main_, nullptr);
        setting_ = ui_->CreateDialogWindow(SettingPageTemplate(), &settingHandler_, main_);
        ASSERT_NE(setting_, nullptr);
        log_ = ui_->CreateDialogWindow(kLogPageTemplate, &logHandler_, main_);
        ASSERT_NE(log_, nullptr);
        setting_->MoveTo(100, 10);
        setting_->ShowWindow(plat::kSwShow);
        log_->MoveTo(100, 10);
        main_->ShowWindow(plat::kSwShowNormal);
    }

    std::unique_ptr<plat::Win32Ui> ui_;
    Recorder mainHandler_, settingHandler_, logHandler_;
    plat::HWND main_ = nullptr;
    plat::HWND setting_ = nullptr;
    plat::HWND log_ = nullptr;
};

// Every control of every template: the right class, id, text and style, at the rectangle
// the table gives in dialog units of the dialog's own font.
TEST_F(Win32UiTest, TemplatesBecomeDialogsWithEveryControlInPlace) {
    OpenMain();
    struct Case {
        const DialogTemplate* tmpl;
        plat::HWND window;
    };
    for (const Case& c : {Case{&kMainDialogTemplate, main_}, Case{&SettingPageTemplate(), setting_},
                          Case{&kLogPageTemplate, log_}}) {
        HWND dialog = Native(c.window);
        ASSERT_NE(dialog, nullptr);
        RECT client;
        GetClientRect(dialog, &client);
        RECT size{0, 0, c.tmpl->cx, c.tmpl->cy};
        MapDialogRect(dialog, &size);
        EXPECT_EQ(client.right, size.right) << c.tmpl->id;
        EXPECT_EQ(client.bottom, size.bottom) << c.tmpl->id;
        // Controls without an id follow those with one, in the table's order.
        HWND child = GetWindow(dialog, GW_CHILD);
        for (const ControlTemplate& ctl : c.tmpl->controls) {
            while (child && ClassOf(child) == L"#32770") {
                child = GetWindow(child, GW_HWNDNEXT);  // a page, not a control
            }
            ASSERT_NE(child, nullptr) << c.tmpl->id << " control " << ctl.id;
            SCOPED_TRACE(testing::Message() << "template " << c.tmpl->id << " control " << ctl.id);
            EXPECT_EQ(GetDlgCtrlID(child), ctl.id);
            // Position and size convert one by one, as the dialog manager does.
            RECT want{ctl.x, ctl.y, ctl.cx, ctl.cy};
            MapDialogRect(dialog, &want);
            RECT got;
            GetWindowRect(child, &got);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&got), 2);
            EXPECT_EQ(got.left, want.left);
            EXPECT_EQ(got.top, want.top);
            if (ctl.kind != ControlKind::Icon) {  // an icon control takes the icon's size
                EXPECT_EQ(got.right - got.left, want.right);
                EXPECT_EQ(got.bottom - got.top, want.bottom);
            }
            LONG style = GetWindowLongW(child, GWL_STYLE);
            EXPECT_TRUE(style & WS_VISIBLE);
            EXPECT_EQ((style & WS_TABSTOP) != 0, (ctl.style & plat::kWsTabStop) != 0);
            EXPECT_EQ((style & WS_DISABLED) != 0, (ctl.style & plat::kWsDisabled) != 0);
            switch (ctl.kind) {
                case ControlKind::PushButton:
                    EXPECT_EQ(ClassOf(child), L"Button");
                    EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON);
                    break;
                case ControlKind::DefPushButton:
                    EXPECT_EQ(ClassOf(child), L"Button");
                    EXPECT_EQ(style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
                    break;
                case ControlKind::CheckBox:
                    EXPECT_EQ(ClassOf(child), L"Button");
                    EXPECT_EQ(style & BS_TYPEMASK, BS_AUTOCHECKBOX);
                    break;
                case ControlKind::RadioButton:
                    EXPECT_EQ(ClassOf(child), L"Button");
                    EXPECT_EQ(style & BS_TYPEMASK, BS_AUTORADIOBUTTON);
                    EXPECT_EQ((style & WS_GROUP) != 0, (ctl.style & plat::kWsGroup) != 0);
                    break;
                case ControlKind::GroupBox:
                    EXPECT_EQ(ClassOf(child), L"Button");
                    EXPECT_EQ(style & BS_TYPEMASK, BS_GROUPBOX);
                    break;
                case ControlKind::Edit:
                    EXPECT_EQ(ClassOf(child), L"Edit");
                    EXPECT_EQ(static_cast<unsigned>(style) & 0xFFFFu,
                              ctl.style & 0xFFFFu);  // ES_ styles
                    EXPECT_TRUE(GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
                    break;
                case ControlKind::Label:
                case ControlKind::Icon:
                    EXPECT_EQ(ClassOf(child), L"Static");
                    break;
                case ControlKind::ListView:
                    EXPECT_EQ(ClassOf(child), L"SysListView32");
                    EXPECT_EQ(style & LVS_TYPEMASK, LVS_ICON);
                    EXPECT_TRUE(style & LVS_SINGLESEL);
                    EXPECT_TRUE(style & LVS_SHAREIMAGELISTS);
                    break;
            }
            if (ctl.kind != ControlKind::ListView && ctl.kind != ControlKind::Edit) {
                EXPECT_EQ(NativeText(child), Wide(ctl.text));
            }
            child = GetWindow(child, GW_HWNDNEXT);
        }
    }
    // The password never shows in clear.
    EXPECT_NE(SendMessageW(GetDlgItem(Native(setting_), IDC_PASSWORD), EM_GETPASSWORDCHAR, 0, 0),
              0);
}

TEST_F(Win32UiTest, TopLevelWindowsHaveTheirCaptionFramesAndStartHidden) {
    OpenMain();
    HWND dialog = Native(main_);
    EXPECT_EQ(NativeText(dialog), L"IP - by Tavo");
    LONG style = GetWindowLongW(dialog, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    LONG page = GetWindowLongW(Native(setting_), GWL_STYLE);
    EXPECT_TRUE(page & WS_CHILD);
    EXPECT_FALSE(page & WS_CAPTION);
    EXPECT_EQ(GetParent(Native(setting_)), dialog);
    // Created hidden: only ShowWindow shows them.
    EXPECT_FALSE(IsWindowVisible(Native(log_)));
    plat::HWND other = ui_->CreateDialogWindow(kMainDialogTemplate, &mainHandler_, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->IsWindowVisible());
    other->DestroyWindow();
}

TEST_F(Win32UiTest, InitDialogArrivesBeforeCreateReturnsAndItsAnswerPlacesTheFocus) {
    Recorder handler;
    handler.hook = [](plat::HWND, unsigned msg, plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
        return msg == plat::kWmInitDialog;  // let the dialog manager focus the first control
    };
    plat::HWND w = ui_->CreateDialogWindow(kAboutTemplate, &handler, nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(handler.seen.empty());
    EXPECT_EQ(handler.seen.front().msg, plat::kWmInitDialog);
    EXPECT_EQ(handler.self, w);

    // A handler that destroys its window while initialising it gets no window back.
    Recorder quitter;
    quitter.hook = [](plat::HWND hwnd, unsigned msg, plat::WPARAM, plat::LPARAM) {
        if (msg == plat::kWmInitDialog) {
            hwnd->DestroyWindow();
        }
        return plat::LRESULT{0};
    };
    EXPECT_EQ(ui_->CreateDialogWindow(kAboutTemplate, &quitter, nullptr), nullptr);
    EXPECT_FALSE(ui_->IsWindow(quitter.self));
    // A page needs a live parent.
    EXPECT_EQ(ui_->CreateDialogWindow(kLogPageTemplate, &handler, nullptr), nullptr);
}

TEST_F(Win32UiTest, ControlsByIdTakeAndGiveTheirState) {
    OpenMain();
    plat::HWND page = setting_;
    EXPECT_TRUE(page->SetDlgItemTextW(IDC_SMTP, u"smtp.例子.cn"));
    EXPECT_EQ(page->GetDlgItemTextW(IDC_SMTP), u"smtp.例子.cn");
    EXPECT_EQ(page->GetTextLength(IDC_SMTP), 10);
    EXPECT_FALSE(page->SetDlgItemTextW(4711, u"x"));
    EXPECT_EQ(page->GetDlgItemTextW(4711), u"");

    page->CheckDlgButton(IDC_AUTO_RUN, 1);
    EXPECT_EQ(page->IsDlgButtonChecked(IDC_AUTO_RUN), 1);
    page->CheckDlgButton(IDC_AUTO_RUN, 0);
    EXPECT_EQ(page->IsDlgButtonChecked(IDC_AUTO_RUN), 0);

    // Radio buttons: a click checks one and clears the others of its group only.
    page->CheckDlgButton(IDC_SECURITY_NONE, 1);
    page->CheckDlgButton(IDC_SEND_EMAIL, 1);
    SendMessageW(GetDlgItem(Native(page), IDC_SECURITY_TLS), BM_CLICK, 0, 0);
    EXPECT_EQ(page->IsDlgButtonChecked(IDC_SECURITY_TLS), 1);
    EXPECT_EQ(page->IsDlgButtonChecked(IDC_SECURITY_NONE), 0);
    EXPECT_EQ(page->IsDlgButtonChecked(IDC_SECURITY_STARTTLS), 0);
    EXPECT_EQ(page->IsDlgButtonChecked(IDC_SEND_EMAIL), 1);
    EXPECT_GE(settingHandler_.Count(plat::kWmCommand), 1);

    HWND save = GetDlgItem(Native(page), IDC_SAVE);
    page->ShowDlgItem(IDC_SAVE, false);
    EXPECT_FALSE(IsWindowVisible(save));
    page->ShowDlgItem(IDC_SAVE, true);
    EXPECT_TRUE(IsWindowVisible(save));
    page->EnableDlgItem(IDC_SAVE, false);
    EXPECT_FALSE(IsWindowEnabled(save));

    // Limits: the system's default until set; typing stops at the limit.
    EXPECT_EQ(page->GetLimitText(IDC_IP_SOURCE), 30000);
    page->LimitText(IDC_IP_SOURCE, 5);
    EXPECT_EQ(page->GetLimitText(IDC_IP_SOURCE), 5);
    page->SetDlgItemTextW(IDC_IP_SOURCE, u"");
    page->ReplaceSel(IDC_IP_SOURCE, u"1234567");
    EXPECT_EQ(page->GetDlgItemTextW(IDC_IP_SOURCE), u"12345");
    page->LimitText(IDC_IP_SOURCE, 0);
    EXPECT_GT(page->GetLimitText(IDC_IP_SOURCE), 30000);

    // The log's edit: lines, selection, replacement.
    plat::HWND log = log_;
    log->SetDlgItemTextW(IDC_LOG_EDIT, u"一\r\n二\r\n三");
    EXPECT_EQ(log->LineIndex(IDC_LOG_EDIT, 0), 0);
    EXPECT_EQ(log->LineIndex(IDC_LOG_EDIT, 1), 3);
    EXPECT_EQ(log->LineIndex(IDC_LOG_EDIT, 2), 6);
    EXPECT_EQ(log->LineIndex(IDC_LOG_EDIT, 9), -1);
    log->SetSel(IDC_LOG_EDIT, 0, 3);
    log->ReplaceSel(IDC_LOG_EDIT, u"");
    EXPECT_EQ(log->GetDlgItemTextW(IDC_LOG_EDIT), u"二\r\n三");
    log->SetSel(IDC_LOG_EDIT, 4, 4);
    log->ReplaceSel(IDC_LOG_EDIT, u"\r\n四");
    EXPECT_EQ(log->GetDlgItemTextW(IDC_LOG_EDIT), u"二\r\n三\r\n四");
    log->SetSel(IDC_LOG_EDIT, 0, -1);
    log->ScrollCaret(IDC_LOG_EDIT);
    log->ReplaceSel(IDC_LOG_EDIT, u"");
    EXPECT_EQ(log->GetTextLength(IDC_LOG_EDIT), 0);

    // The page list: items with their icons, none selected.
    main_->InsertListItem(IDC_LIST_PAGES, 0, u"设置", IDI_SETTING);
    main_->InsertListItem(IDC_LIST_PAGES, 1, u"日志", IDI_LOG);
    HWND list = GetDlgItem(Native(main_), IDC_LIST_PAGES);
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
    auto images =
        reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_NORMAL, 0));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 2);
    for (int i = 0; i < 2; ++i) {
        wchar_t text[16] = {};
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
        item.iItem = i;
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.pszText = text;
        item.cchTextMax = 16;
        ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        EXPECT_EQ(std::wstring(text), i == 0 ? L"设置" : L"日志");
        EXPECT_EQ(item.iImage, i);
        EXPECT_EQ(item.state, 0u);
    }
}

TEST_F(Win32UiTest, FocusMovesOnTheListReachTheWindowAsItemChanging) {
    OpenMain();
    main_->InsertListItem(IDC_LIST_PAGES, 0, u"设置", IDI_SETTING);
    main_->InsertListItem(IDC_LIST_PAGES, 1, u"日志", IDI_LOG);
    std::vector<plat::NMLISTVIEW> changes;
    mainHandler_.hook = [&](plat::HWND hwnd, unsigned msg, plat::WPARAM,
                            plat::LPARAM lParam) -> plat::LRESULT {
        if (msg == plat::kWmNotify) {
            const auto* nm = reinterpret_cast<const plat::NMLISTVIEW*>(lParam);
            EXPECT_EQ(nm->hdr.hwndFrom, hwnd);
            changes.push_back(*nm);
        }
        return 0;
    };
    HWND list = GetDlgItem(Native(main_), IDC_LIST_PAGES);
    LVITEMW item{};
    item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    item.state = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
    bool focused = false;
    for (const plat::NMLISTVIEW& nm : changes) {
        EXPECT_EQ(nm.hdr.idFrom, static_cast<std::uintptr_t>(IDC_LIST_PAGES));
        EXPECT_EQ(nm.hdr.code, plat::kLvnItemChanging);
        focused |= nm.iItem == 1 && (nm.uChanged & plat::kLvifState) &&
                   (nm.uNewState & plat::kLvisFocused);
    }
    EXPECT_TRUE(focused);
}

TEST_F(Win32UiTest, TimersTickByIdUntilKilled) {
    OpenMain();
    EXPECT_TRUE(main_->SetTimer(7, 20));
    EXPECT_TRUE(PumpUntil([&] { return mainHandler_.Count(plat::kWmTimer) >= 3; }));
    for (const Recorder::Seen& s : mainHandler_.seen) {
        if (s.msg == plat::kWmTimer) {
            EXPECT_EQ(s.wParam, 7u);
        }
    }
    EXPECT_TRUE(main_->KillTimer(7));
    EXPECT_FALSE(main_->KillTimer(7));
    EXPECT_FALSE(main_->KillTimer(8));
    int ticks = mainHandler_.Count(plat::kWmTimer);
    PumpUntil([] { return false; }, 150);
    EXPECT_EQ(mainHandler_.Count(plat::kWmTimer), ticks);
}

TEST_F(Win32UiTest, AWorkersSendWaitsForTheUiThreadAndGetsItsAnswer) {
    OpenMain();
    mainHandler_.hook = [](plat::HWND, unsigned msg, plat::WPARAM wParam,
                           plat::LPARAM lParam) -> plat::LRESULT {
        if (msg == kPing) {
            // The sender's data lives for the call.
            return static_cast<plat::LRESULT>(wParam) +
                   static_cast<plat::LRESULT>(
                       std::u16string_view(reinterpret_cast<const char16_t*>(lParam)).size());
        }
        return 0;
    };
    std::atomic<plat::LRESULT> answer{-1};
    std::thread worker([&] {
        std::u16string text = u"新地址";
        answer = plat::SendMessageW(main_, kPing, 40, reinterpret_cast<plat::LPARAM>(text.c_str()));
    });
    EXPECT_TRUE(PumpUntil([&] { return answer != -1; }));
    worker.join();
    EXPECT_EQ(answer, 43);
    ASSERT_EQ(mainHandler_.Count(kPing), 1);
    for (const Recorder::Seen& s : mainHandler_.seen) {
        EXPECT_TRUE(s.onUiThread);
    }
    // On the UI thread itself the handler is called directly.
    std::u16string two = u"ab";
    EXPECT_EQ(plat::SendMessageW(main_, kPing, 1, reinterpret_cast<plat::LPARAM>(two.c_str())), 3);
    // The dialog manager's own question (WM_USER) stays with the dialog manager.
    SendMessageW(Native(main_), DM_GETDEFID, 0, 0);
    EXPECT_EQ(mainHandler_.Count(plat::kWmUser), 0);
}

TEST_F(Win32UiTest, HandlesStaySafeAfterTheWindowIsDestroyed) {
    OpenMain();
    plat::HWND main = main_;
    plat::HWND page = setting_;
    auto held = std::make_shared<int>(0);
    EXPECT_TRUE(ui_->PostTask(main, [held] { ++*held; }));
    EXPECT_TRUE(main->SetTimer(1, 10));
    main->DestroyWindow();
    EXPECT_FALSE(ui_->IsWindow(main));
    EXPECT_FALSE(ui_->IsWindow(page));  // the pages go with their window
    EXPECT_EQ(held.use_count(), 1);     // the task was dropped unrun, and freed
    EXPECT_EQ(*held, 0);
    EXPECT_EQ(plat::SendMessageW(main, kPing, 0, 0), 0);
    EXPECT_FALSE(plat::PostMessageW(main, kPing, 0, 0));
    EXPECT_FALSE(ui_->PostTask(main, [] {}));
    EXPECT_EQ(ui_->NativeHandle(main), nullptr);
    std::atomic<plat::LRESULT> fromWorker{-1};
    std::thread([&] { fromWorker = plat::SendMessageW(main, kPing, 0, 0); }).join();
    EXPECT_EQ(fromWorker, 0);
}

TEST_F(Win32UiTest, TasksAndPostedMessagesRunInOrderOnTheUiThread) {
    OpenMain();
    std::vector<std::string> order;
    mainHandler_.hook = [&](plat::HWND, unsigned msg, plat::WPARAM wParam,
                            plat::LPARAM) -> plat::LRESULT {
        if (msg == kPing) {
            order.push_back("message " + std::to_string(wParam));
        }
        return 0;
    };
    std::thread worker([&] {
        plat::PostMessageW(main_, kPing, 1, 0);
        ui_->PostTask(main_, [&] {
            EXPECT_TRUE(ui_->IsUiThread());
            order.push_back("task");
        });
        plat::PostMessageW(main_, kPing, 2, 0);
    });
    worker.join();
    EXPECT_TRUE(PumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"message 1", "task", "message 2"}));
}

TEST_F(Win32UiTest, PostQuitFromAWorkerEndsTheLoopWithItsCode) {
    OpenMain();
    std::thread worker([&] { ui_->PostQuitMessage(7); });
    EXPECT_EQ(ui_->Run(), 7);
    worker.join();
}

TEST_F(Win32UiTest, AModalBoxKeepsTheOwnersTimersAndMessagesGoingButNotItsInput) {
    OpenMain();
    EXPECT_TRUE(main_->SetTimer(3, 20));
    std::atomic<plat::LRESULT> sent{-1};
    std::thread worker;
    bool ownerWasDisabled = false;
    Recorder box;
    mainHandler_.hook = [](plat::HWND, unsigned msg, plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
        return msg == kPing ? 5 : 0;
    };
    box.hook = [&](plat::HWND hwnd, unsigned msg, plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
        if (msg == plat::kWmInitDialog) {
            hwnd->SetTimer(1, 20);
            worker = std::thread([&] { sent = plat::SendMessageW(main_, kPing, 0, 0); });
        } else if (msg == plat::kWmTimer && mainHandler_.Count(plat::kWmTimer) >= 3 && sent == 5) {
            ownerWasDisabled = !IsWindowEnabled(Native(main_));
            ui_->EndDialog(hwnd, 42);
        }
        return 0;
    };
    EXPECT_EQ(ui_->DoModal(kAboutTemplate, &box, main_), 42);
    worker.join();
    EXPECT_TRUE(ownerWasDisabled);
    EXPECT_TRUE(IsWindowEnabled(Native(main_)));
    EXPECT_FALSE(ui_->IsWindow(box.self));
    // A box over a window that is gone is not shown.
    plat::HWND gone = main_;
    gone->DestroyWindow();
    EXPECT_EQ(ui_->DoModal(kAboutTemplate, &box, gone), -1);
}

// Enter and Esc go to the innermost dialog, so a page takes them itself; on the main
// window they press its default button and its cancel button; Enter on a focused button
// presses that one, and in the multi-line body edit it does nothing (Ctrl+Enter breaks
// the line there).
TEST_F(Win32UiTest, EnterAndEscapeGoToTheDialogThatHasTheFocus) {
    OpenMain();
    SetForegroundWindow(Native(main_));
    struct Case {
        plat::HWND window;
        int control;
        WPARAM key;
        Recorder* expected;
        unsigned command;
    };
    const Case cases[] = {
        {setting_, IDC_SMTP, VK_RETURN, &settingHandler_, plat::kIdOk},
        {setting_, IDC_SMTP, VK_ESCAPE, &settingHandler_, plat::kIdCancel},
        {setting_, IDC_CONTENT, VK_RETURN, &settingHandler_, 0},      // the multi-line edit
        {setting_, IDC_SAVE, VK_RETURN, &settingHandler_, IDC_SAVE},  // the focused button
        {main_, IDC_CLEAR_LOG, VK_ESCAPE, &mainHandler_, plat::kIdCancel},
        {main_, IDC_LIST_PAGES, VK_RETURN, &mainHandler_, plat::kIdOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << c.control << " key " << c.key);
        for (Recorder* r : {&mainHandler_, &settingHandler_}) {
            r->seen.clear();
            r->hook = [this](plat::HWND, unsigned msg, plat::WPARAM wParam, plat::LPARAM) {
                // A key that reaches nobody ends the loop by the timer.
                if ((msg == plat::kWmCommand && plat::HiWord(wParam) == plat::kBnClicked) ||
                    msg == plat::kWmTimer) {
                    ui_->PostQuitMessage(0);
                }
                return plat::LRESULT{0};
            };
        }
        HWND control = GetDlgItem(Native(c.window), c.control);
        SetFocus(control);
        PostMessageW(control, WM_KEYDOWN, c.key, 1);
        PostMessageW(control, WM_KEYUP, c.key, 0xC0000001);
        main_->SetTimer(99, 200);  // WM_TIMER comes only once the keys were handled
        ui_->Run();
        main_->KillTimer(99);
        EXPECT_EQ(GetWindowTextLengthW(GetDlgItem(Native(setting_), IDC_CONTENT)), 0);
        // The focus moving sends the edit's own notifications; the keys come as clicks.
        auto clicks = [](const Recorder& r) {
            std::vector<unsigned> ids;
            for (const Recorder::Seen& s : r.seen) {
                if (s.msg == plat::kWmCommand && plat::HiWord(s.wParam) == plat::kBnClicked) {
                    ids.push_back(plat::LoWord(s.wParam));
                }
            }
            return ids;
        };
        Recorder* other = c.expected == &mainHandler_ ? &settingHandler_ : &mainHandler_;
        EXPECT_EQ(clicks(*c.expected),
                  c.command ? std::vector<unsigned>{c.command} : std::vector<unsigned>{});
        EXPECT_TRUE(clicks(*other).empty());
    }
}

TEST_F(Win32UiTest, TheSystemMenuCarriesTheProgramsItemAndKeepsItsOwn) {
    OpenMain();
    EXPECT_TRUE(main_->AppendSystemMenuItem(IDM_ABOUTBOX, kAboutItemText));
    EXPECT_FALSE(setting_->AppendSystemMenuItem(IDM_ABOUTBOX, kAboutItemText));
    HMENU menu = GetSystemMenu(Native(main_), FALSE);
    int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(GetMenuItemID(menu, count - 1), IDM_ABOUTBOX);
    EXPECT_EQ(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR, UINT{MF_SEPARATOR});
    wchar_t text[64] = {};
    GetMenuStringW(menu, IDM_ABOUTBOX, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(text), Wide(kAboutItemText));

    SendMessageW(Native(main_), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    ASSERT_EQ(mainHandler_.Count(plat::kWmSysCommand), 1);
    // The system's own commands stay the system's: minimising works as usual.
    SendMessageW(Native(main_), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(mainHandler_.Count(plat::kWmSysCommand), 1);
    EXPECT_TRUE(PumpUntil([&] { return main_->IsIconic(); }));
    // Closing arrives as WM_CLOSE and is the handler's to decide.
    SendMessageW(Native(main_), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(mainHandler_.Count(plat::kWmClose), 1);
    EXPECT_TRUE(ui_->IsWindow(main_));
}

// Shell_NotifyIconW's own answers show whether the shell holds the icon.
bool ShellHolds(HWND hwnd, UINT id) {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = hwnd;
    nid.uID = id;
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

TEST_F(Win32UiTest, TheTrayIconIsAddedModifiedAndRemovedAlsoWithItsWindow) {
    OpenMain();
    plat::NotifyIconData nid;
    nid.hWnd = main_;
    nid.uID = 100;
    nid.uFlags = plat::kNifMessage | plat::kNifIcon | plat::kNifTip;
    nid.uCallbackMessage = plat::kWmUser + 5;
    nid.iconId = IDR_MAINFRAME;
    nid.szTip = std::u16string(200, u'长');  // longer than the record holds: cut, not refused
    EXPECT_TRUE(ui_->NotifyIcon(plat::kNimAdd, nid));
    EXPECT_TRUE(ShellHolds(Native(main_), 100));
    nid.szTip = u"203.0.113.7";
    nid.szInfo = u"203.0.113.7";
    nid.uFlags = plat::kNifTip | plat::kNifInfo;
    EXPECT_TRUE(ui_->NotifyIcon(plat::kNimModify, nid));
    EXPECT_TRUE(ui_->NotifyIcon(plat::kNimDelete, nid));
    EXPECT_FALSE(ShellHolds(Native(main_), 100));
    EXPECT_FALSE(ui_->NotifyIcon(plat::kNimModify, nid));

    // A window that goes takes its icon along.
    EXPECT_TRUE(ui_->NotifyIcon(plat::kNimAdd, nid));
    HWND native = Native(main_);
    main_->DestroyWindow();
    EXPECT_FALSE(ShellHolds(native, 100));
    EXPECT_FALSE(ui_->NotifyIcon(plat::kNimAdd, nid));  // no window, no icon
}

// A tooltip of the shell's notification area: the text of one tool and the window the tool
// watches (for an icon, the icon's own window).
struct ShellTool {
    std::wstring text;
    HWND window;
};

// The top-level tooltip windows of the shell's process, the balloons or the others.
std::vector<HWND> ShellTooltips(DWORD shell, bool balloons) {
    struct Search {
        DWORD shell;
        bool balloons;
        std::vector<HWND> found;
    } search{shell, balloons, {}};
    EnumWindows(
        [](HWND w, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            bool balloon = (GetWindowLongW(w, GWL_STYLE) & TTS_BALLOON) != 0;
            if (pid == s->shell && ClassOf(w) == TOOLTIPS_CLASSW && balloon == s->balloons) {
                s->found.push_back(w);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

DWORD ShellProcess() {
    DWORD pid = 0;
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    return tray && GetWindowThreadProcessId(tray, &pid) ? pid : 0;
}

// The tips of the icons the shell shows. A tooltip writes a tool's text only into memory of
// its own process, so the record and the text buffer are lent from the shell's.
std::vector<ShellTool> ShellTips() {
    std::vector<ShellTool> tips;
    DWORD shell = ShellProcess();
    HANDLE process =
        shell ? OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, shell)
              : nullptr;
    if (!process) {
        return tips;
    }
    constexpr size_t kChars = 1024;
    auto* remote = static_cast<char*>(VirtualAllocEx(process, nullptr,
                                                     sizeof(TTTOOLINFOW) + kChars * sizeof(wchar_t),
                                                     MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    auto* remoteText = reinterpret_cast<wchar_t*>(remote + sizeof(TTTOOLINFOW));
    for (HWND tooltip : remote ? ShellTooltips(shell, false) : std::vector<HWND>{}) {
        auto count = static_cast<int>(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            TTTOOLINFOW info{};
            info.cbSize = sizeof(info);
            info.lpszText = remoteText;
            const wchar_t none = L'\0';
            WriteProcessMemory(process, remoteText, &none, sizeof(none), nullptr);
            WriteProcessMemory(process, remote, &info, sizeof(info), nullptr);
            if (!SendMessageW(tooltip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(remote))) {
                continue;
            }
            std::wstring text(kChars, L'\0');
            ReadProcessMemory(process, remote, &info, sizeof(info), nullptr);
            if (info.lpszText != remoteText ||
                !ReadProcessMemory(process, remoteText, text.data(), kChars * sizeof(wchar_t),
                                   nullptr)) {
                continue;  // a text the tool asks its owner for
            }
            text.resize(wcsnlen(text.data(), kChars));
            tips.push_back({text, info.hwnd});
        }
    }
    if (remote) {
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return tips;
}

int TipCount(const std::wstring& tip) {
    int n = 0;
    for (const ShellTool& tool : ShellTips()) {
        n += tool.text == tip;
    }
    return n;
}

// A balloon of the shell on screen with the text.
bool ShellBalloonShows(const std::wstring& text) {
    for (HWND balloon : ShellTooltips(ShellProcess(), true)) {
        wchar_t shown[512] = {};
        // WM_GETTEXT crosses processes.
        SendMessageW(balloon, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(shown));
        if (IsWindowVisible(balloon) && std::wstring(shown).find(text) != std::wstring::npos) {
            return true;
        }
    }
    return false;
}

// A shell that starts again knows no icon and says so to every top-level window; the
// program's icon comes back with the tip it had last, still reaching the window, and without
// the balloon shown before.
TEST_F(Win32UiTest, TheTrayIconComesBackAsItWasWhenTheShellStartsAgain) {
    OpenMain();
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_NE(taskbarCreated, 0u);
    constexpr unsigned kTrayNotify = plat::kWmUser + 5;
    plat::NotifyIconData nid;
    nid.hWnd = main_;
    nid.uID = 101;
    nid.uFlags = plat::kNifMessage | plat::kNifIcon | plat::kNifTip;
    nid.uCallbackMessage = kTrayNotify;
    nid.iconId = IDR_MAINFRAME;
    nid.szTip = u"Zembra";
    nid.szInfo = u"0.0.0.0";  // not asked for, not shown
    ASSERT_TRUE(ui_->NotifyIcon(plat::kNimAdd, nid));
    const std::wstring tip = L"198.51.100.23 - Zembra";
    nid.uFlags = plat::kNifTip | plat::kNifInfo;
    nid.szTip = u"198.51.100.23 - Zembra";
    nid.szInfo = u"198.51.100.23";
    nid.uTimeout = 10000;
    nid.szInfoTitle = u"Zembra";
    nid.dwInfoFlags = plat::kNiifInfo;
    ASSERT_TRUE(ui_->NotifyIcon(plat::kNimModify, nid));
    ASSERT_EQ(TipCount(tip), 1);
    ASSERT_TRUE(PumpUntil([] { return ShellBalloonShows(L"198.51.100.23"); }));

    // The shell forgets the icon, as one that ended has.
    HWND native = Native(main_);
    NOTIFYICONDATAW forget{};
    forget.cbSize = sizeof(forget);
    forget.hWnd = native;
    forget.uID = 101;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &forget));
    ASSERT_FALSE(ShellHolds(native, 101));
    ASSERT_EQ(TipCount(tip), 0);
    EXPECT_FALSE(ShellBalloonShows(L"198.51.100.23"));

    main_->ShowWindow(plat::kSwHide);  // the window lives in the tray
    SendMessageW(native, taskbarCreated, 0, 0);
    EXPECT_TRUE(ShellHolds(native, 101));
    std::vector<ShellTool> tips = ShellTips();
    auto icon = std::find_if(tips.begin(), tips.end(),
                             [&](const ShellTool& tool) { return tool.text == tip; });
    ASSERT_NE(icon, tips.end());
    EXPECT_EQ(TipCount(L"Zembra"), 0);

    // A click on the icon reaches the window again.
    PostMessageW(icon->window, WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(PumpUntil([&] {
        for (const Recorder::Seen& s : mainHandler_.seen) {
            if (s.msg == kTrayNotify && s.wParam == 101 && s.lParam == WM_LBUTTONUP) {
                return true;
            }
        }
        return false;
    }));

    // The word again, while the shell holds the icon, adds no second one.
    SendMessageW(native, taskbarCreated, 0, 0);
    EXPECT_EQ(TipCount(tip), 1);
    // The balloon was shown once: it is not shown again (the shell shows one 2 s after it
    // was given).
    EXPECT_FALSE(PumpUntil([] { return ShellBalloonShows(L"198.51.100.23"); }, 3000));
}

TEST(Win32Resources, TheProgramsResourcesAreThere) {
    HINSTANCE self = GetModuleHandleW(nullptr);
    wchar_t text[64] = {};
    ASSERT_GT(LoadStringW(self, 101, text, 64), 0);
    EXPECT_EQ(std::wstring(text), Wide(kAboutItemText));
    for (int icon : {IDR_MAINFRAME, IDI_SETTING, IDI_LOG}) {
        EXPECT_NE(LoadIconW(self, MAKEINTRESOURCEW(icon)), nullptr) << icon;
    }
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), 1);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), 26);
}

}  // namespace
