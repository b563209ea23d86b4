// Whole IP queries as a check runs them: the worker thread, the HTTP exchange with a
// server on loopback that serves a page of the largest accepted size, decoding,
// extraction, the log lines and the result delivered to a window.
#include <benchmark/benchmark.h>

#include "desk.h"
#include "loopback_server.h"
#include "pages.h"
#include "soak.h"

namespace {

std::string Response(bool chunked) {
    return chunked ? ChunkedResponse() : ContentLengthResponse();
}

bool QueryFinds(const std::u16string& url) {
    const QueryOutcome outcome = Desk::Get().Query(url, kFormat);
    return outcome.success && outcome.address == kAddress;
}

void BM_IpQuery(benchmark::State& state, bool chunked) {
    PageServer server(Response(chunked));
    if (server.port() == 0) {
        state.SkipWithError("no loopback port");
        return;
    }
    const std::u16string url = LoopbackUrl(server.port(), u"/ip");
    for (auto _ : state) {
        if (!QueryFinds(url)) {
            state.SkipWithError("the query did not deliver the address");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPageSize));
}
BENCHMARK_CAPTURE(BM_IpQuery, content_length, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_IpQuery, chunked, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// Content-Length and chunked pages in turn.
void BM_IpQuerySoak(benchmark::State& state) {
    PageServer plain(Response(false));
    PageServer chunked(Response(true));
    if (plain.port() == 0 || chunked.port() == 0) {
        state.SkipWithError("no loopback port");
        return;
    }
    const std::u16string urls[] = {LoopbackUrl(plain.port(), u"/ip"),
                                   LoopbackUrl(chunked.port(), u"/ip")};
    const long long linesBefore = Desk::Get().logLines();
    int turn = 0;
    const SoakPlan plan{200, static_cast<int>(state.range(0)), std::chrono::seconds(240)};
    Soak(state, plan, [&] { return QueryFinds(urls[turn++ % 2]); });
    state.counters["log_lines"] = static_cast<double>(Desk::Get().logLines() - linesBefore);
}
BENCHMARK(BM_IpQuerySoak)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
