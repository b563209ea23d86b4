// Starting a worker thread on its job record.
#pragma once

#include <memory>

#include "platform/thread.h"

// Hands job to a new worker thread running proc, which owns and deletes it from then on.
// When no thread can be started the job is deleted here; false.
template <class Job>
bool StartWorker(plat::ThreadProc proc, std::unique_ptr<Job> job) {
    if (plat::BeginThread(proc, job.get())) {
        job.release();
        return true;
    }
    return false;
}
