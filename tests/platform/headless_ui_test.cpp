/*
 * Checks the headless user interface by playing the message loop, the program and the user from
 * one test. The fixture installs a HeadlessUi, dialogs are opened from one shared template, and a
 * Recorder takes down what they are sent. The test thread is the UI thread: work queued by other
 * threads is handled while it is inside a pump call, DoModal or Run. The Thread tests at the end
 * leave windows aside and check how BeginThread starts a job and which processors that job may
 * use.
 */
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "platform/headless/headless_ui.h"
#include "platform/thread.h"

namespace {

using namespace plat;
using namespace std::chrono_literals;

// Kept apart from plain kWmUser, which the ordering test posts: Recorder answers this one itself
// and returns before onMessage is called.
constexpr unsigned WM_PING = kWmUser + 50;

// The tests address controls by these ids. Ids 1 and 2 matter beyond that: PlaysTheUser expects
// Enter to give command 1 and Escape command 2.
const ControlTemplate kControls[] = {
    {1000, ControlKind::Edit, u"", 0, 0, 50, 14, kWsTabStop | kEsAutoHScroll},
    {1001, ControlKind::Edit, u"", 0, 20, 50, 40, kEsMultiLine | kEsReadOnly},
    {1002, ControlKind::CheckBox, u"check", 0, 70, 50, 10, kWsTabStop},
    {1003, ControlKind::ListView, nullptr, 60, 0, 40, 100, kWsTabStop},
    {1, ControlKind::DefPushButton, u"run", 60, 110, 50, 14, kWsTabStop},
    {2, ControlKind::PushButton, u"exit", 120, 110, 50, 14, kWsTabStop},
};
constexpr DialogTemplate kTemplate{102, u"caption", 200,  130,  u"MS Shell Dlg",
                                   9,   false,      true, true, kControls};

// Keeps its records without a lock. That holds because messages are handled on the UI thread,
// which is also the thread that reads the records; a worker must go through SendMessageW or
// PostMessageW and not call this directly.
struct Recorder : MessageHandler {
    LRESULT WindowProc(HWND hwnd, unsigned msg, WPARAM w, LPARAM l) override {
        // Recorded before onMessage runs, so a message is on record even when its callback
        // destroys the window. The thread id is taken here, inside the handler, to show where the
        // message was handled and not where it was sent.
        calls.push_back({msg, w, l, std::this_thread::get_id()});
        if (msg == kWmNotify) {
            // For this message l carries the address of the notification. The two fields are
            // copied out so that the record does not depend on that structure after the call.
            auto* nm = reinterpret_cast<NMLISTVIEW*>(l);
            notified.push_back({nm->iItem, nm->uNewState});
        }
        if (msg == WM_PING) {
            // A reply computed from w tells a handled message from the 0 of a window that is gone:
            // 21 gives 42, 5 gives 10.
            return static_cast<LRESULT>(w) * 2;
        }
        if (onMessage) {
            onMessage(hwnd, msg, w, l);
        }
        return 0;
    }
    struct Call {
        unsigned msg;
        WPARAM w;
        LPARAM l;
        std::thread::id thread;
    };
    int count(unsigned msg) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (auto& c : calls)
            n += c.msg == msg;
        return n;
    }
    std::vector<Call> calls;
    std::vector<std::pair<int, unsigned>> notified;
    // May be left empty. Whatever the callback captures by reference must live until the last
    // message has been handled.
    std::function<void(HWND, unsigned, WPARAM, LPARAM)> onMessage;
};

class HeadlessUiTest : public testing::Test {
  protected:
    // SendMessageW and PostMessageW are called without naming an interface, so this one is
    // installed before the test body and taken out again before the fixture destroys it.
    void SetUp() override { SetUi(&ui); }
    void TearDown() override { SetUi(nullptr); }
    HeadlessUi ui;
    Recorder rec;
};

