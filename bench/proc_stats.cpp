/*
 * Takes a snapshot of the memory, descriptors and threads of this process, and can repeat it until
 * the last two are back at a baseline. The figures are read one after another, not at a single
 * instant.
 */
#include "proc_stats.h"

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

long long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    // Both fields are in pages; the first is read only to get to the second.
    if (!(statm >> size >> resident)) {
        return -1;
    }
    return resident * sysconf(_SC_PAGESIZE);
}

long long HeapBytes() {
#if defined(__GLIBC__)
    // In-use bytes of every arena plus the blocks that were mapped on their own.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

int Descriptors() {
    std::error_code ec;
    int count = 0;
    // The error_code forms do not throw; an error ends the count early.
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        ++count;
    }
    // The listing holds the descriptor it is read through.
    return count - 1;
}

int Threads() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) {
            // For "Threads:\t5" the text after the eight characters is a tab and 5, and stoi skips
            // the tab.
            return std::stoi(line.substr(8));
        }
    }
    return -1;
}

}  // namespace

ProcStats SampleProc() {
    ProcStats stats;
    stats.residentBytes = ResidentBytes();
    stats.heapBytes = HeapBytes();
    stats.descriptors = Descriptors();
    stats.threads = Threads();
    return stats;
}

ProcStats SettleTo(const ProcStats& baseline, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const ProcStats now = SampleProc();
        // Memory is not waited for. At least one sample is taken even with a zero timeout, and
        // when time runs out the last one is returned unsettled.
        const bool settled =
            now.descriptors <= baseline.descriptors && now.threads <= baseline.threads;
        if (settled || std::chrono::steady_clock::now() >= until) {
            return now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
