#include "platform/end_signals.h"

#include <pthread.h>
#include <signal.h>

namespace plat {

namespace {

// The thread that waits for the end signals. A thread that was started before the signals
// were blocked (a sanitizer's helper, say) would otherwise take one with its default
// action and end the process unasked; the handler passes it on to the waiting thread.
pthread_t g_waiter;

void PassOn(int signal) {
    pthread_kill(g_waiter, signal);
}

struct Waiter {
    EndHandler handler;
    void* context;
};

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t EndSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

void* Wait(void* param) {
    Waiter waiter = *static_cast<Waiter*>(param);
    delete static_cast<Waiter*>(param);
    sigset_t set = EndSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) == 0) {
            waiter.handler(signal, waiter.context);
        }
    }
    return nullptr;
}

}  // namespace

bool OnEndSignals(EndHandler handler, void* context) {
    sigset_t set = EndSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    auto* waiter = new Waiter{handler, context};
    pthread_t thread;
    if (pthread_create(&thread, nullptr, Wait, waiter) != 0) {
        delete waiter;
        return false;
    }
    g_waiter = thread;
    struct sigaction action {};
    action.sa_handler = PassOn;
    action.sa_mask = set;
    for (int signal : kEndSignals) {
        sigaction(signal, &action, nullptr);
    }
    pthread_detach(thread);
    return true;
}

}  // namespace plat
