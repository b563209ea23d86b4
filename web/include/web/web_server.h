// The page as the headless program runs it: the settings of section WEB checked (no page
// on a non-loopback address without a password), the server started, and why not logged.
// The watch goes on either way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/http_server.h"
#include "web/log_ring.h"
#include "web/site.h"
#include "web/web_program.h"

namespace web {

struct WebOptions {
    std::string listen;        // "[ADDRESS:]PORT"
    std::string passwordHash;  // WEB/strPassword; empty: none
    std::string certFile;      // both set: HTTPS
    std::string keyFile;
    std::string names;  // further names of the machine the Host field may give
};

class WebServer {
  public:
    WebServer() = default;
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Logs the address it serves, or why it does not.
    bool Start(const WebOptions& options, WebProgram& program, const LogRing& log);
    void Stop();
    std::uint16_t Port() const { return server_.Port(); }

  private:
    std::unique_ptr<Site> site_;
    plat::HttpServer server_;
};

}  // namespace web
