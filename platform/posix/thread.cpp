#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>

#include <memory>

namespace plat {

namespace {

struct Start {
    ThreadProc proc;
    void* param;
    // The processors the thread may use once it runs: its starter's. Set only when it
    // begins on one of them alone.
    bool widen = false;
    cpu_set_t processors;
};

void* Trampoline(void* arg) {
    std::unique_ptr<Start> start(static_cast<Start*>(arg));
    if (start->widen) {
        // Should this fail, the thread still runs, on the one processor.
        pthread_setaffinity_np(pthread_self(), sizeof start->processors, &start->processors);
    }
    const ThreadProc proc = start->proc;
    void* param = start->param;
    start.reset();
    proc(param);
    return nullptr;
}

// A new thread is placed on the least loaded processor, and on a busy machine (a virtual
// one above all) it may wait milliseconds there for its first turn, while the starter's
// own processor is about to be free: a starter hands its job over and goes back to its
// loop. So the thread begins on the processor its starter runs on, and the trampoline
// gives it all of its starter's processors back before the job runs.
void BeginWhereStarterRuns(pthread_attr_t& attr, Start& start) {
    if (pthread_getaffinity_np(pthread_self(), sizeof start.processors, &start.processors) != 0 ||
        CPU_COUNT(&start.processors) < 2) {
        return;
    }
    const int here = sched_getcpu();
    if (here < 0 || !CPU_ISSET(here, &start.processors)) {
        return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(here, &one);
    start.widen = pthread_attr_setaffinity_np(&attr, sizeof one, &one) == 0;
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
    auto start = std::make_unique<Start>();
    start->proc = proc;
    start->param = param;
    BeginWhereStarterRuns(attr, *start);
    pthread_t id;
    const int rc = pthread_create(&id, &attr, Trampoline, start.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        return false;
    }
    start.release();  // the thread frees it
    return true;
}

}  // namespace plat
