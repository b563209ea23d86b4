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
};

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
