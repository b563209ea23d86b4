// The HTTP server wrapper against raw sockets: what a request hands the handler, and the
// limits it keeps (head, header lines, body, a silent client, a busy port).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "platform/http_server.h"

namespace {

// Sends bytes on a fresh connection and gives everything answered until the server closes
// it or waitMs pass without a byte.
std::string Exchange(std::uint16_t port, const std::string& bytes, int waitMs = 5000) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return "(refused)";
    }
    if (!bytes.empty()) {
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    std::string answer;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, waitMs) > 0) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            answer += "(closed)";
            break;
        }
        answer.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return answer;
}

class HttpServerTest : public ::testing::Test {
  protected:
    void Start(plat::HttpServerOptions options = {}) {
        options.address = "127.0.0.1";
        options.port = 0;
        std::string reason;
        ASSERT_TRUE(server.Start(
            options,
            [this](const plat::HttpRequest& request) {
                std::lock_guard lock(mutex);
                seen = request;
                ++calls;
                plat::HttpResponse response;
                response.contentType = "text/plain";
                response.headers.emplace_back("X-Test", "yes");
                response.body = "body:" + request.body;
                return response;
            },
            reason))
            << reason;
        ASSERT_NE(server.Port(), 0);
    }

    plat::HttpServer server;
    std::mutex mutex;
    plat::HttpRequest seen;
    int calls = 0;
};

TEST_F(HttpServerTest, HandsTheRequestOver) {
    Start();
    std::string answer = Exchange(server.Port(),
                                  "POST /a%20b?x=1&y=%C3%A4 HTTP/1.1\r\nHost: h:1\r\n"
                                  "Content-Type: application/x-www-form-urlencoded\r\n"
                                  "Content-Length: 7\r\nConnection: close\r\n\r\nk=v&w=z");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("X-Test: yes"), std::string::npos);
    EXPECT_NE(answer.find("body:k=v&w=z"), std::string::npos);
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/a b");
    EXPECT_EQ(seen.Query("x"), "1");
    EXPECT_EQ(seen.Query("y"), "\xC3\xA4");
    EXPECT_EQ(seen.Header("host"), "h:1");
    EXPECT_EQ(seen.Header("CONTENT-LENGTH"), "7");
    EXPECT_EQ(seen.clientAddress, "127.0.0.1");
    EXPECT_FALSE(seen.tls);
}

TEST_F(HttpServerTest, KeepsItsLimits) {
    plat::HttpServerOptions options;
    options.maxBody = 100;
    options.maxHeaders = 5;
    options.timeoutSeconds = 1;
    Start(options);
    std::string head = "GET / HTTP/1.1\r\nHost: h\r\n";
    struct Case {
        std::string request;
        const char* status;
    } cases[] = {
        {head + "A: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n\r\n", "HTTP/1.1 200"},
        {head + "A: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\nE: 5\r\n\r\n", "HTTP/1.1 431"},
        {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 101\r\n\r\n" + std::string(101, 'x'),
         "HTTP/1.1 413"},
        {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n80\r\n" +
             std::string(128, 'x') + "\r\n0\r\n\r\n",
         "HTTP/1.1 413"},
        {head + "X: " + std::string(64 * 1024, 'a') + "\r\n\r\n", "HTTP/1.1 4"},
    };
    for (const Case& c : cases) {
        std::string answer = Exchange(server.Port(), c.request);
        EXPECT_EQ(answer.rfind(c.status, 0), 0u)
            << c.request.substr(0, 80) << " -> " << answer.substr(0, 80);
    }
    // A client that says nothing is let go.
    EXPECT_EQ(Exchange(server.Port(), "", 5000), "(closed)");
    EXPECT_EQ(Exchange(server.Port(), "GET / HTTP/1.1\r\n", 5000), "(closed)");
}

TEST(HttpServerIpv6, ListensOnTheIpv6Loopback) {
    plat::HttpServer server;
    plat::HttpServerOptions options;
    options.address = "::1";
    std::string reason;
    std::string client;
    ASSERT_TRUE(server.Start(
        options,
        [&](const plat::HttpRequest& request) {
            client = request.clientAddress;
            return plat::HttpResponse{};
        },
        reason))
        << reason;
    int fd = socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    a.sin6_port = htons(server.Port());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    std::string request = "GET / HTTP/1.1\r\nHost: [::1]\r\nConnection: close\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[64] = {};
    ASSERT_GT(recv(fd, buffer, sizeof buffer - 1, MSG_WAITALL), 12);
    close(fd);
    EXPECT_EQ(std::string(buffer).rfind("HTTP/1.1 200", 0), 0u) << buffer;
    server.Stop();
    EXPECT_EQ(client, "::1");
}

TEST_F(HttpServerTest, ReportsWhyItCannotStart) {
    Start();
    std::uint16_t port = server.Port();
    plat::HttpServer second;
    plat::HttpServerOptions options;
    options.address = "127.0.0.1";
    options.port = server.Port();
    std::string reason;
    EXPECT_FALSE(second.Start(options, {}, reason));
    EXPECT_NE(reason.find("cannot listen"), std::string::npos);
    options.address = "localhost";
    EXPECT_FALSE(second.Start(options, {}, reason));
    EXPECT_EQ(reason, "not a numeric address");
    options.address = "127.0.0.1";
    options.port = 0;
    options.certFile = "/nonexistent/cert.pem";
    options.keyFile = "/nonexistent/key.pem";
    EXPECT_FALSE(second.Start(options, {}, reason));
    EXPECT_NE(reason.find("/nonexistent/cert.pem"), std::string::npos) << reason;
    // Stopped, it no longer listens.
    server.Stop();
    EXPECT_EQ(Exchange(port, "GET / HTTP/1.1\r\n\r\n", 100), "(refused)");
}

}  // namespace
