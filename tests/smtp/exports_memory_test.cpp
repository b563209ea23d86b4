// The exports when memory runs out: a failed allocation inside the library never reaches
// the C caller as an exception; the export fails and the handle stays usable.
#include <gtest/gtest.h>

#include <smtp.h>

#include <cstdlib>
#include <new>
#include <string>

#include "support/smtp_script.h"

// The replaced allocation functions below pair malloc with free; an optimiser that sees a
// new expression meet free through them warns of a mismatch that is none.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Allocations this thread may still make before every further one fails; -1: no limit.
// Per thread, so the scripted server's own thread is never starved.
thread_local int t_allocationsLeft = -1;
thread_local int t_allocations = 0;  // made by this thread so far

void* Allocate(std::size_t size) {
    ++t_allocations;
    if (t_allocationsLeft == 0) {
        throw std::bad_alloc();
    }
    if (t_allocationsLeft > 0) {
        --t_allocationsLeft;
    }
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

// Lets the next n allocations of this thread succeed and fails all later ones.
void FailAfter(int n) {
    t_allocationsLeft = n;
}
void NoLimit() {
    t_allocationsLeft = -1;
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Every export once, with the allocations of this thread limited to budget (-1: none).
struct Results {
    SMTP_HANDLE handle;
    int connected, loggedIn, sent, disconnected, destroyed;
};
Results RunEveryExport(int budget, int port) {
    const std::u16string server = u"127.0.0.1";  // too long to be kept without an allocation
    const std::u16string text(100, u'x');
    FailAfter(budget);
    Results r{};
    r.handle = SMTP_Create();
    r.connected = SMTP_Connect(r.handle, server.c_str(), port);
    r.loggedIn = SMTP_Login(r.handle, text.c_str(), text.c_str());
    r.sent = SMTP_SendTextMail(r.handle, text.c_str(), text.c_str(), text.c_str(), text.c_str());
    r.disconnected = SMTP_Disconnect(r.handle);
    SMTP_Debug();
    r.destroyed = SMTP_Destroy(r.handle);
    NoLimit();
    return r;
}

// Memory running out at each allocation the exports make, in turn.
TEST(ExportsOutOfMemory, EveryAllocationMayFail) {
    const int closed = RefusingPort();
    const int before = t_allocations;
    RunEveryExport(-1, closed);
    const int needed = t_allocations - before;
    ASSERT_GT(needed, 5);
    for (int budget = 0; budget <= needed; ++budget) {
        const Results r = RunEveryExport(budget, closed);
        SCOPED_TRACE(budget);
        // Nothing can succeed against a closed port or without a connection.
        EXPECT_EQ(r.connected, 0);
        EXPECT_EQ(r.loggedIn, 0);
        EXPECT_EQ(r.sent, 0);
        EXPECT_EQ(r.disconnected, r.handle != nullptr ? 1 : 0);
        EXPECT_EQ(r.destroyed, r.handle != nullptr ? 1 : 0);
    }
}

// A connected session whose mail could not even be composed goes on as before.
TEST(ExportsOutOfMemory, ConnectedSessionSurvivesAFailedSend) {
    ScriptedServer server(AcceptingSession(1));
    SMTP_HANDLE handle = SMTP_Create();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(SMTP_Connect(handle, u"127.0.0.1", server.port()), 1);
    ASSERT_EQ(SMTP_Login(handle, u"user", u"secret"), 1);
    const std::u16string subject(100, u's');
    FailAfter(0);
    const int failed =
        SMTP_SendTextMail(handle, subject.c_str(), u"body", u"ip@example.cn", u"a@example.cn");
    NoLimit();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(
        SMTP_SendTextMail(handle, subject.c_str(), u"body", u"ip@example.cn", u"a@example.cn"), 1);
    EXPECT_EQ(SMTP_Destroy(handle), 1);
    EXPECT_NE(server.Received().find("\r\nQUIT\r\n"), std::string::npos);
}

}  // namespace
