// Mail sessions through the library's C interface, as the mail job makes them, against
// a server on loopback that accepts every step.
#include <benchmark/benchmark.h>
#include <smtp.h>

#include "loopback_server.h"
#include "soak.h"

namespace {

// Create, Connect, Login, SendTextMail, Destroy; true when every step succeeded.
bool MailSession(int port) {
    SMTP_HANDLE session = SMTP_Create();
    if (session == nullptr) {
        return false;
    }
    const bool sent =
        SMTP_Connect(session, u"127.0.0.1", port) == 1 &&
        SMTP_Login(session, u"watcher@example.com", u"bench-password") == 1 &&
        SMTP_SendTextMail(session, u"IP地址变更: 203.0.113.7",
                          u"主机 bench 的IP地址已由 198.51.100.1 变为 203.0.113.7。\r\n",
                          u"watcher@example.com", u"owner@example.com;backup@example.com") == 1;
    return SMTP_Destroy(session) == 1 && sent;
}

void BM_SmtpSession(benchmark::State& state) {
    MailServer server;
    if (server.port() == 0) {
        state.SkipWithError("no loopback port");
        return;
    }
    for (auto _ : state) {
        if (!MailSession(server.port())) {
            state.SkipWithError("a session failed");
            break;
        }
    }
}
BENCHMARK(BM_SmtpSession)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SmtpSoak(benchmark::State& state) {
    MailServer server;
    if (server.port() == 0) {
        state.SkipWithError("no loopback port");
        return;
    }
    const SoakPlan plan{200, static_cast<int>(state.range(0)), std::chrono::seconds(120)};
    Soak(state, plan, [&] { return MailSession(server.port()); });
}
BENCHMARK(BM_SmtpSoak)->Arg(4000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