TEST_F(HeadlessUiTest, InitDialogArrivesBeforeCreateReturnsAndTheWindowStartsHidden) {
    HWND w = ui.CreateDialogWindow(kTemplate, &rec, nullptr);
    // Nothing has been pumped yet, so the one recorded call must have been made inside
    // CreateDialogWindow.
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].msg, kWmInitDialog);
    EXPECT_FALSE(w->IsWindowVisible());
    EXPECT_EQ(w->GetWindowTextW(), u"caption");
    w->ShowWindow(kSwMinimize);
    EXPECT_TRUE(w->IsIconic());
    // Hiding comes while the window is minimized, so that visible and iconic are checked as two
    // states; getting back takes both a show and a restore.
    w->ShowWindow(kSwHide);
    EXPECT_FALSE(w->IsWindowVisible());
    w->ShowWindow(kSwShow);
    w->ShowWindow(kSwRestore);
    EXPECT_TRUE(w->IsWindowVisible());
    EXPECT_FALSE(w->IsIconic());
}

TEST_F(HeadlessUiTest, SendBlocksTheWorkerUntilTheUiThreadHandledIt) {
    HWND w = ui.CreateDialogWindow(kTemplate, &rec, nullptr);
    EXPECT_EQ(SendMessageW(w, WM_PING, 21, 0), 42) << "a direct call on the UI thread";
    EXPECT_EQ(rec.calls.back().thread, std::this_thread::get_id());
    // Neither a handled ping (10) nor a refused one (0) can be -1, so a changed value means that
    // the send has returned.
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] { result = SendMessageW(w, WM_PING, 5, 0); });
    // Pumping has to come before the join: the worker waits for this thread to handle its message,
    // and joining first would leave both waiting for each other.
    EXPECT_TRUE(ui.PumpUntil([&] { return result != -1; }, 10s));
    worker.join();
    EXPECT_EQ(result, 10);
    EXPECT_EQ(rec.calls.back().thread, std::this_thread::get_id()) << "handled on the UI thread";
}

TEST_F(HeadlessUiTest, SendsToADestroyedWindowAnswerZero) {
    HWND w = ui.CreateDialogWindow(kTemplate, &rec, nullptr);
    std::atomic<int> started{0};
    std::atomic<LRESULT> pending{-1};
    std::thread worker([&] {
        ++started;
        pending = SendMessageW(w, WM_PING, 7, 0);
    });
    // Shows only that the worker is running, since the counter goes up before the send; hence the
    // sleep that follows.
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(20ms);  // let the send reach the queue
    // Nothing is pumped between the send and this call, so the ping is still unhandled when its
    // window goes. Should the worker be late, its send meets a destroyed window and gets 0 as
    // well; the sleep only decides which of the two paths is taken.
    w->DestroyWindow();
    // Joined without pumping, so the destruction alone must have released the sender.
    worker.join();
    EXPECT_EQ(pending, 0) << "a waiting sender is released when its window goes";
    EXPECT_FALSE(ui.IsWindow(w));
    EXPECT_EQ(SendMessageW(w, WM_PING, 7, 0), 0);
    EXPECT_FALSE(PostMessageW(w, WM_PING, 7, 0));
    EXPECT_FALSE(ui.PostTask(w, [] {}));
}

TEST_F(HeadlessUiTest, PostedMessagesAndTasksRunInOrder) {
    HWND w = ui.CreateDialogWindow(kTemplate, &rec, nullptr);
    std::vector<int> order;
    rec.onMessage = [&](HWND, unsigned msg, WPARAM wp, LPARAM) {
        if (msg == kWmUser)
            order.push_back(static_cast<int>(wp));
    };
    // Odd numbers go as messages and even ones as tasks. The result 0, 1, 2 up to 49 therefore
    // needs one common order for both kinds; handling all messages before the tasks would give 1,
    // 3, 5 first.
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            if (i % 2) {
                PostMessageW(w, kWmUser, static_cast<WPARAM>(i), 0);
            } else {
                ui.PostTask(w, [&order, i] { order.push_back(i); });
            }
        }
    });
    // Unlike a send, a post does not wait for the UI thread, so the worker can finish before
    // anything is pumped.
    worker.join();
    ui.PumpUntil([&] { return order.size() == 50; }, 5s);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    // A task for a window destroyed before it ran is dropped.
    bool ran = false;
    ui.PostTask(w, [&] { ran = true; });
    w->DestroyWindow();
    ui.PumpFor(10ms);
    EXPECT_FALSE(ran);
}

