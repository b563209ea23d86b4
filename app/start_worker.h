// Starting a worker thread on its job record.
#pragma once

#include <memory>

#include "log/logger.h"
#include "platform/thread.h"

// Hands job to a new worker thread running proc, which owns and deletes it from then on.
// When no thread can be started the job is deleted here and failure is logged; false.
template <class Job>
bool StartWorker(plat::ThreadProc proc, std::unique_ptr<Job> job, const char16_t* failure) {
    if (plat::BeginThread(proc, job.get())) {
        job.release();
        return true;
    }
    LogMessage(failure);
    return false;
}
