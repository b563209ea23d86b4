// Whole IP queries as a check runs them: the worker thread, the HTTP exchange with a
// server on loopback, decoding, extraction, the log lines and the result delivered to a
// window; and beside them a bare socket round trip to the same server, the floor that a
// query's own cost is measured against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "desk.h"
#include "iplookup/http_client.h"
#include "loopback_server.h"
#include "pages.h"
#include "platform/socket.h"
#include "soak.h"

namespace {

using Clock = std::chrono::steady_clock;

// What a small IP source sends: the address in one short line.
std::string SmallResponse() {
    const std::string body = "<html><body><p>您的IP地址是：[203.0.113.7]</p></body></html>\n";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// ContentLength is the page in UTF-8; Utf16 and Gbk carry the same text in the other two
// encodings a page is read in.
enum class Page { Small, ContentLength, Chunked, Utf16, Gbk };

std::string Response(Page page) {
    switch (page) {
        case Page::Small:
            return SmallResponse();
        case Page::ContentLength:
            return ContentLengthResponse();
        case Page::Chunked:
            return ChunkedResponse();
        case Page::Utf16:
            return ContentLengthResponse(Utf16Page());
        case Page::Gbk:
            return ContentLengthResponse(AnsiPage());
    }
    return {};
}

// The query's CPU time in microseconds, or a negative value when it did not deliver the
// address.
double TimedQuery(const std::u16string& url) {
    const QueryOutcome outcome = Desk::Get().Query(url, kFormat);
    return outcome.success && outcome.address == kAddress ? outcome.cpuMicros : -1;
}

bool QueryFinds(const std::u16string& url) {
    return TimedQuery(url) >= 0;
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The same request as a query's, sent over a fresh socket, and every byte of the
// response read in large blocks up to the server's close: nothing decoded, logged or
// delivered.
class RoundTrip {
  public:
    RoundTrip(std::uint16_t port, std::size_t responseSize)
        : port_(port), expected_(responseSize), buffer_(64 * 1024) {
        plat::ResolveIPv4("127.0.0.1", &address_);
        HttpClient client;
        client.port = port;
        std::int32_t size = 0;
        const char* bytes = client.buildRequest("/ip", "127.0.0.1", &size);
        request_.assign(bytes, static_cast<std::size_t>(size));
    }

    bool operator()() {
        const plat::SOCKET s = plat::CreateTcpSocket();
        bool ok = s != plat::kInvalidSocket && plat::Connect(s, address_, port_) == 0 &&
                  plat::Send(s, request_.data(), static_cast<int>(request_.size())) ==
                      static_cast<int>(request_.size());
        std::size_t total = 0;
        for (int n;
             ok && (n = plat::Recv(s, buffer_.data(), static_cast<int>(buffer_.size()))) != 0;) {
            ok = n > 0;
            total += ok ? static_cast<std::size_t>(n) : 0;
        }
        plat::CloseSocket(s);
        return ok && total == expected_;
    }

  private:
    std::uint16_t port_;
    std::uint32_t address_ = 0;
    std::size_t expected_;
    std::string request_;
    std::vector<char> buffer_;
};

void BM_IpQuery(benchmark::State& state, Page page) {
    PageServer server(Response(page));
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
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(page == Page::Small ? 0 : kPageSize));
}
BENCHMARK_CAPTURE(BM_IpQuery, small, Page::Small)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_IpQuery, content_length, Page::ContentLength)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_IpQuery, chunked, Page::Chunked)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareRoundTrip(benchmark::State& state, Page page) {
    const std::string response = Response(page);
    PageServer server(response);
    if (server.port() == 0) {
        state.SkipWithError("no loopback port");
        return;
    }
    RoundTrip roundTrip(server.port(), response.size());
    for (auto _ : state) {
        if (!roundTrip()) {
            state.SkipWithError("the round trip did not bring the whole response");
            break;
        }
    }
}
BENCHMARK_CAPTURE(BM_BareRoundTrip, small, Page::Small)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BareRoundTrip, content_length, Page::ContentLength)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A query and a bare round trip to the same server in turn, so both meet the same load.
// The counters are the median wall and CPU time of each (the threads that did the work,
// not the server's) and the median of the runs' ratios, the figures the goals speak of.
void BM_QueryOverRoundTrip(benchmark::State& state, Page page) {
    const std::string response = Response(page);
    PageServer server(response);
    if (server.port() == 0) {
        state.SkipWithError("no loopback port");
        return;
    }
    const std::u16string url = LoopbackUrl(server.port(), u"/ip");
    RoundTrip roundTrip(server.port(), response.size());
    std::vector<double> queries, trips, queryCpus, tripCpus, ratios, cpuRatios;
    const auto micros = [](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count();
    };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const double queryCpu = TimedQuery(url);
        const auto t1 = Clock::now();
        const double c1 = ThreadCpuMicros();
        const bool whole = roundTrip();
        const double tripCpu = ThreadCpuMicros() - c1;
        const auto t2 = Clock::now();
        if (queryCpu < 0 || !whole) {
            state.SkipWithError("a query or a round trip failed");
            break;
        }
        queries.push_back(micros(t1 - t0));
        trips.push_back(micros(t2 - t1));
        queryCpus.push_back(queryCpu);
        tripCpus.push_back(tripCpu);
        ratios.push_back(queries.back() / trips.back());
        cpuRatios.push_back(queryCpu / std::max(tripCpu, 1.0));
    }
    if (queries.empty()) {
        return;
    }
    state.counters["query_us"] = Median(queries);
    state.counters["round_trip_us"] = Median(trips);
    state.counters["ratio"] = Median(ratios);
    state.counters["query_cpu_us"] = Median(queryCpus);
    state.counters["round_trip_cpu_us"] = Median(tripCpus);
    state.counters["cpu_ratio"] = Median(cpuRatios);
}
BENCHMARK_CAPTURE(BM_QueryOverRoundTrip, small, Page::Small)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_QueryOverRoundTrip, content_length, Page::ContentLength)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_QueryOverRoundTrip, utf16, Page::Utf16)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_QueryOverRoundTrip, gbk, Page::Gbk)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Queries of an HTTPS page in one process, the first beside the ones after it: what a
// running program pays for its first check and for every later one. The page is the one
// named by ZEMBRA_BENCH_HTTPS_URL (compare.sh serves it from nginx and names its
// certificate in SSL_CERT_FILE); without it the benchmark is skipped. It runs once, as
// only the first query of the process is the first.
void BM_HttpsQueryAfterFirst(benchmark::State& state) {
    const char* source = std::getenv("ZEMBRA_BENCH_HTTPS_URL");
    if (source == nullptr || *source == '\0') {
        state.SkipWithError("ZEMBRA_BENCH_HTTPS_URL names no page");
        return;
    }
    const std::string narrow = source;
    const std::u16string url(narrow.begin(), narrow.end());
    static double first = -1;
    std::vector<double> later;
    for (auto _ : state) {
        const double cpu = TimedQuery(url);
        if (cpu < 0) {
            state.SkipWithError("the HTTPS query did not deliver the address");
            return;
        }
        if (first < 0) {
            first = cpu;
        } else {
            later.push_back(cpu);
        }
    }
    if (later.empty()) {
        return;
    }
    state.counters["first_cpu_us"] = first;
    state.counters["later_cpu_us"] = Median(later);
    state.counters["cpu_ratio"] = Median(later) / first;
}
BENCHMARK(BM_HttpsQueryAfterFirst)->Iterations(41)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Content-Length and chunked pages in turn.
void BM_IpQuerySoak(benchmark::State& state) {
    PageServer plain(Response(Page::ContentLength));
    PageServer chunked(Response(Page::Chunked));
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
