// The program's side of an IP query as the benchmarks play it: this thread is the UI
// thread of the headless backend, and one window takes the query results and, through
// the log's window appender, every log line, as the main window does.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/headless/headless_ui.h"

struct QueryOutcome {
    bool delivered = false;  // a result message reached the window in time
    bool success = false;    // wParam 0
    std::u16string address;
    // CPU time of the query, in microseconds: the worker's thread from start to end and
    // this thread's share while it handled the log lines and the result.
    double cpuMicros = 0;
};

// CPU time of the calling thread in microseconds (CLOCK_THREAD_CPUTIME_ID): unlike the
// process's, it leaves out the loopback servers' threads and is exact below a millisecond.
double ThreadCpuMicros();

class Desk {
  public:
    // Made once by main, before any benchmark runs; sets the backend and the logger up.
    Desk();
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    static Desk& Get();

    // Starts IpQueryThreadProc on a new job and handles messages until its result came.
    QueryOutcome Query(const std::u16string& source, const std::u16string& format,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30));
    long long logLines() const;

  private:
    class Window;
    std::unique_ptr<plat::HeadlessUi> ui_;
    std::unique_ptr<Window> window_;
    plat::HWND hwnd_ = nullptr;
};

std::u16string LoopbackUrl(unsigned port, const std::u16string& path);
