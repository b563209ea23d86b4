// The queue from any thread to the UI thread: each item is a Qt event posted to one object
// living on the UI thread, so items run in the order they were posted, also inside modal
// loops. An item that never runs (its receiver is deleted at shutdown) calls its drop
// function instead, which wakes a thread blocked in a send.
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

namespace plat::qtui {

class TaskEvent final : public QEvent {
  public:
    static QEvent::Type Kind();
    TaskEvent(std::function<void()> run, std::function<void()> drop);
    ~TaskEvent() override;
    void Run();

  private:
    std::function<void()> run_;
    std::function<void()> drop_;
};

class Dispatcher final : public QObject {
  public:
    bool event(QEvent* e) override;
};

}  // namespace plat::qtui
