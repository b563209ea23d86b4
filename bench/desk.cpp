#include "desk.h"

#include <time.h>

#include <future>

#include "iplookup/ip_query.h"
#include "log/logger.h"
#include "platform/thread.h"

namespace {

// The message that carries a log line to the window, as the program's window takes it.
constexpr unsigned kLogAppend = plat::kWmUser + 6;

Desk* theDesk = nullptr;

// The job of one query and the promise its worker keeps with its own CPU time.
struct TimedJob {
    IpQueryJob* job;
    std::promise<double> cpu;
};

void TimedQueryProc(void* param) {
    auto* timed = static_cast<TimedJob*>(param);
    const double start = ThreadCpuMicros();
    IpQueryThreadProc(timed->job);
    timed->cpu.set_value(ThreadCpuMicros() - start);
}

const plat::DialogTemplate kWindowTemplate = {100, u"bench", 100,  50,    u"MS Shell Dlg",
                                              8,   false,    true, false, {}};

}  // namespace

class Desk::Window : public plat::MessageHandler {
  public:
    plat::LRESULT WindowProc(plat::HWND, unsigned msg, plat::WPARAM wParam,
                             plat::LPARAM lParam) override {
        (void)wParam;
        (void)lParam;
        if (msg == kLogAppend) {
            // Counted, not kept: the log page's own growth is not what is measured here.
            ++lines;
        }
        return 0;
    }
    // On the UI thread, from the query's callback.
    void Arrive(const IpQueryResult& result) {
        outcome.delivered = true;
        outcome.success = result.Found();
        outcome.address = result.address;
    }
    QueryOutcome outcome;
    long long lines = 0;
};

Desk::Desk() : ui_(std::make_unique<plat::HeadlessUi>()), window_(std::make_unique<Window>()) {
    plat::SetUi(ui_.get());
    hwnd_ = ui_->CreateDialogWindow(kWindowTemplate, window_.get(), nullptr);
    theLogger.init(u"%m/%d/%Y-%H:%M:%S");
    plat::HWND target = hwnd_;
    theLogger.addAppender(std::make_unique<UiThreadSink>(UiThreadSink::Thread{
        [] { return plat::TheUi().IsUiThread(); },
        [target](std::function<void()> task) { plat::TheUi().PostTask(target, std::move(task)); },
        [target](const std::u16string& line) {
            plat::SendMessageW(target, kLogAppend, 0, reinterpret_cast<plat::LPARAM>(line.c_str()));
        }}));
    theDesk = this;
}

// The logger was given the window's handle, so it is shut down while the window still exists; the
// backend goes last.
Desk::~Desk() {
    theDesk = nullptr;
    theLogger.shutdown();
    hwnd_->DestroyWindow();
    ui_.reset();
    plat::SetUi(nullptr);
}

// Dereferences without a check, so a Desk must be alive.
Desk& Desk::Get() {
    return *theDesk;
}

QueryOutcome Desk::Query(const std::u16string& source, const std::u16string& format,
                         std::chrono::milliseconds timeout) {
    window_->outcome = QueryOutcome{};
    plat::HWND target = hwnd_;
    Window* window = window_.get();
    auto onDone = [target, window](IpQueryResult result) {
        plat::TheUi().PostTask(target, [window, result] { window->Arrive(result); });
    };
    TimedJob timed{new IpQueryJob{source, format, onDone, 10000}, {}};
    std::future<double> worker = timed.cpu.get_future();
    const double start = ThreadCpuMicros();
    if (!plat::BeginThread(TimedQueryProc, &timed)) {
        delete timed.job;
        return window_->outcome;
    }
    const auto delivered = [this] { return window_->outcome.delivered; };
    const bool inTime = ui_->PumpUntil(delivered, timeout);
    const double own = ThreadCpuMicros() - start;
    if (!inTime) {
        // The worker still holds the job on this stack and ends within its own deadline,
        // its result handled here.
        ui_->PumpUntil(delivered, std::chrono::minutes(1));
        window_->outcome.delivered = false;
    }
    // Past its result, all the worker has left to do is return: waited for, so that its
    // time is whole.
    window_->outcome.cpuMicros = own + worker.get();
    return window_->outcome;
}

double ThreadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

long long Desk::logLines() const {
    return window_->lines;
}

std::u16string LoopbackUrl(unsigned port, const std::u16string& path) {
    const std::string digits = std::to_string(port);
    return u"http://127.0.0.1:" + std::u16string(digits.begin(), digits.end()) + path;
}
