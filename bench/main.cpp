// The benchmarks of the program and its mail library; see README.md.
#include <benchmark/benchmark.h>

#include "desk.h"

int main(int argc, char** argv) {
    Desk desk;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
