// An embedded HTTP server (libmicrohttpd underneath) with the limits a page for one user
// needs: requests are handed to a handler one at a time on the server's own thread, which
// waits in poll between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

struct HttpRequest {
    std::string method;                                        // "GET", "POST", ...
    std::string path;                                          // percent-decoded, without the query
    std::vector<std::pair<std::string, std::string>> query;    // decoded arguments
    std::vector<std::pair<std::string, std::string>> headers;  // as sent
    std::string body;                                          // at most the body limit
    std::string clientAddress;                                 // numeric
    bool tls = false;

    // The first header of that name (compared without regard to case); empty when absent.
    std::string Header(std::string_view name) const;
    std::string Query(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

struct HttpServerOptions {
    std::string address;  // numeric IPv4 or IPv6
    std::uint16_t port = 0;
    // Both set: HTTPS with this certificate (chain) and key, PEM files.
    std::string certFile;
    std::string keyFile;
    // What one request may take: its body, its header lines, the seconds a connection may
    // stay silent, the memory of its head, and how many connections at once (per client).
    std::size_t maxBody = 64 * 1024;
    unsigned maxHeaders = 50;
    unsigned timeoutSeconds = 15;
    std::size_t maxHeadBytes = 32 * 1024;
    unsigned maxConnections = 32;
    unsigned maxConnectionsPerClient = 8;
};

class HttpServer {
  public:
    HttpServer();
    ~HttpServer();  // stops it
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens and serves on a thread of its own; false with the reason (in English, for
    // the log) when it cannot.
    bool Start(const HttpServerOptions& options, HttpHandler handler, std::string& reason);
    // Waits for the request being handled, closes every connection and the listener.
    void Stop();
    bool IsRunning() const;
    // The port listened on (the one chosen by the system when 0 was asked for).
    std::uint16_t Port() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
