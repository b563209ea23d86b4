// The main window at start and under the user's hands: which page and whether it shows,
// run and stop, the countdown, the recorded address, title and tray, the keys and the
// close box, the log view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "log/logger.h"
#include "resources.h"
#include "settings/app_settings.h"
#include "settings/setting_page.h"
#include "support/free_port.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

namespace app_testing {
namespace {

using Window = AppTest;

const std::u16string kStop = u"定时器关闭,停止运行.\r\n\n";

// Settings whose checks fail at once: nothing listens at the source.
Config Quiet() {
    Config config;
    config.source = "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/ip.html";
    return config;
}

bool SettingsPageShown(plat::HWND page, plat::HWND log) {
    return page->IsWindowVisible() && !log->IsWindowVisible();
}

struct StartCase {
    const char16_t* cmdLine;
    bool hidden;
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << '"' << Utf8(c.cmdLine) << '"';
}

class StartTable : public AppTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTable, HideInAnyCaseAloneHidesTheWindow) {
    Start(Quiet(), GetParam().cmdLine);
    EXPECT_EQ(Main()->IsWindowVisible(), !GetParam().hidden);
    // The command line never starts the cycle: the settings page is shown, nothing logged.
    EXPECT_FALSE(g_pMainDlg->IsRunning());
    EXPECT_TRUE(SettingsPageShown(Page(), LogPage()));
    EXPECT_EQ(Main()->GetDlgItemTextW(plat::kIdOk), u"运行");
    EXPECT_TRUE(ui.Tray().present);
    ui.PumpFor(100ms);
    EXPECT_EQ(checks_, 0);
    EXPECT_TRUE(Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(CommandLines, StartTable,
                         ::testing::Values(StartCase{u"hide", true}, StartCase{u"HIDE", true},
                                           StartCase{u"Hide", true}, StartCase{u"hIdE", true},
                                           StartCase{u"", false}, StartCase{u"hide ", false},
                                           StartCase{u"/hide", false}, StartCase{u"-hide", false},
                                           StartCase{u"hide now", false},
                                           StartCase{u"hid", false}));

TEST_F(Window, AutoRunStartsTheCycleOnTheLogPageHiddenOrNot) {
    for (const char16_t* cmdLine : {u"hide", u""}) {
        SCOPED_TRACE(Utf8(cmdLine));
        Config config = Quiet();
        config.autoRun = true;
        Start(config, cmdLine);
        EXPECT_TRUE(g_pMainDlg->IsRunning());
        EXPECT_EQ(Main()->IsWindowVisible(), cmdLine[0] == 0);
        EXPECT_TRUE(LogPage()->IsWindowVisible());
        EXPECT_FALSE(Page()->IsWindowVisible());
        EXPECT_EQ(Main()->GetDlgItemTextW(plat::kIdOk), u"停止");
        EXPECT_EQ(Lines().front(), u"定时器[10分钟]设置成功,开始运行 ... \r\n");
        // The first check began at once.
        ASSERT_TRUE(WaitChecks(checks_ + 1));
        EndProgram();
        g_nCurPage = 0;
        ForgetLines();
    }
}

TEST_F(Window, RunButtonAndEnterStartAndStop) {
    Start(Quiet());
    ui.ClickButton(Main(), plat::kIdOk);
    EXPECT_TRUE(g_pMainDlg->IsRunning());
    EXPECT_EQ(Main()->GetDlgItemTextW(plat::kIdOk), u"停止");
    // The first check's worker may already be logging; the cycle's own line comes first.
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().front(), u"定时器[10分钟]设置成功,开始运行 ... \r\n");
    // Starting switched to the log page.
    EXPECT_TRUE(LogPage()->IsWindowVisible());
    EXPECT_FALSE(Page()->IsWindowVisible());
    ASSERT_TRUE(WaitChecks(1));

    ui.ClickButton(Main(), plat::kIdOk);
    EXPECT_FALSE(g_pMainDlg->IsRunning());
    EXPECT_EQ(Main()->GetDlgItemTextW(plat::kIdOk), u"运行");
    EXPECT_EQ(Lines().back(), kStop);

    ui.PressEnter(Main());
    EXPECT_TRUE(g_pMainDlg->IsRunning());
    ASSERT_TRUE(WaitChecks(2));
    ui.PressEnter(Main());
    EXPECT_FALSE(g_pMainDlg->IsRunning());
    EXPECT_EQ(Count(kStop), 2);

    // Enter and Esc inside the settings page do nothing.
    const size_t lines = Lines().size();
    ui.PressEnter(Page());
    ui.PressEscape(Page());
    EXPECT_FALSE(g_pMainDlg->IsRunning());
    EXPECT_TRUE(ui.IsWindow(Main()));
    EXPECT_EQ(Lines().size(), lines);
}

TEST_F(Window, AStopWhoseTimerCannotBeKilledKeepsRunning) {
    Start(Quiet());
    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    ASSERT_TRUE(Main()->KillTimer(100));  // gone behind the cycle's back
    ui.ClickButton(Main(), plat::kIdOk);
    EXPECT_EQ(Lines().back(), u"无法关闭定时器,停止失败.\r\n");
    EXPECT_TRUE(g_pMainDlg->IsRunning());
    EXPECT_EQ(Main()->GetDlgItemTextW(plat::kIdOk), u"停止");
}

TEST_F(Window, CountdownCountsDeliveredTicksOfItsOwnTimer) {
    Config config = Quiet();
    config.minute = 1;
    Start(config);
    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    // Only the ticks the test delivers count from here: the real timer is taken away.
    ASSERT_TRUE(Main()->KillTimer(100));
    // Ticks of another timer do not count.
    Ticks(120, 7);
    Ticks(59);
    ui.PumpFor(300ms);
    EXPECT_EQ(checks_, 1);
    Ticks(1);
    ASSERT_TRUE(WaitChecks(2));
    Ticks(59);
    ui.PumpFor(300ms);
    EXPECT_EQ(checks_, 2);
    Ticks(1);
    ASSERT_TRUE(WaitChecks(3));

    // A stopped cycle counts nothing.
    ASSERT_TRUE(Main()->SetTimer(100, 1000));
    ui.ClickButton(Main(), plat::kIdOk);
    EXPECT_FALSE(g_pMainDlg->IsRunning());
    Ticks(120);
    ui.PumpFor(300ms);
    EXPECT_EQ(checks_, 3);
}

// An interval that the page would refuse, written into settings.ini by hand, is logged
// when the file is loaded and the default of 10 minutes runs instead: no check on every
// tick.
TEST_F(Window, AnIntervalThePageRefusesIsLoggedAtLoadAndTheDefaultRuns) {
    for (int minute : {0, -3, -40000000, 2147483647}) {
        SCOPED_TRACE(minute);
        Config config = Quiet();
        config.minute = minute;
        Start(config);
        ui.ClickButton(Main(), plat::kIdOk);
        ASSERT_GE(Lines().size(), 2u);
        EXPECT_EQ(Lines()[0], u"配置读取失败,SETTING.nMinute 的值 \"" +
                                  Wide(std::to_string(minute)) +
                                  u"\" 无效: 请输入一个介于 1 和 1000000 之间的整数. 已改用默认值 "
                                  u"\"10\".\r\n");
        EXPECT_EQ(Lines()[1], u"定时器[10分钟]设置成功,开始运行 ... \r\n");
        ASSERT_TRUE(WaitChecks(1));
        Ticks(599);
        ui.PumpFor(300ms);
        EXPECT_EQ(checks_, 1);
        EndProgram();
        g_nCurPage = 0;
        checks_ = 0;
        ForgetLines();
    }
}

TEST_F(Window, TheLongestIntervalStillWaits) {
    Config config = Quiet();
    config.minute = 1000000;
    Start(config);
    ui.ClickButton(Main(), plat::kIdOk);
    EXPECT_EQ(Lines().front(), u"定时器[1000000分钟]设置成功,开始运行 ... \r\n");
    ASSERT_TRUE(WaitChecks(1));
    Ticks(1000);
    ui.PumpFor(300ms);
    EXPECT_EQ(checks_, 1);
}

TEST_F(Window, ClearingTheRecordedAddress) {
    Config config = Quiet();
    config.lastIP = "198.51.100.2";
    Start(config);
    EXPECT_EQ(Title(), std::u16string(u"198.51.100.2 - ") + kCaption);
    EXPECT_EQ(ui.Tray().data.szTip, u"198.51.100.2");

    // Refused while running, nothing changed.
    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    ui.ClickButton(Main(), IDC_CLEAR_IP);
    EXPECT_EQ(Lines().back(), u"先停止运行,再清除已经记录的IP地址.\n");
    EXPECT_EQ(StoredIP(), "198.51.100.2");
    EXPECT_EQ(Title(), std::u16string(u"198.51.100.2") + kFailedMarkText + u" - " + kCaption)
        << "the check has failed: the address may no longer be current";

    ui.ClickButton(Main(), plat::kIdOk);
    ui.FocusListItem(Main(), IDC_LIST_PAGES, 1);
    ui.FocusListItem(Main(), IDC_LIST_PAGES, 0);
    ASSERT_TRUE(Page()->IsWindowVisible());
    ui.ClickButton(Main(), IDC_CLEAR_IP);
    EXPECT_EQ(Lines().back(), u"清除已经记录的IP 198.51.100.2.\n");
    EXPECT_EQ(StoredIP(), "0.0.0.0");
    EXPECT_EQ(Title(), std::u16string(u"0.0.0.0 - ") + kCaption);
    EXPECT_EQ(ui.Tray().data.szTip, u"0.0.0.0");
    EXPECT_EQ(ui.Tray().balloons, 0);
    EXPECT_TRUE(LogPage()->IsWindowVisible()) << "the log page comes to the front";
}

struct FitCase {
    size_t length;
    bool pop;
    size_t tipKept;      // characters of the address in the tip before "..."
    size_t balloonKept;  // characters of the balloon's text before "..."; 0: no balloon
};

void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.length << (c.pop ? " with balloon" : " without balloon");
}

class FitTable : public AppTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitTable, TitleTakesTheWholeAddressTipAndBalloonTheirFields) {
    const FitCase& c = GetParam();
    std::string address;
    for (size_t i = 0; address.size() < c.length; ++i) {
        address += static_cast<char>('0' + i % 10);
    }
    Config config = Quiet();
    config.pop = c.pop;
    config.lastIP = address;
    Start(config);
    const std::u16string wide = Wide(address);
    auto fitted = [&](size_t kept) {
        return kept == c.length ? wide : wide.substr(0, kept) + u"...";
    };
    // At start: title and tip, never a balloon.
    EXPECT_EQ(Title(), wide + u" - " + kCaption);
    EXPECT_EQ(ui.Tray().data.szTip, fitted(c.tipKept));
    EXPECT_EQ(ui.Tray().balloons, 0);

