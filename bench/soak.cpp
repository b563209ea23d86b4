/*
 * Runs a job many times in one process and turns the difference between two samples of that
 * process into counters. Soak first samples the process at rest and warms the job up, then takes
 * one sample before and one after the counted runs, passing the rest sample to SettleTo both
 * times. The environment can replace the planned count, and the plan's limit can end the runs
 * sooner. A failing job returns before the counters are set.
 */
#include "soak.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "proc_stats.h"

namespace {

constexpr int kSampleEvery = 250;
constexpr auto kSettle = std::chrono::seconds(5);
constexpr auto kRest = std::chrono::milliseconds(200);
constexpr long kMaxRuns = 1000000;

// ZEMBRA_SOAK_RUNS, when set to a count from 1 to kMaxRuns, replaces the planned count.
int Runs(int planned) {
    // Text such as "500x" stops strtol at the x and keeps the planned count, as do 0 and a number
    // above kMaxRuns. The upper bound also keeps the cast to int in range.
    const char* text = std::getenv("ZEMBRA_SOAK_RUNS");
    if (text == nullptr) {
        return planned;
    }
    char* end = nullptr;
    const long runs = std::strtol(text, &end, 10);
    return *end == '\0' && runs >= 1 && runs <= kMaxRuns ? static_cast<int>(runs) : planned;
}

benchmark::Counter Bytes(double value) {
    return benchmark::Counter(value, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

}  // namespace

void Soak(benchmark::State& state, const SoakPlan& plan, const std::function<bool()>& job) {
    using Clock = std::chrono::steady_clock;
    const int runs = Runs(plan.runs);
    for (auto _ : state) {
        // The workers of earlier jobs end within moments of their result; what is left
        // then is the process at rest, with its servers listening.
        std::this_thread::sleep_for(kRest);
        const ProcStats rest = SampleProc();
        for (int i = 0; i < plan.warmUp; ++i) {
            if (!job()) {
                state.SkipWithError("a warm-up run failed");
                return;
            }
        }
        const ProcStats before = SettleTo(rest, kSettle);
        long long peak = before.residentBytes;

        // Timed separately because the benchmark's own time also covers the rest, the warm-up and
        // the settling.
        const auto started = Clock::now();
        const auto until = started + plan.limit;
        int done = 0;
        // The clock is read only between runs, so a job under way finishes even past the limit,
        // and done can end below runs.
        while (done < runs && Clock::now() < until) {
            if (!job()) {
                state.SkipWithError(("run " + std::to_string(done + 1) + " failed").c_str());
                return;
            }
            if (++done % kSampleEvery == 0) {
                peak = std::max(peak, SampleProc().residentBytes);
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

        const ProcStats after = SettleTo(rest, kSettle);
        peak = std::max(peak, after.residentBytes);
        // At least 1, so that a limit passing before the first run causes no division by zero.
        // Over 4000 runs, growth of 8000 bytes reports 2 per run; shrinking memory reports a
        // negative figure.
        const double n = std::max(done, 1);
        state.counters["runs"] = done;
        state.counters["ms_per_run"] = seconds * 1000.0 / n;
        state.counters["rss_before"] = Bytes(static_cast<double>(before.residentBytes));
        state.counters["rss_after"] = Bytes(static_cast<double>(after.residentBytes));
        state.counters["rss_peak"] = Bytes(static_cast<double>(peak));
        state.counters["rss_B_per_run"] =
            static_cast<double>(after.residentBytes - before.residentBytes) / n;
        state.counters["heap_B_per_run"] =
            static_cast<double>(after.heapBytes - before.heapBytes) / n;
        state.counters["fds_before"] = before.descriptors;
        state.counters["fds_after"] = after.descriptors;
        state.counters["threads_before"] = before.threads;
        state.counters["threads_after"] = after.threads;
        const bool back =
            after.descriptors == before.descriptors && after.threads == before.threads;
        state.SetLabel(back ? "descriptors and threads back" : "DESCRIPTORS OR THREADS LEFT");
    }
}
