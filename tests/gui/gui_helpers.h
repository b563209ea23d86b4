// What the Qt backend's tests share: a handler that records its messages, and a wait that
// keeps Qt's loop running.
#pragma once

#include <QTest>
#include <functional>
#include <thread>
#include <vector>

#include "platform/window.h"

namespace guitest {

struct Message {
    plat::HWND hwnd;
    unsigned msg;
    plat::WPARAM wParam;
    plat::LPARAM lParam;
    plat::NMLISTVIEW notify;  // a copy of the record of a kWmNotify
    std::thread::id thread;
};

class Recorder : public plat::MessageHandler {
  public:
    plat::LRESULT WindowProc(plat::HWND hwnd, unsigned msg, plat::WPARAM wParam,
                             plat::LPARAM lParam) override {
        Message m{hwnd, msg, wParam, lParam, {}, std::this_thread::get_id()};
        if (msg == plat::kWmNotify)
            m.notify = *reinterpret_cast<const plat::NMLISTVIEW*>(lParam);
        messages.push_back(m);
        return on ? on(hwnd, msg, wParam, lParam) : 0;
    }
    std::vector<Message> Of(unsigned msg) const {
        std::vector<Message> found;
        for (const Message& m : messages) {
            if (m.msg == msg)
                found.push_back(m);
        }
        return found;
    }
    // The ids of the kWmCommand messages, each checked to be a button click.
    std::vector<int> Commands() const {
        std::vector<int> ids;
        for (const Message& m : Of(plat::kWmCommand)) {
            ids.push_back(plat::HiWord(m.wParam) == plat::kBnClicked
                              ? static_cast<int>(plat::LoWord(m.wParam))
                              : -1);
        }
        return ids;
    }

    std::vector<Message> messages;
    std::function<plat::LRESULT(plat::HWND, unsigned, plat::WPARAM, plat::LPARAM)> on;
};

inline bool WaitFor(const std::function<bool()>& pred, int ms = 5000) {
    return QTest::qWaitFor(pred, ms);
}

}  // namespace guitest
