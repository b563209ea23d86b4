// What the process holds right now, read from /proc/self: the figures a soak compares
// before and after thousands of jobs.
#pragma once

#include <chrono>

struct ProcStats {
    long long residentBytes = 0;  // /proc/self/statm, resident pages times the page size
    long long heapBytes = 0;      // bytes the allocator has handed out and not got back
    int descriptors = 0;          // open file descriptors
    int threads = 0;
};

ProcStats SampleProc();

// Waits, at most timeout, until the detached workers of the last jobs have ended and the
// servers have closed their side, so a sample is not taken in the middle of a teardown.
ProcStats SettleTo(const ProcStats& baseline, std::chrono::milliseconds timeout);
