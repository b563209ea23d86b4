#include "platform/thread.h"

#include <pthread.h>

namespace plat {

namespace {
struct Start {
    ThreadProc proc;
    void* param;
};

void* Trampoline(void* arg) {
    Start start = *static_cast<Start*>(arg);
    delete static_cast<Start*>(arg);
    start.proc(start.param);
    return nullptr;
}
}  // namespace

bool BeginThread(ThreadProc proc, void* param) {
    if (!proc) {
        return false;
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return false;
    }
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    auto* start = new Start{proc, param};
    pthread_t id;
    int rc = pthread_create(&id, &attr, Trampoline, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        return false;
    }
    return true;
}

}  // namespace plat
