/*
 * Plays one IP query at a time through the headless backend and returns its result as a plain
 * value. The constructor installs the backend, opens one window and makes it a target of the
 * logger. A query hands a worker thread that window's handle and a message number, then pumps
 * messages until the window has recorded the outcome or the time is up.
 */
#include "desk.h"

#include "iplookup/ip_query.h"
#include "log/logger.h"
#include "platform/thread.h"

namespace {

Desk* theDesk = nullptr;

const plat::DialogTemplate kWindowTemplate = {100, u"bench", 100,  50,    u"MS Shell Dlg",
                                              8,   false,    true, false, {}};

}  // namespace

class Desk::Window : public plat::MessageHandler {
  public:
    plat::LRESULT WindowProc(plat::HWND, unsigned msg, plat::WPARAM wParam,
                             plat::LPARAM lParam) override {
        if (msg == WM_IPQUERY_DONE) {
            outcome.delivered = true;
            outcome.success = wParam == 0;
            // The address lives only for this call.
            outcome.address = lParam != 0 ? reinterpret_cast<const char16_t*>(lParam) : u"";
        } else if (msg == WM_LOG_APPEND) {
            // Counted, not kept: the log page's own growth is not what is measured here.
            ++lines;
        }
        return 0;
    }
    QueryOutcome outcome;
    long long lines = 0;
};

Desk::Desk() : ui_(std::make_unique<plat::HeadlessUi>()), window_(std::make_unique<Window>()) {
    plat::SetUi(ui_.get());
    hwnd_ = ui_->CreateDialogWindow(kWindowTemplate, window_.get(), nullptr);
    theLogger.init(u"%m/%d/%Y-%H:%M:%S");
    theLogger.addWindowAppender(hwnd_);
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
    // A delivered flag left from the previous query would end the pump at once.
    window_->outcome = QueryOutcome{};
    auto* job = new IpQueryJob{source, format, hwnd_, WM_IPQUERY_DONE, 10000};
    if (!plat::BeginThread(IpQueryThreadProc, job)) {
        // The job is freed here only when no thread started; after a successful start this side
        // never touches it again.
        delete job;
        return window_->outcome;
    }
    ui_->PumpUntil([this] { return window_->outcome.delivered; }, timeout);
    return window_->outcome;
}

long long Desk::logLines() const {
    return window_->lines;
}

std::u16string LoopbackUrl(unsigned port, const std::u16string& path) {
    const std::string digits = std::to_string(port);
    return u"http://127.0.0.1:" + std::u16string(digits.begin(), digits.end()) + path;
}