TEST_F(HeadlessUiTest, TimersTickByIdUntilKilledAndDoNotPileUp) {
    HWND w = ui.CreateDialogWindow(kTemplate, &rec, nullptr);
    w->SetTimer(7, 10);
    w->SetTimer(8, 1000);
    EXPECT_TRUE(ui.PumpUntil([&] { return rec.count(kWmTimer) >= 3; }, 5s));
    // Three ticks of timer 7 take about 30 ms, long before timer 8 is first due at 1000 ms, so w,
    // which holds the timer's id, must be 7 in each tick recorded.
    for (auto& c : rec.calls) {
        if (c.msg == kWmTimer) {
            EXPECT_EQ(c.w, 7u);
        }
    }
    EXPECT_TRUE(w->KillTimer(7));
    EXPECT_FALSE(w->KillTimer(7)) << "a timer that is not set cannot be killed";
    int ticks = rec.count(kWmTimer);
    // 50 ms would be five more periods of the killed timer.
    ui.PumpFor(50ms);
    EXPECT_EQ(rec.count(kWmTimer), ticks);
    // A UI thread busy for many periods gets one tick, not one per period missed.
    w->SetTimer(9, 5);
    // The thread sleeps through about twenty periods of 5 ms without pumping. The pump after it is
    // shorter than one period, which leaves room for the overdue tick but not for the next one.
    std::this_thread::sleep_for(100ms);
    ui.PumpFor(3ms);
    EXPECT_EQ(rec.count(kWmTimer), ticks + 1);
    w->DestroyWindow();
}

TEST_F(HeadlessUiTest, EditsKeepTheirLimitsAndCountLinesAsTheDesktopDoes) {
    HWND w = ui.CreateDialogWindow(kTemplate, &rec, nullptr);
    EXPECT_EQ(w->GetLimitText(1001), 30000) << "a fresh edit's limit";
    w->LimitText(1000, 5);
    // Typing obeys the limit of 5, while text set by the program further down goes past it: all 29
    // characters stay.
    ui.TypeText(w, 1000, u"abcdefgh");
    EXPECT_EQ(w->GetDlgItemTextW(1000), u"abcde");
    w->SetDlgItemTextW(1000, u"set by the program is not cut");
    EXPECT_EQ(w->GetTextLength(1000), 29);
    EXPECT_EQ(w->LineIndex(1000, 1), -1) << "a single-line edit has one line";

    // A line index is the position of the line's first character, and CR LF counts as two: "one"
    // fills 0 to 2 and the break 3 and 4, so "two" begins at 5 and the last, empty line at 5 + 3 +
    // 2 = 10.
    w->SetDlgItemTextW(1001, u"one\r\ntwo\r\n");
    EXPECT_EQ(w->LineIndex(1001, 0), 0);
    EXPECT_EQ(w->LineIndex(1001, 1), 5);
    EXPECT_EQ(w->LineIndex(1001, 2), 10) << "the empty line after the last CR LF";
    EXPECT_EQ(w->LineIndex(1001, 3), -1);
    // The end of a selection is exclusive: 0 to 5 covers "one" and its CR LF, and replacing that
    // with nothing deletes the line. The control is read-only, which does not stop changes made by
    // the program.
    w->SetSel(1001, 0, 5);
    w->ReplaceSel(1001, u"");
    EXPECT_EQ(w->GetDlgItemTextW(1001), u"two\r\n");
    w->SetSel(1001, 100, 100);  // past the end: the caret goes to the end
    w->ReplaceSel(1001, u"three");
    EXPECT_EQ(w->GetDlgItemTextW(1001), u"two\r\nthree");
    // An end of -1 selects to the end of the text.
    w->SetSel(1001, 0, -1);
    w->ReplaceSel(1001, u"");
    EXPECT_EQ(w->GetTextLength(1001), 0);
    w->LimitText(1001, 4);
    // ReplaceSel keeps to the limit, unlike SetDlgItemTextW: of six characters the first four go
    // in.
    w->ReplaceSel(1001, u"123456");
    EXPECT_EQ(w->GetDlgItemTextW(1001), u"1234") << "what does not fit is not inserted";
}

