#include <deque>

#include "log/logger.h"

// Lines committed by workers wait here for the UI thread, in commit order.
struct HwndAppender::Pending {
    std::mutex mutex;
    std::deque<std::u16string> lines;
    bool closed = false;
};

namespace {

// On the UI thread: hands the lines waiting now to the window, oldest first.
void Drain(const std::shared_ptr<HwndAppender::Pending>& pending, plat::HWND hwnd,
           unsigned message);

}  // namespace

HwndAppender::HwndAppender(plat::HWND hwnd, unsigned message)
    : hwnd_(hwnd), message_(message), pending_(std::make_shared<Pending>()) {}

HwndAppender::~HwndAppender() {
    close();
}

namespace {

void Drain(const std::shared_ptr<HwndAppender::Pending>& pending, plat::HWND hwnd,
           unsigned message) {
    // Only the lines waiting now: workers that keep committing would otherwise hold the UI
    // thread here for as long as they log, away from its input and its painting. Their
    // later lines go in a drain of its own, queued behind whatever else is waiting.
    size_t waiting;
    {
        std::lock_guard guard(pending->mutex);
        waiting = pending->closed ? 0 : pending->lines.size();
    }
    for (; waiting > 0; --waiting) {
        std::u16string line;
        {
            std::lock_guard guard(pending->mutex);
            if (pending->closed || pending->lines.empty()) {
                return;  // a nested drain took the rest
            }
            line = std::move(pending->lines.front());
            pending->lines.pop_front();
        }
        plat::SendMessageW(hwnd, message, 0, reinterpret_cast<plat::LPARAM>(line.c_str()));
    }
    // A worker posts a drain only when it finds the queue empty, so lines left here need
    // one posted now.
    {
        std::lock_guard guard(pending->mutex);
        if (pending->closed || pending->lines.empty()) {
            return;
        }
    }
    plat::TheUi().PostTask(hwnd, [pending, hwnd, message] { Drain(pending, hwnd, message); });
}

}  // namespace

int HwndAppender::write(const std::u16string& line) {
    if (!hwnd_) {
        return 0;
    }
    plat::Ui& ui = plat::TheUi();
    if (ui.IsUiThread()) {
        // Lines that workers committed earlier go first, then this one, within its commit.
        Drain(pending_, hwnd_, message_);
        plat::SendMessageW(hwnd_, message_, 0, reinterpret_cast<plat::LPARAM>(line.c_str()));
        return 0;
    }
    bool first;
    {
        std::lock_guard guard(pending_->mutex);
        if (pending_->closed) {
            return 0;
        }
        first = pending_->lines.empty();
        pending_->lines.push_back(line);
    }
    if (first) {
        auto pending = pending_;
        plat::HWND hwnd = hwnd_;
        unsigned message = message_;
        ui.PostTask(hwnd_, [pending, hwnd, message] { Drain(pending, hwnd, message); });
    }
    return 0;
}

void HwndAppender::close() {
    std::lock_guard guard(pending_->mutex);
    pending_->closed = true;
    pending_->lines.clear();
}
