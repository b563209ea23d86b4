// A real HTTP server for the tests: Debian's nginx, started as a child process on a free
// loopback port (127.0.0.1 and ::1 alike) with its own configuration, prefix, logs and pid file in
// a temporary folder, and stopped by its pid.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

class NginxServer {
  public:
    NginxServer() = default;
    // Stops nginx and removes its folder.
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Before Start: serve over TLS with this certificate and key (PEM files) instead of
    // plain HTTP.
    void UseTls(const std::string& certFile, const std::string& keyFile);
    // Before Start: more directives for the server block (a location, a return, ...).
    void AddServerConfig(const std::string& directives);
    // Serves files (name -> bytes) from its document root. False, with the reason in
    // Error(), when nginx is missing or does not come up.
    bool Start(const std::map<std::string, std::string>& files);
    // Puts a file into the document root, or replaces it whole: nginx never sees half of it.
    bool SetFile(const std::string& name, const std::string& bytes);
    // Ends the nginx process by its pid.
    void Stop();

    std::uint16_t port() const { return port_; }
    // One line per request: request line | Host | User-Agent | Accept | Connection.
    std::string AccessLog() const;
    const std::string& Error() const { return error_; }

  private:
    bool Launch();
    std::string ReadFile(const std::string& name) const;

    std::string dir_;
    std::string certFile_;
    std::string keyFile_;
    std::string serverConfig_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
    std::string error_;
};