    // What the engine has its view do with a reported address.
    CheckEffects& view = *g_pMainDlg;
    view.StoreAddress(Family::IPv4, wide);
    // The balloon's text as the engine composes it: the new and the old address, here the
    // same one.
    const std::u16string text = u"新IP: " + wide + u"\n原IP: " + wide;
    view.ShowAddress(wide, text);
    EXPECT_EQ(Title(), wide + u" - " + kCaption);
    EXPECT_EQ(ui.Tray().data.szTip, fitted(c.tipKept));
    EXPECT_EQ(ui.Tray().balloons, c.balloonKept ? 1 : 0);
    if (c.balloonKept) {
        EXPECT_EQ(ui.Tray().lastBalloon,
                  c.balloonKept == text.size() ? text : text.substr(0, c.balloonKept) + u"...");
        EXPECT_EQ(ui.Tray().data.szInfoTitle, u"IP地址已改变");
        EXPECT_EQ(ui.Tray().data.uTimeout, 500u);
    }
    EXPECT_EQ(StoredIP(), address);
}

INSTANTIATE_TEST_SUITE_P(Lengths, FitTable,
                         ::testing::Values(FitCase{11, true, 11, 33}, FitCase{63, true, 63, 137},
                                           FitCase{64, true, 60, 139}, FitCase{70, true, 60, 151},
                                           FitCase{70, false, 60, 0}, FitCase{122, true, 60, 255},
                                           FitCase{123, true, 60, 252},
                                           FitCase{300, true, 60, 252}));

