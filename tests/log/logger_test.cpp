#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "log/logger.h"
#include "platform/headless/headless_ui.h"

namespace {

using TavoLogger::Logger;

class Collect : public TavoLogger::Appender {
  public:
    explicit Collect(std::vector<std::u16string>* lines, bool* closed = nullptr)
        : lines_(lines), closed_(closed) {}
    int write(const std::u16string& line) override {
        lines_->push_back(line);
        return 0;
    }
    bool isReady() const override { return true; }
    void close() override {
        if (closed_)
            *closed_ = true;
    }

  private:
    std::vector<std::u16string>* lines_;
    bool* closed_;
};

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// The text after the stamp "MM/DD/YYYY-HH:MM:SS - ", checking the stamp on the way.
std::u16string Text(const std::u16string& line) {
    static const std::regex stamp(R"(^\d\d/\d\d/\d{4}-\d\d:\d\d:\d\d - )");
    std::string narrow = Narrow(line);
    EXPECT_TRUE(std::regex_search(narrow, stamp)) << narrow;
    return line.size() >= 22 ? line.substr(22) : std::u16string();
}

TEST(Logger, DiscardsLinesBeforeInitAndAfterShutdown) {
    Logger log;
    std::vector<std::u16string> lines;
    bool closed = false;
    log.addAppender(std::make_unique<Collect>(&lines, &closed));
    log.begin(3) << u"too early\r\n";
    log.end();
    EXPECT_TRUE(lines.empty());
    ASSERT_TRUE(log.init(u"%m/%d/%Y-%H:%M:%S"));
    EXPECT_FALSE(log.init(u"%Y")) << "a second init changes nothing";
    log.begin(3) << u"now\r\n";
    log.end();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Text(lines[0]), u"now\r\n");
    EXPECT_TRUE(log.shutdown());
    EXPECT_TRUE(closed);
    EXPECT_FALSE(log.shutdown());
    log.begin(3) << u"too late\r\n";
    log.end();
    EXPECT_EQ(lines.size(), 1u);
}

TEST(Logger, LevelsStampsAndStreamReset) {
    Logger log;
    std::vector<std::u16string> lines;
    log.init(u"%m/%d/%Y-%H:%M:%S");
    log.begin(3) << u"no appender yet\r\n";
    log.end();
    log.addAppender(std::make_unique<Collect>(&lines));
    log.begin(7) << u"level 7 is dropped";
    log.end();
    log.begin(6) << u"level " << 6 << u", " << -42 << u" " << 4294967295u;
    log.end();
    log.begin(3);
    log.end();
    log.begin(5) << u"one\r\ntwo\r\nthree\r\n";
    log.end();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Text(lines[0]), u"level 6, -42 4294967295") << "the dropped line left nothing behind";
    EXPECT_EQ(Text(lines[1]), u"") << "an empty commit is a stamp and \" - \"";
    EXPECT_EQ(Text(lines[2]), u"one\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), u'/'), 2) << "one stamp only";
    log.lock();
    log.begin(3) << u"own lock";
    log.commit();
    log.unlock();
    log.unlock();
    EXPECT_EQ(Text(lines.back()), u"own lock");
}

// Lines of one second share one stamp, which a new format replaces at once, within the
// same second too.
TEST(Logger, ANewFormatStampsTheVeryNextLine) {
    Logger log;
    std::vector<std::u16string> lines;
    log.init(u"%m/%d/%Y-%H:%M:%S");
    log.addAppender(std::make_unique<Collect>(&lines));
    log.begin(3) << u"first";
    log.end();
    log.shutdown();
    log.init(u"[%Y]");
    log.addAppender(std::make_unique<Collect>(&lines));
    log.begin(3) << u"second";
    log.end();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Text(lines[0]), u"first");
    EXPECT_TRUE(std::regex_match(Narrow(lines[1]), std::regex(R"(\[\d{4}\] - second)")))
        << Narrow(lines[1]);
}

// The message that carries a line to the log window, as the program's window takes it.
constexpr unsigned kLogAppend = plat::kWmUser + 6;

// The window that shows the log: records every kLogAppend in order.
class LogWindow : public plat::MessageHandler {
  public:
    plat::LRESULT WindowProc(plat::HWND, unsigned msg, plat::WPARAM, plat::LPARAM l) override {
        if (msg == kLogAppend) {
            lines.emplace_back(reinterpret_cast<const char16_t*>(l));
            if (afterLine)
                afterLine();
            // The UI thread logs from inside its own handling too, as the program does.
        }
        return 0;
    }
    std::vector<std::u16string> lines;
    std::function<void()> afterLine;
};

constexpr plat::DialogTemplate kTemplate{1, u"log", 100,   100,   u"MS Shell Dlg",
                                         8, false,  false, false, {}};