TEST_F(HeadlessUiTest, PlaysTheUser) {
    HWND w = ui.CreateDialogWindow(kTemplate, &rec, nullptr);
    // The calls that play the user deliver their messages before they return, so the records are
    // read without pumping.
    ui.ClickButton(w, 1002);
    EXPECT_EQ(w->IsDlgButtonChecked(1002), 1) << "an automatic check box toggles";
    EXPECT_EQ(rec.calls.back().msg, kWmCommand);
    EXPECT_EQ(LoWord(rec.calls.back().w), 1002u);
    ui.PressEnter(w);
    EXPECT_EQ(LoWord(rec.calls.back().w), 1u) << "Enter is the default button's command";
    ui.PressEscape(w);
    EXPECT_EQ(LoWord(rec.calls.back().w), 2u);
    ui.CloseBox(w);
    EXPECT_EQ(rec.calls.back().msg, kWmClose);
    EXPECT_TRUE(ui.IsWindow(w)) << "the handler decides what closing means";
    w->EnableDlgItem(2, false);
    size_t before = rec.calls.size();
    ui.ClickButton(w, 2);
    EXPECT_EQ(rec.calls.size(), before) << "a disabled button cannot be clicked";

    w->InsertListItem(1003, 0, u"设置", 131);
    w->InsertListItem(1003, 1, u"日志", 132);
    // Nothing has the focus yet, so this gives one notification. Moving on to row 0 gives two,
    // first row 1 losing its state and then row 0 gaining it, which makes three.
    ui.FocusListItem(w, 1003, 1);
    ui.FocusListItem(w, 1003, 0);
    ASSERT_EQ(rec.notified.size(), 3u);
    EXPECT_EQ(rec.notified[0], (std::pair<int, unsigned>{1, kLvisFocused | kLvisSelected}));
    EXPECT_EQ(rec.notified[1], (std::pair<int, unsigned>{1, 0u}));
    EXPECT_EQ(rec.notified[2], (std::pair<int, unsigned>{0, kLvisFocused | kLvisSelected}));
}

TEST_F(HeadlessUiTest, TrayRecordFollowsAddModifyDelete) {
    NotifyIconData d;
    d.uFlags = kNifMessage | kNifIcon | kNifTip;
    d.szTip = u"0.0.0.0";
    // There is no icon to change before the add, and the call must say so.
    EXPECT_FALSE(ui.NotifyIcon(kNimModify, d));
    EXPECT_TRUE(ui.NotifyIcon(kNimAdd, d));
    // The add carried no kNifInfo; this change does, so it accounts for the one balloon counted
    // below.
    d.uFlags = kNifTip | kNifInfo;
    d.szTip = u"1.2.3.4";
    d.szInfo = u"1.2.3.4";
    EXPECT_TRUE(ui.NotifyIcon(kNimModify, d));
    auto t = ui.Tray();
    EXPECT_TRUE(t.present);
    EXPECT_EQ(t.data.szTip, u"1.2.3.4");
    EXPECT_EQ(t.balloons, 1);
    EXPECT_TRUE(ui.NotifyIcon(kNimDelete, d));
    // Asked for again because t is a copy taken before the delete.
    EXPECT_FALSE(ui.Tray().present);
}