TEST_F(Window, TrayIconAsAdded) {
    Start(Quiet());
    const auto tray = ui.Tray();
    ASSERT_TRUE(tray.present);
    EXPECT_EQ(tray.data.hWnd, Main());
    EXPECT_EQ(tray.data.uID, 100u);
    EXPECT_EQ(tray.data.uCallbackMessage, WM_TRAY_NOTIFY);
    EXPECT_EQ(tray.data.iconId, IDR_MAINFRAME);
    EXPECT_EQ(tray.data.szInfoTitle, kCaption);
    EXPECT_EQ(tray.data.dwInfoFlags, plat::kNiifInfo);
    EXPECT_EQ(tray.data.szTip, u"0.0.0.0");
    EXPECT_EQ(Title(), std::u16string(u"0.0.0.0 - ") + kCaption);
}

TEST_F(Window, CloseBoxHidesIntoTheTrayAndAClickThereBringsItBack) {
    Start(Quiet());
    ui.CloseBox(Main());
    ASSERT_TRUE(ui.IsWindow(Main()));
    EXPECT_FALSE(Main()->IsWindowVisible());
    EXPECT_TRUE(ui.Tray().present);

    // The right button opens the tray menu (nothing chosen here), the others do nothing.
    const plat::LPARAM ignored[] = {0x200 /*move*/, 0x201 /*left down*/, 0x203 /*double*/,
                                    0x204 /*right down*/, plat::kWmRButtonUp};
    for (plat::LPARAM mouse : ignored) {
        ui.SendMessageW(Main(), WM_TRAY_NOTIFY, 100, mouse);
        EXPECT_FALSE(Main()->IsWindowVisible()) << mouse;
    }
    ui.SendMessageW(Main(), WM_TRAY_NOTIFY, 100, plat::kWmLButtonUp);
    EXPECT_TRUE(Main()->IsWindowVisible());
    EXPECT_FALSE(Main()->IsIconic());
    // Minimised to the taskbar, a click restores it; so it does when already shown.
    Main()->ShowWindow(plat::kSwMinimize);
    ui.SendMessageW(Main(), WM_TRAY_NOTIFY, 100, plat::kWmLButtonUp);
    EXPECT_FALSE(Main()->IsIconic());
    ui.SendMessageW(Main(), WM_TRAY_NOTIFY, 100, plat::kWmLButtonUp);
    EXPECT_TRUE(Main()->IsWindowVisible());
}

