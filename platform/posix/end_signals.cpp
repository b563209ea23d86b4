#include "platform/end_signals.h"

#include <pthread.h>
#include <signal.h>

namespace plat {

namespace {

struct Waiter {
    EndHandler handler;
    void* context;
};

sigset_t EndSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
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
    pthread_detach(thread);
    return true;
}

}  // namespace plat
