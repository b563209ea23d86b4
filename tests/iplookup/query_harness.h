// Runs IP query jobs as the program does: the worker on its own thread, the result sent
// to a window of the headless backend, every log line captured as the user reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "iplookup/ip_query.h"
#include "platform/headless/headless_ui.h"
#include "support/text.h"

// The log lines written since the last Clear, without their time stamps.
class LogCapture {
  public:
    static LogCapture& Get();
    void Clear();
    std::vector<std::u16string> Lines();
    // Every line began with "MM/DD/YYYY-HH:MM:SS - ".
    bool StampsWellFormed();

    struct State;

  private:
    LogCapture();
    std::shared_ptr<State> state_;
};

// Tags of the two kinds of query a harness runs, as its results name them.
inline constexpr unsigned kScheduledCheck = 1;
inline constexpr unsigned kSourceTest = 2;

struct QueryResult {
    int messages = 0;  // results that reached the UI thread
    unsigned msg = 0;  // the tag of the job
    QueryReason reason = QueryReason::NoPage;
    std::u16string detail;
    plat::WPARAM wParam = 99;
    bool hasAddress = false;  // lParam was not 0
    std::u16string address;
    // After the result, the process's open file descriptors came back to what they were
    // before the job (the worker's socket closed, the server's connection done).
    bool descriptorsBack = false;
};

class QueryHarness {
  public:
    QueryHarness();
    ~QueryHarness();
    // Starts IpQueryThreadProc on a job and waits for its result on this (the UI) thread.
    QueryResult Run(const std::u16string& source, const std::u16string& format,
                    int deadlineMs = kQueryDeadlineMs, unsigned msg = kScheduledCheck);

    // Starts one job per (source, format) at once and returns the addresses in the order
    // the results arrived ("" for a failure).
    std::vector<std::u16string> RunTogether(
        const std::vector<std::pair<std::u16string, std::u16string>>& jobs);

  private:
    class Window;
    std::unique_ptr<plat::HeadlessUi> ui_;
    std::unique_ptr<Window> window_;
};

// u"http://127.0.0.1:PORT" + path
std::u16string LoopbackUrl(std::uint16_t port, const std::u16string& path);