TEST_F(Window, WhereTheTrayIconHasNoMenuEitherButtonRestores) {
    ui.trayMenu = false;
    bool menuOpened = false;
    ui.choosePopupItem = [&](plat::HWND, std::span<const plat::MenuItem>) {
        menuOpened = true;
        return 0u;
    };
    Start(Quiet(), u"hide");
    EXPECT_FALSE(Main()->IsWindowVisible());
    ui.SendMessageW(Main(), WM_TRAY_NOTIFY, 100, plat::kWmRButtonUp);
    EXPECT_TRUE(Main()->IsWindowVisible());
    Main()->ShowWindow(plat::kSwMinimize);
    ui.SendMessageW(Main(), WM_TRAY_NOTIFY, 100, plat::kWmRButtonUp);
    EXPECT_FALSE(Main()->IsIconic());
    EXPECT_FALSE(menuOpened);
}

TEST_F(Window, WithoutATrayTheWindowIsMinimisedInsteadOfHidden) {
    ui.trayAvailable = false;
    Start(Quiet(), u"hide");
    EXPECT_TRUE(Main()->IsWindowVisible());
    EXPECT_TRUE(Main()->IsIconic());
    ui.SendMessageW(Main(), WM_TRAY_NOTIFY, 100, plat::kWmLButtonUp);
    EXPECT_FALSE(Main()->IsIconic());
    ui.CloseBox(Main());
    EXPECT_TRUE(Main()->IsWindowVisible());
    EXPECT_TRUE(Main()->IsIconic());
    // A tray that comes later takes the window again.
    ui.trayAvailable = true;
    ui.SendMessageW(Main(), WM_TRAY_NOTIFY, 100, plat::kWmLButtonUp);
    ui.CloseBox(Main());
    EXPECT_FALSE(Main()->IsWindowVisible());
}

// Each time the tray menu opens: its texts, and the user's choice in it.
struct MenuSeen {
    std::vector<std::u16string> texts;
};

