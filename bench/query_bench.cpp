// Whole IP queries as a check runs them: the worker thread, the HTTP exchange with a
// server on loopback, decoding, extraction, the log lines and the result delivered to a
// window; and beside them a bare socket round trip to the same server, the floor that a
// query's own cost is measured against.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <vector>

#include "desk.h"
#include "iplookup/http_client.h"
#include "loopback_server.h"
#include "pages.h"
#include "platform/socket.h"
#include "soak.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of the whole process, every thread, in microseconds: unlike the wall time it
// does not count the waits for a core on a busy machine.
double ProcessCpuMicros() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& tv) {
        return static_cast<double>(tv.tv_sec) * 1e6 + static_cast<double>(tv.tv_usec);
    };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

// What a small IP source sends: the address in one short line.
std::string SmallResponse() {
    const std::string body = "<html><body><p>您的IP地址是：[203.0.113.7]</p></body></html>\n";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

enum class Page { Small, ContentLength, Chunked };

std::string Response(Page page) {
    switch (page) {
        case Page::Small:
            return SmallResponse();
        case Page::ContentLength:
            return ContentLengthResponse();
        case Page::Chunked:
            return ChunkedResponse();
    }
    return {};
}

bool QueryFinds(const std::u16string& url) {
    const QueryOutcome outcome = Desk::Get().Query(url, kFormat);
    return outcome.success && outcome.address == kAddress;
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

// A query and a bare round trip to the same server in turn, so both meet the same load;
// the counters are the median wall time of each and their ratio, the figure the goals
// speak of, and the mean CPU time of each (all threads of the process).
void BM_QueryOverRoundTrip(benchmark::State& state, Page page) {
    const std::string response = Response(page);
    PageServer server(response);
    if (server.port() == 0) {
        state.SkipWithError("no loopback port");
        return;
    }
    const std::u16string url = LoopbackUrl(server.port(), u"/ip");
    RoundTrip roundTrip(server.port(), response.size());
    std::vector<double> queries;
    std::vector<double> trips;
    double queryCpu = 0;
    double tripCpu = 0;
    const auto micros = [](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count();
    };
    for (auto _ : state) {
        const double c0 = ProcessCpuMicros();
        const auto t0 = Clock::now();
        const bool found = QueryFinds(url);
        const auto t1 = Clock::now();
        const double c1 = ProcessCpuMicros();
        const bool whole = roundTrip();
        const auto t2 = Clock::now();
        const double c2 = ProcessCpuMicros();
        queryCpu += c1 - c0;
        tripCpu += c2 - c1;
        if (!found || !whole) {
            state.SkipWithError("a query or a round trip failed");
            break;
        }
        queries.push_back(micros(t1 - t0));
        trips.push_back(micros(t2 - t1));
    }
    if (queries.empty()) {
        return;
    }
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double query = median(queries);
    const double trip = median(trips);
    state.counters["query_us"] = query;
    state.counters["round_trip_us"] = trip;
    state.counters["ratio"] = query / trip;
    const auto runs = static_cast<double>(queries.size());
    state.counters["query_cpu_us"] = queryCpu / runs;
    state.counters["round_trip_cpu_us"] = tripCpu / runs;
    state.counters["cpu_ratio"] = queryCpu / tripCpu;
}
BENCHMARK_CAPTURE(BM_QueryOverRoundTrip, small, Page::Small)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_QueryOverRoundTrip, content_length, Page::ContentLength)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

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
