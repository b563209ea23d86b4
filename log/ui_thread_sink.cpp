#include <deque>

#include "log/logger.h"

// Lines committed by workers wait here for the UI thread, in commit order.
struct UiThreadSink::Pending {
    explicit Pending(Thread t) : thread(std::move(t)) {}
    const Thread thread;
    std::mutex mutex;
    std::deque<std::u16string> lines;
    bool closed = false;
};

namespace {

// On the UI thread: hands the lines waiting now to the view, oldest first.
void Drain(const std::shared_ptr<UiThreadSink::Pending>& pending) {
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
        pending->thread.show(line);
    }
    // A worker posts a drain only when it finds the queue empty, so lines left here need
    // one posted now.
    {
        std::lock_guard guard(pending->mutex);
        if (pending->closed || pending->lines.empty()) {
            return;
        }
    }
    pending->thread.post([pending] { Drain(pending); });
}

}  // namespace

UiThreadSink::UiThreadSink(Thread thread)
    : pending_(std::make_shared<Pending>(std::move(thread))) {}

UiThreadSink::~UiThreadSink() {
    close();
}

int UiThreadSink::write(const std::u16string& line) {
    if (pending_->thread.isCurrent()) {
        // Lines that workers committed earlier go first, then this one, within its commit.
        Drain(pending_);
        pending_->thread.show(line);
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
        pending_->thread.post([pending] { Drain(pending); });
    }
    return 0;
}

void UiThreadSink::close() {
    std::lock_guard guard(pending_->mutex);
    pending_->closed = true;
    pending_->lines.clear();
}