TEST_F(Window, TrayMenuShowsRunsStopsAndExits) {
    Start(Quiet());
    std::vector<MenuSeen> seen;
    std::u16string choice;
    ui.choosePopupItem = [&](plat::HWND owner, std::span<const plat::MenuItem> items) {
        EXPECT_EQ(owner, Main());
        MenuSeen menu;
        unsigned chosen = 0;
        for (const plat::MenuItem& item : items) {
            menu.texts.emplace_back(item.id ? item.text : u"-");
            if (item.id && item.text == choice) {
                chosen = item.id;
            }
        }
        seen.push_back(menu);
        return chosen;
    };
    auto choose = [&](const char16_t* text) {
        choice = text;
        ui.SendMessageW(Main(), WM_TRAY_NOTIFY, 100, plat::kWmRButtonUp);
    };

    ui.CloseBox(Main());
    choose(u"显示主窗口");
    EXPECT_TRUE(Main()->IsWindowVisible());
    EXPECT_FALSE(Main()->IsIconic());
    const std::vector<std::u16string> stopped{u"显示主窗口", u"运行", u"关于 Zembra...", u"-",
                                              u"退出"};
    EXPECT_EQ(seen.back().texts, stopped);

    choose(u"运行");
    EXPECT_TRUE(g_pMainDlg->IsRunning());
    ASSERT_TRUE(WaitChecks(1));
    choose(u"");  // the menu closed without a choice
    EXPECT_EQ(seen.back().texts[1], u"停止");
    EXPECT_TRUE(g_pMainDlg->IsRunning());
    choose(u"停止");
    EXPECT_FALSE(g_pMainDlg->IsRunning());
    EXPECT_EQ(Lines().back(), kStop);

    // The About box, ended from inside its own loop.
    bool about = false;
    ui.PostTask(Main(), [&] {
        for (plat::HWND w : ui.Windows()) {
            if (w->GetWindowTextW() == u"关于 Zembra") {
                about = true;
                ui.ClickButton(w, plat::kIdOk);
            }
        }
    });
    choose(u"关于 Zembra...");
    EXPECT_TRUE(about);

    plat::HWND main = Main();
    choose(u"退出");
    EXPECT_FALSE(ui.IsWindow(main));
    EXPECT_FALSE(ui.Tray().present);
    EXPECT_EQ(ui.Run(), 0);
    EndProgram();
}

TEST_F(Window, EscapeOrTheExitButtonEndTheProgram) {
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "exit button");
        Config config = Quiet();
        config.autoRun = true;
        Start(config);
        plat::HWND main = Main();
        if (escape) {
            ui.PressEscape(main);
        } else {
            ui.ClickButton(main, plat::kIdCancel);
        }
        EXPECT_FALSE(ui.IsWindow(main));
        EXPECT_FALSE(ui.Tray().present);
        EXPECT_TRUE(ui.Windows().empty()) << "the pages went with the window";
        // The loop ends with the quit that the exit posted.
        EXPECT_EQ(ui.Run(), 0);
        EndProgram();
        g_nCurPage = 0;
    }
}

TEST_F(Window, AboutBoxIsModalWhileTheCycleGoesOn) {
    Start(Quiet());
    theSettings.nMinute = 0;  // a check on every tick (settings.ini can no longer ask for it)
    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    bool shown = false;
    int checksWhileOpen = 0;
    // Runs inside the box's own loop: ticks and the workers' results still arrive.
    ui.PostTask(Main(), [&] {
        const int before = checks_;
        ui.PumpUntil([&] { return checks_ >= before + 2; }, 10s);
        checksWhileOpen = checks_ - before;
        for (plat::HWND w : ui.Windows()) {
            if (w->GetWindowTextW() == u"关于 Zembra") {
                shown = true;
                ui.ClickButton(w, plat::kIdOk);
            }
        }
    });
    ui.SendMessageW(Main(), plat::kWmSysCommand, IDM_ABOUTBOX, 0);
    EXPECT_TRUE(shown);
    EXPECT_GE(checksWhileOpen, 2);
    EXPECT_EQ(ui.Windows().size(), 3u) << "the box is gone, the window and its pages stay";
    EXPECT_TRUE(g_pMainDlg->IsRunning());
}