TEST_F(HeadlessUiTest, ModalDialogRunsUntilEndDialogWhileOtherWindowsTick) {
    HWND main = ui.CreateDialogWindow(kTemplate, &rec, nullptr);
    main->SetTimer(1, 5);
    Recorder about;
    // The box sets its own timer on initialization and ends itself at the first tick. 30 ms is
    // about six periods of the main window's timer, enough to see that one tick while the modal
    // loop runs.
    about.onMessage = [&](HWND dlg, unsigned msg, WPARAM, LPARAM) {
        if (msg == kWmInitDialog)
            dlg->SetTimer(2, 30);
        if (msg == kWmTimer)
            ui.EndDialog(dlg, 1);
    };
    // The value given to EndDialog comes back as the result.
    EXPECT_EQ(ui.DoModal(kTemplate, &about, main), 1);
    EXPECT_GT(rec.count(kWmTimer), 0) << "the main window's timer went on";
    EXPECT_EQ(ui.Windows().size(), 1u) << "the box is gone";
}

TEST_F(HeadlessUiTest, RunEndsWithThePostedQuitCode) {
    HWND w = ui.CreateDialogWindow(kTemplate, &rec, nullptr);
    rec.onMessage = [&](HWND hwnd, unsigned msg, WPARAM, LPARAM) {
        if (msg == kWmCommand) {
            hwnd->DestroyWindow();
            ui.PostQuitMessage(3);
        }
    };
    // The post may land before or after Run begins; it waits in the queue either way. Run returns
    // only because the handler posts the quit message, whose code 3 becomes the result.
    std::thread worker([&] { PostMessageW(w, kWmCommand, 2, 0); });
    EXPECT_EQ(ui.Run(), 3);
    worker.join();
    EXPECT_FALSE(ui.IsWindow(w));
    EXPECT_TRUE(ui.MessageBoxes().empty());
}

TEST(Thread, BeginThreadRunsTheProcDetached) {
    std::atomic<int> value{0};
    // The procedure is a plain function pointer, so the lambda captures nothing and gets its state
    // through the void pointer.
    ASSERT_TRUE(BeginThread([](void* p) { static_cast<std::atomic<int>*>(p)->store(5); }, &value));
    // There is no handle to join, so the test looks for the value up to 1000 times, 1 ms apart.
    for (int i = 0; i < 1000 && value == 0; ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(BeginThread(nullptr, nullptr));
}

#if defined(__linux__)
// A thread begins on its starter's processor, but its job may run on every processor its
// starter may use: all of them, or the few the starter was confined to.
TEST(Thread, TheJobRunsOnTheStartersProcessors) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    // With only two processors the confined set would equal the full one and the second case would
    // prove nothing.
    if (CPU_COUNT(&all) < 3) {
        GTEST_SKIP() << "needs three processors";
    }
    cpu_set_t two;
    CPU_ZERO(&two);
    // Picks the two lowest-numbered processors allowed. The loop has no upper bound of its own and
    // relies on the count checked above.
    for (int cpu = 0, n = 0; n < 2; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &two);
            ++n;
        }
    }
    for (const cpu_set_t& starter : {all, two}) {
        std::promise<cpu_set_t> seen;
        // The starter is a thread of its own, because sched_setaffinity with 0 changes the calling
        // thread and the test's thread must keep its processors for the next round.
        std::thread([&] {
            // A failed assertion leaves only this lambda. The promise is then never set, and the
            // wait below ends the test after 10 s.
            ASSERT_EQ(sched_setaffinity(0, sizeof starter, &starter), 0);
            ASSERT_TRUE(BeginThread(
                [](void* p) {
                    cpu_set_t mine;
                    sched_getaffinity(0, sizeof mine, &mine);
                    static_cast<std::promise<cpu_set_t>*>(p)->set_value(mine);
                },
                &seen));
        }).join();
        auto future = seen.get_future();
        ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
        cpu_set_t job = future.get();
        EXPECT_TRUE(CPU_EQUAL(&job, &starter)) << CPU_COUNT(&job) << " of " << CPU_COUNT(&starter);
    }
}
#endif

}  // namespace
