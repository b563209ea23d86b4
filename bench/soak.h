// A soak: one job run thousands of times in this process, with what the process holds
// compared before and after. A program that runs for months in the tray must come back
// to the same memory, descriptors and threads after every check.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

struct SoakPlan {
    int warmUp;  // runs before the first sample: caches, arenas and thread stacks fill up
    int runs;    // the environment variable ZEMBRA_SOAK_RUNS may set another count
    std::chrono::seconds limit;  // the runs stop early when this has passed
};

// Runs job as planned inside the state's one iteration and reports the figures as
// counters. A job that returns false ends the soak with an error.
void Soak(benchmark::State& state, const SoakPlan& plan, const std::function<bool()>& job);
