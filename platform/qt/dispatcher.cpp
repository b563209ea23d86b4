/*
 * Runs a closure when its event is delivered; either run or drop is called, not both, and the
 * destructor handles the second case.
 */
#include "dispatcher.h"

#include <utility>

namespace plat::qtui {

QEvent::Type TaskEvent::Kind() {
    static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
}

TaskEvent::TaskEvent(std::function<void()> run, std::function<void()> drop)
    : QEvent(Kind()), run_(std::move(run)), drop_(std::move(drop)) {}

TaskEvent::~TaskEvent() {
    if (drop_)
        drop_();
}

void TaskEvent::Run() {
    // Cleared before the call, so the destructor skips it even if run throws.
    drop_ = nullptr;
    auto run = std::move(run_);
    if (run)
        run();
}

bool Dispatcher::event(QEvent* e) {
    if (e->type() != TaskEvent::Kind())
        return QObject::event(e);
    static_cast<TaskEvent*>(e)->Run();
    return true;
}

}  // namespace plat::qtui