TEST_F(Window, PageListSwitchesPagesByItsFocus) {
    Start(Quiet());
    EXPECT_EQ(ui.FocusedListItem(Main(), IDC_LIST_PAGES), 0) << "the shown page is marked";
    ui.FocusListItem(Main(), IDC_LIST_PAGES, 1);
    EXPECT_TRUE(LogPage()->IsWindowVisible());
    EXPECT_FALSE(Page()->IsWindowVisible());
    ui.FocusListItem(Main(), IDC_LIST_PAGES, 0);
    EXPECT_TRUE(SettingsPageShown(Page(), LogPage()));
}

TEST_F(Window, PageListFollowsThePageTheProgramShows) {
    Start(Quiet());
    // A test and the run button switch to the log page; the list follows, so one change
    // to the settings item brings its page back.
    for (const bool run : {false, true}) {
        SCOPED_TRACE(run ? "run" : "test");
        if (run) {
            ui.ClickButton(Main(), plat::kIdOk);
        } else {
            ui.ClickButton(Page(), IDC_TEST_COMMAND);
        }
        EXPECT_TRUE(LogPage()->IsWindowVisible());
        EXPECT_EQ(ui.FocusedListItem(Main(), IDC_LIST_PAGES), 1);
        ui.FocusListItem(Main(), IDC_LIST_PAGES, 0);
        EXPECT_TRUE(SettingsPageShown(Page(), LogPage()));
        EXPECT_EQ(ui.FocusedListItem(Main(), IDC_LIST_PAGES), 0);
    }
}

// A body of n characters, the line's own end included.
std::u16string Body(int index, size_t n) {
    std::u16string body = Wide(std::to_string(index)) + u" ";
    body.resize(n - 2, u'x');
    return body + u"\r\n";
}

void LogBody(const std::u16string& body) {
    theLogger.begin(3) << body;
    theLogger.end();
}

TEST_F(Window, LogViewShowsEveryLineAndClearsOnTheButton) {
    Start(Quiet());
    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    ui.ClickButton(Main(), plat::kIdOk);
    // Worker lines arrive through the loop; once handled, the view holds every line.
    ui.PumpFor(100ms);
    std::u16string all;
    for (const auto& line : StampedLines()) {
        all += line;
    }
    EXPECT_EQ(LogView(), all);

    ui.ClickButton(Main(), IDC_CLEAR_LOG);
    EXPECT_EQ(LogView(), u"");
    LogBody(u"after\r\n");
    EXPECT_EQ(LogView(), StampedLines().back());
    EXPECT_EQ(LogView().substr(22), u"after\r\n");
}

struct TrimCase {
    size_t body;  // characters of each line's body; lines are 22 characters longer
    int lines;    // lines in the view before the last one
    int over;     // how far the last one takes the view past its limit (0: to it exactly)
    int kept;     // of the lines before it, the ones still shown after it
};

void PrintTo(const TrimCase& c, std::ostream* out) {
    *out << c.lines << " lines of " << c.body + 22 << ", then " << c.over << " past the limit";
}

class TrimTable : public AppTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(TrimTable, AtItsLimitTheViewDropsItsOldest200Lines) {
    const TrimCase& c = GetParam();
    Start(Quiet());
    ui.ClickButton(Main(), IDC_CLEAR_LOG);
    const int limit = LogPage()->GetLimitText(IDC_LOG_EDIT);
    const size_t line = c.body + 22;
    // Fill the view to just below its limit.
    for (int i = 0; i < c.lines; ++i) {
        LogBody(Body(i, c.body));
    }
    ASSERT_LT(LogView().size() + line, static_cast<size_t>(limit)) << "the fill stays below";
    const auto before = StampedLines();
    // A long last line reaches the limit, or stops one short of it.
    const size_t last = static_cast<size_t>(limit + c.over) - LogView().size();
    LogBody(Body(c.lines, last - 22));
    std::u16string expected;
    for (int i = c.lines - c.kept; i < c.lines; ++i) {
        expected += before[static_cast<size_t>(i)];
    }
    expected += StampedLines().back();
    EXPECT_EQ(LogView(), expected);
}

INSTANTIATE_TEST_SUITE_P(Fills, TrimTable,
                         ::testing::Values(TrimCase{78, 290, 5, 90}, TrimCase{78, 290, 0, 90},
                                           TrimCase{78, 290, -1, 290}, TrimCase{78, 201, 5, 1},
                                           TrimCase{100, 200, 5, 0}, TrimCase{200, 100, 5, 0}));

}  // namespace
}  // namespace app_testing
