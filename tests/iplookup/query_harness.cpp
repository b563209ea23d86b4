/*
 * Each run starts a lookup job on a worker thread and pumps the headless UI on the calling thread
 * until the job's callback has posted its result to a window there. The window's result and
 * arrivals are therefore written only while the UI is pumped and need no lock. Log lines come from
 * other threads and go through a mutex into one capture shared by the whole process, which both
 * run methods clear before starting. Its lines stay readable after a run until the next one.
 */
#include "query_harness.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "log/logger.h"
#include "platform/thread.h"

// Held by shared_ptr from both the capture and the appender given to the logger, so neither
// depends on the other being destroyed last.
struct LogCapture::State {
    std::mutex mutex;
    std::vector<std::u16string> lines;
    bool stampsOk = true;
};

namespace {

// 10 for the date, 1 for the dash, 8 for the time and 3 for " - ".
constexpr std::size_t kStampLength = 22;  // "MM/DD/YYYY-HH:MM:SS - "

bool IsStamp(const std::u16string& line) {
    static constexpr char16_t kShape[] = u"00/00/0000-00:00:00 - ";
    if (line.size() < kStampLength) {
        return false;
    }
    // A '0' in the shape accepts any digit and every other character must match itself. Only the
    // form is checked: "99/99/9999-99:99:99 - " passes.
    for (std::size_t i = 0; i < kStampLength; ++i) {
        const bool digit = line[i] >= u'0' && line[i] <= u'9';
        if (kShape[i] == u'0' ? !digit : line[i] != kShape[i]) {
            return false;
        }
    }
    return true;
}

class CaptureAppender : public TavoLogger::Appender {
  public:
    explicit CaptureAppender(std::shared_ptr<LogCapture::State> state) : state_(std::move(state)) {}
    int write(const std::u16string& line) override {
        std::lock_guard lock(state_->mutex);
        // A line without a stamp is kept whole, so it also shows up in a test's comparison, and
        // the flag stays down until Clear.
        if (!IsStamp(line)) {
            state_->stampsOk = false;
            state_->lines.push_back(line);
        } else {
            state_->lines.push_back(line.substr(kStampLength));
        }
        return 0;
    }
    bool isReady() const override { return true; }
    void close() override {}

  private:
    std::shared_ptr<LogCapture::State> state_;
};

// The listing's own descriptor is counted too. It is there in every call, so two counts can still
// be compared.
int OpenDescriptors() {
    std::error_code ec;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        ++count;
    }
    return count;
}

const plat::DialogTemplate kWindowTemplate = {100, u"query", 100,  50,    u"MS Shell Dlg",
                                              8,   false,    true, false, {}};

}  // namespace

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
    // The date format must yield the shape IsStamp checks; change them together.
    theLogger.init(u"%m/%d/%Y-%H:%M:%S");
    theLogger.addAppender(std::make_unique<CaptureAppender>(state_));
}

LogCapture& LogCapture::Get() {
    static LogCapture capture;
    return capture;
}

void LogCapture::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->lines.clear();
    state_->stampsOk = true;
}

std::vector<std::u16string> LogCapture::Lines() {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

bool LogCapture::StampsWellFormed() {
    std::lock_guard lock(state_->mutex);
    return state_->stampsOk;
}

class QueryHarness::Window : public plat::MessageHandler {
  public:
    plat::LRESULT WindowProc(plat::HWND, unsigned, plat::WPARAM, plat::LPARAM) override {
        return 0;
    }
    // On the UI thread: one result as the job's callback handed it over.
    void Arrive(unsigned tag, const IpQueryResult& arrived) {
        // Counted rather than set, so a result delivered twice shows as 2 although the other
        // fields hold just the last one.
        ++result.messages;
        result.msg = tag;
        result.wParam = arrived.Found() ? 0 : 1;
        result.hasAddress = arrived.Found();
        result.reason = arrived.reason;
        result.detail = arrived.detail;
        result.address = arrived.address;
        arrivals.push_back(result.address);
    }
    // The job's callback: a copy of the result goes to the UI thread.
    std::function<void(IpQueryResult)> Callback(unsigned tag) {
        // The handle is read here, on the thread that builds the job, and not later on the worker.
        // The raw this means the window object must outlive every posted task.
        plat::HWND target = hwnd;
        return [this, target, tag](IpQueryResult arrived) {
            plat::TheUi().PostTask(target, [this, tag, arrived] { Arrive(tag, arrived); });
        };
    }
    QueryResult result;
    std::vector<std::u16string> arrivals;
    plat::HWND hwnd = nullptr;
};

QueryHarness::QueryHarness()
    : ui_(std::make_unique<plat::HeadlessUi>()), window_(std::make_unique<Window>()) {
    LogCapture::Get();
    plat::SetUi(ui_.get());
    window_->hwnd = ui_->CreateDialogWindow(kWindowTemplate, window_.get(), nullptr);
}

QueryHarness::~QueryHarness() {
    // The window goes while its backend still exists. The handler object outlives both, since
    // members are destroyed after this body.
    if (window_->hwnd != nullptr) {
        window_->hwnd->DestroyWindow();
    }
    ui_.reset();
    plat::SetUi(nullptr);
}

QueryResult QueryHarness::Run(const std::u16string& source, const std::u16string& format,
                              int deadlineMs, unsigned msg) {
    using namespace std::chrono_literals;
    LogCapture::Get().Clear();
    window_->result = QueryResult{};
    // Taken before the job exists, so a test's server must already be listening or its own
    // descriptors would count as a difference.
    const int descriptors = OpenDescriptors();

    auto* job = new IpQueryJob{source, format, window_->Callback(msg), deadlineMs};
    if (!plat::BeginThread(IpQueryThreadProc, job)) {
        // The job is deleted here only if no thread took it; after a successful start the harness
        // doesn't touch it again. The result returned then still has messages 0 and wParam 99.
        delete job;
        return window_->result;
    }
    ui_->PumpUntil([this] { return window_->result.messages > 0; }, 60s);
    // A second result would follow at once; give it the chance to show.
    ui_->PumpFor(50ms);
    QueryResult result = window_->result;
    // The result can arrive before the sockets on both sides are closed, so the count is polled
    // for up to five seconds.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (OpenDescriptors() != descriptors && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
    }
    result.descriptorsBack = OpenDescriptors() == descriptors;
    return result;
}

std::vector<std::u16string> QueryHarness::RunTogether(
    const std::vector<std::pair<std::u16string, std::u16string>>& jobs) {
    using namespace std::chrono_literals;
    LogCapture::Get().Clear();
    window_->arrivals.clear();
    std::size_t started = 0;
    for (const auto& [source, format] : jobs) {
        auto* job =
            new IpQueryJob{source, format, window_->Callback(kScheduledCheck), kQueryDeadlineMs};
        if (plat::BeginThread(IpQueryThreadProc, job)) {
            // Only jobs whose thread started are waited for; otherwise one failed start would use
            // up the whole 60 seconds.
            ++started;
        } else {
            delete job;
        }
    }
    ui_->PumpUntil([this, started] { return window_->arrivals.size() >= started; }, 60s);
    ui_->PumpFor(50ms);
    return window_->arrivals;
}

std::u16string LoopbackUrl(std::uint16_t port, const std::u16string& path) {
    return u"http://127.0.0.1:" + Wide(std::to_string(port)) + path;
}