// A logger whose lines go to a log window owned by the (headless) UI thread, as in the
// program.
class LoggerThreads : public testing::Test {
  protected:
    void SetUp() override {
        plat::SetUi(&ui);
        log.init(u"%m/%d/%Y-%H:%M:%S");
        hwnd = ui.CreateDialogWindow(kTemplate, &window, nullptr);
        plat::HWND target = hwnd;
        log.addAppender(std::make_unique<UiThreadSink>(UiThreadSink::Thread{
            [] { return plat::TheUi().IsUiThread(); },
            [target](std::function<void()> task) {
                plat::TheUi().PostTask(target, std::move(task));
            },
            [target](const std::u16string& line) {
                plat::SendMessageW(target, kLogAppend, 0,
                                   reinterpret_cast<plat::LPARAM>(line.c_str()));
            }}));
    }
    void TearDown() override {
        log.shutdown();
        hwnd->DestroyWindow();
        plat::SetUi(nullptr);
    }

    plat::HeadlessUi ui;
    Logger log;
    LogWindow window;
    plat::HWND hwnd = nullptr;
};

// Several workers and the UI thread log at once. Each line carries the number it got
// inside the line lock, so the window must see the numbers in rising order, every line
// whole and stamped once; and nobody may wait for ever.
TEST_F(LoggerThreads, WorkersAndTheUiThreadLogAtOnceWithoutDeadlock) {
    constexpr int kWorkers = 6, kLines = 200;
    int sequence = 0;  // only touched inside the line lock
    std::atomic<int> finished{0};
    auto logOne = [&](const std::u16string& who) {
        auto& s = log.begin(3);
        s << sequence++ << u" " << who << u" part one, ";
        s << u"part two\r\n";
        log.end();
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kLines; ++i)
                logOne(u"worker" + std::u16string(1, char16_t(u'0' + w)));
            ++finished;
        });
    }
    int uiLines = 0;
    ASSERT_TRUE(ui.PumpUntil(
        [&] {
            if (uiLines < kLines) {
                logOne(u"ui");
                ++uiLines;
            }
            return finished == kWorkers && uiLines == kLines &&
                   window.lines.size() == size_t(kWorkers + 1) * kLines;
        },
        std::chrono::seconds(60)));
    for (auto& t : workers)
        t.join();

    int expected = 0;
    for (const std::u16string& line : window.lines) {
        std::u16string text = Text(line);
        size_t space = text.find(u' ');
        ASSERT_NE(space, std::u16string::npos);
        EXPECT_EQ(std::stoi(Narrow(text.substr(0, space))), expected++) << "commit order";
        EXPECT_TRUE(text.ends_with(u" part one, part two\r\n")) << Narrow(text);
    }
}

TEST_F(LoggerThreads, LinesLoggedAfterShutdownReachNobody) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            while (!stop) {
                log.begin(3) << u"late worker\r\n";
                log.end();
            }
        });
    }
    ui.PumpFor(std::chrono::milliseconds(50));
    log.shutdown();
    size_t seen = window.lines.size();
    ui.PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(window.lines.size(), seen) << "nothing after shutdown";
    stop = true;
    for (auto& t : workers)
        t.join();
    EXPECT_GT(seen, 0u);
}

// A worker that keeps ahead of the window (each line handed on finds the next one already
// committed) still leaves the UI thread to its loop between its lines: a task posted
// meanwhile runs while the worker logs on, and the lines come in order.
TEST_F(LoggerThreads, AWorkerAheadOfTheWindowLeavesTheUiThreadToItsLoop) {
    constexpr int kLines = 2000;
    std::atomic<int> committed{0};
    std::atomic<int> received{0};
    window.afterLine = [&] {
        const int n = ++received;
        while (committed < std::min(n + 1, kLines))
            std::this_thread::yield();
    };
    std::thread worker([&] {
        for (int i = 0; i < kLines; ++i) {
            while (received < i - 2)  // a few lines ahead, no more
                std::this_thread::yield();
            log.begin(3) << i << u" ahead\r\n";
            log.end();
            ++committed;
        }
    });
    EXPECT_TRUE(ui.PumpUntil([&] { return received >= 10; }, std::chrono::seconds(30)));
    int receivedWhenRan = -1;
    ui.PostTask(hwnd, [&] { receivedWhenRan = received; });
    EXPECT_TRUE(ui.PumpUntil([&] { return receivedWhenRan >= 0 && received == kLines; },
                             std::chrono::seconds(60)));
    worker.join();
    window.afterLine = nullptr;
    EXPECT_LT(receivedWhenRan, kLines) << "the task waited for the worker's last line";
    ASSERT_EQ(window.lines.size(), size_t(kLines));
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(Narrow(Text(window.lines[i])), std::to_string(i) + " ahead\r\n");
}

}  // namespace
