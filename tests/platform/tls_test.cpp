/*
 * Runs the client side of TLS over real loopback connections, against a scripted peer, an nginx
 * and a bare TCP listener. A test dials a TCP socket through the fixture, hands it to TlsConnect,
 * exchanges bytes and ends the session with TlsClose. The session does not take over the socket,
 * so the test closes that itself afterwards, also when the handshake failed. What the other side
 * saw is asked from the peer at the end. The fixture holds one socket at a time, so a test that
 * dials in a loop closes and resets it on each round.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "platform/socket.h"
#include "platform/tls.h"
#include "support/nginx_server.h"
#include "support/pki_suite.h"
#include "support/tls_peer.h"

namespace {

using namespace plat;

// Looks for the text anywhere in a line of the process's memory map, so "libssl.so" also matches a
// path with a version number behind it. If the map cannot be opened, the loop does not run and the
// answer is false.
bool Mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(library) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Taken before main, when every library the program links is already mapped.
const bool gSslAtStart = Mapped("libssl.so");

class Tls : public PkiSuite {
  protected:
    // A socket connected to the loopback port, closed by the test's end.
    SOCKET Dial(std::uint16_t port) {
        // Overwrites sock_ without closing what it held: close the old socket before dialling
        // again. The checks here are EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        sock_ = CreateTcpSocket();
        EXPECT_NE(sock_, kInvalidSocket);
        // The address is passed in network byte order, the port in host order.
        EXPECT_EQ(Connect(sock_, htonl(INADDR_LOOPBACK), port), 0);
        // Ten seconds bound a receive without a deadline, so a peer that hangs fails the test
        // instead of blocking it.
        EXPECT_EQ(SetRecvTimeout(sock_, 10000), 0);
        return sock_;
    }
    // Runs after a failed ASSERT too, which leaves the test before its own CloseSocket. A test
    // that has closed the socket sets sock_ back to kInvalidSocket, or the descriptor would be
    // closed a second time.
    void TearDown() override {
        if (sock_ != kInvalidSocket) {
            CloseSocket(sock_);
        }
    }

    SOCKET sock_ = kInvalidSocket;
};

// Reads until TlsRecv gives 0 or less and stores that last result in last, which must not be null:
// 0 for an orderly end, kSocketError for a broken one.
std::string RecvAll(TLS tls, int* last) {
    std::string got;
    char buffer[256];
    int n;
    while ((n = TlsRecv(tls, buffer, sizeof buffer)) > 0) {
        got.append(buffer, static_cast<std::size_t>(n));
    }
    *last = n;
    return got;
}

TEST_F(Tls, TheLibraryIsLoadedOnlyForTheFirstSession) {
    // The flag was taken before main, so it does not matter whether another test has loaded the
    // library since.
    EXPECT_FALSE(gSslAtStart) << "a program that speaks plain TCP must not load libssl";
    TlsPeer peer;
    ASSERT_TRUE(
        peer.Start(pki->loopback.certFile, pki->loopback.keyFile, "", TlsPeer::End::kNotify))
        << peer.Error();
    // Starts as a failure, so that kNone below shows that a successful connect writes the result.
    TlsError error = TlsError::kUnavailable;
    TLS tls = TlsConnect(Dial(peer.port()), "localhost", &error);
    ASSERT_NE(tls, nullptr) << TlsErrorText(error);
    EXPECT_EQ(error, TlsError::kNone);
    EXPECT_TRUE(Mapped("libssl.so"));
    TlsClose(tls);
}

// Both the name and the address of the loopback are verified; the session carries bytes
// both ways and ends with our close_notify.
TEST_F(Tls, CarriesBytesAndEndsWithCloseNotify) {
    for (const char* host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        TlsPeer peer;
        ASSERT_TRUE(peer.Start(pki->loopback.certFile, pki->loopback.keyFile, "hello",
                               TlsPeer::End::kStall))
            << peer.Error();
        TlsError error = TlsError::kUnavailable;
        TLS tls = TlsConnect(Dial(peer.port()), host, &error);
        ASSERT_NE(tls, nullptr) << TlsErrorText(error);
        char buffer[16] = {};
        ASSERT_EQ(TlsPeek(tls, buffer, sizeof buffer, DeadlineIn(10000)), 5);
        EXPECT_EQ(std::string(buffer, 5), "hello");
        // Cleared so that the comparison after TlsRecv cannot pass on bytes left by the peek.
        std::fill(std::begin(buffer), std::end(buffer), '\0');
        ASSERT_EQ(TlsRecv(tls, buffer, sizeof buffer, DeadlineIn(10000)), 5) << "peeked, not taken";
        EXPECT_EQ(std::string(buffer, 5), "hello");
        EXPECT_EQ(TlsSend(tls, "ping\r\n", 6), 6);
        TlsClose(tls);
        // Our TCP socket is still open here, so the peer reports the TLS ending and not a closed
        // connection.
        EXPECT_EQ(peer.ClientEnd(), "close_notify");
        EXPECT_EQ(peer.Received(), "ping\r\n");
        CloseSocket(sock_);
        sock_ = kInvalidSocket;
    }
}

TEST_F(Tls, ThePeersCloseNotifyEndsTheStreamAndACutIsAnError) {
    struct Case {
        TlsPeer::End end;
        int last;
    } cases[] = {{TlsPeer::End::kNotify, 0}, {TlsPeer::End::kCut, kSocketError}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        TlsPeer peer;
        ASSERT_TRUE(peer.Start(pki->loopback.certFile, pki->loopback.keyFile, "the page", c.end))
            << peer.Error();
        TLS tls = TlsConnect(Dial(peer.port()), "localhost", nullptr);
        ASSERT_NE(tls, nullptr);
        // Neither case expects 1, so RecvAll must have stored its result.
        int last = 1;
        EXPECT_EQ(RecvAll(tls, &last), "the page");
        EXPECT_EQ(last, c.last);
        char byte;
        EXPECT_EQ(TlsRecv(tls, &byte, 1), c.last) << "the end stays the end";
        TlsClose(tls);
        if (c.end == TlsPeer::End::kNotify) {
            EXPECT_EQ(peer.ClientEnd(), "close_notify") << "ours answers theirs";
        }
        CloseSocket(sock_);
        sock_ = kInvalidSocket;
    }
}

// Our close_notify waits a moment for the peer's, so the connection ends cleanly instead
// of in a reset: a peer that answers a little later still finds us there.
TEST_F(Tls, CloseWaitsForThePeersCloseNotify) {
    TlsPeer peer;
    ASSERT_TRUE(peer.Start(pki->loopback.certFile, pki->loopback.keyFile, "221 Bye\r\n",
                           TlsPeer::End::kAnswer))
        << peer.Error();
    TLS tls = TlsConnect(Dial(peer.port()), "localhost", nullptr);
    ASSERT_NE(tls, nullptr);
    char buffer[16];
    // "221 Bye\r\n" is nine bytes. Nothing is left unread when the close begins.
    ASSERT_EQ(TlsRecv(tls, buffer, sizeof buffer, DeadlineIn(10000)), 9);
    TlsClose(tls);
    CloseSocket(sock_);
    sock_ = kInvalidSocket;
    EXPECT_EQ(peer.ClientEnd(), "close_notify");
}

// A peer that never sends: without a deadline the socket's receive time-out ends the
// wait, with one the deadline does (the time-out is then not looked at).
TEST_F(Tls, ATlsReceiveWaitsNoLongerThanAPlainOne) {
    for (const bool withDeadline : {false, true}) {
        SCOPED_TRACE(withDeadline);
        TlsPeer peer;
        ASSERT_TRUE(
            peer.Start(pki->loopback.certFile, pki->loopback.keyFile, "", TlsPeer::End::kStall))
            << peer.Error();
        // The handshake has its own ten seconds. The short limit is set only afterwards, so it can
        // end the receive but not the handshake.
        TLS tls = TlsConnect(Dial(peer.port()), "localhost", nullptr, DeadlineIn(10000));
        ASSERT_NE(tls, nullptr);
        ASSERT_EQ(SetRecvTimeout(sock_, withDeadline ? 0 : 200), 0);
        char buffer[16];
        EXPECT_EQ(withDeadline ? TlsRecv(tls, buffer, sizeof buffer, DeadlineIn(200))
                               : TlsRecv(tls, buffer, sizeof buffer),
                  kSocketError);
        // Once a receive has run out of time the session cannot be used again, not even for
        // sending.
        EXPECT_EQ(TlsSend(tls, "x", 1), kSocketError) << "a failed session stays failed";
        TlsClose(tls);
        CloseSocket(sock_);
        sock_ = kInvalidSocket;
    }
}

TEST_F(Tls, EachFailedVerificationSaysWhy) {
    struct Case {
        const char* what;
        const ServerCertificate* cert;
        const char* host;
        TlsError error;
    } cases[] = {
        {"signed by an authority nobody trusts", &pki->untrusted, "localhost",
         TlsError::kUntrusted},
        {"for another name", &pki->otherName, "localhost", TlsError::kNameMismatch},
        {"for another name, reached by address", &pki->otherName, "127.0.0.1",
         TlsError::kNameMismatch},
        {"for the name but not the address", &pki->nameOnly, "127.0.0.1", TlsError::kNameMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TlsPeer peer;
        ASSERT_TRUE(peer.Start(c.cert->certFile, c.cert->keyFile, "secret", TlsPeer::End::kStall))
            << peer.Error();
        // Starts as kNone, so the reason must come from the refused connect.
        TlsError error = TlsError::kNone;
        EXPECT_EQ(TlsConnect(Dial(peer.port()), c.host, &error), nullptr);
        EXPECT_EQ(error, c.error) << TlsErrorText(error);
        CloseSocket(sock_);
        sock_ = kInvalidSocket;
        EXPECT_EQ(peer.ClientEnd(), "handshake-failed");
    }
}

// nginx offers its sessions for resumption, and says in the page whether it resumed one.
// A later connection to it by the same name resumes; by another name it makes a whole
// handshake, verified against that name.
TEST_F(Tls, ALaterSessionResumesWithTheSameNameAndIsVerifiedByAnother) {
    NginxServer nginx;
    nginx.UseTls(pki->loopback.certFile, pki->loopback.keyFile);
    // nginx puts "r" in this variable for a resumed session and "." for a new one.
    nginx.AddServerConfig("        location = /reused { return 200 \"$ssl_session_reused\"; }\n");
    ASSERT_TRUE(nginx.Start({})) << nginx.Error();
    // The body of the page, or the reason of a failed handshake.
    const auto reused = [&](const char* host) {
        TlsError error = TlsError::kNone;
        TLS tls = TlsConnect(Dial(nginx.port()), host, &error, DeadlineIn(10000));
        std::string answer = TlsErrorText(error);
        if (tls != nullptr) {
            // With HTTP/1.0 and no keep-alive the server closes after the page, which is what ends
            // RecvAll.
            const std::string request = "GET /reused HTTP/1.0\r\nHost: localhost\r\n\r\n";
            EXPECT_EQ(TlsSend(tls, request.data(), static_cast<int>(request.size())),
                      static_cast<int>(request.size()));
            int last = 1;
            answer = RecvAll(tls, &last);
            // Keeps what follows the blank line, a single "r" or ".". Without a blank line npos +
            // 4 wraps round to 3, and the min keeps substr within a shorter or empty answer.
            answer = answer.substr(std::min(answer.size(), answer.find("\r\n\r\n") + 4));
            TlsClose(tls);
        }
        CloseSocket(sock_);
        sock_ = kInvalidSocket;
        return answer;
    };
    // The order of these calls matters: each result depends on the sessions the earlier calls left
    // behind.
    EXPECT_EQ(reused("localhost"), ".") << "the first session is a whole handshake";
    EXPECT_EQ(reused("localhost"), "r");
    EXPECT_EQ(reused("localhost"), "r");
    EXPECT_EQ(reused("127.0.0.1"), ".") << "another name is another server";
    EXPECT_EQ(reused("127.0.0.1"), "r");
    // Dial still goes to the loopback; the name serves only for the verification and the choice of
    // a session.
    EXPECT_EQ(reused("other.example"), TlsErrorText(TlsError::kNameMismatch));
    EXPECT_EQ(reused("localhost"), "r") << "the failure pushed out nothing";
}

// Not TLS at the other end: a plain HTTP server's answer, a silent server.
TEST_F(Tls, APeerThatSpeaksNoTlsFailsTheHandshake) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one, which getsockname reads back below.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    const std::uint16_t port = ntohs(a.sin_port);

    // Serves exactly one connection: it waits for the first bytes of the handshake and answers
    // them in plain text, without the string's closing zero.
    std::thread plainHttp([listener] {
        const int client = ::accept(listener, nullptr, nullptr);
        char request[512];
        ::recv(client, request, sizeof request, 0);
        const char reply[] = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n";
        ::send(client, reply, sizeof reply - 1, MSG_NOSIGNAL);
        ::close(client);
    });
    TlsError error = TlsError::kNone;
    EXPECT_EQ(TlsConnect(Dial(port), "localhost", &error), nullptr);
    EXPECT_EQ(error, TlsError::kHandshake);
    // After this no thread accepts on the listener, which the silent rounds below rely on.
    plainHttp.join();
    CloseSocket(sock_);

    // Nobody accepts: the connection stands in the backlog and no byte ever comes; the
    // time-out or the deadline ends the handshake.
    for (const bool withDeadline : {false, true}) {
        SCOPED_TRACE(withDeadline);
        Dial(port);
        ASSERT_EQ(SetRecvTimeout(sock_, withDeadline ? 0 : 200), 0);
        // The round before left kHandshake here, which would hide a connect that sets nothing.
        error = TlsError::kNone;
        EXPECT_EQ(TlsConnect(sock_, "localhost", &error,
                             withDeadline ? DeadlineIn(200) : Deadline::max()),
                  nullptr);
        EXPECT_EQ(error, TlsError::kHandshake);
        CloseSocket(sock_);
        sock_ = kInvalidSocket;
    }
    ::close(listener);
}

}  // namespace
