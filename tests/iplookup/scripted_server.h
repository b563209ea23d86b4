// A one-connection HTTP server of the tests' own, on a free loopback port, that records
// the request bytes and answers with exactly the bytes of its script: segments sent
// apart, then a close or a stall. It stops by itself within its time limit.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/free_port.h"

struct Segment {
    std::string bytes;
    int pauseMs = 0;  // before this segment, so it leaves in a TCP segment of its own
};

struct Script {
    std::vector<Segment> segments;
    // false: close after the last segment. true: keep the connection open until the
    // client closes it (or the time limit passes).
    bool stall = false;
};

// A script of one segment that is closed after it.
Script Reply(std::string bytes);
// A script whose segments are the pieces, sent pauseMs apart.
Script Split(const std::vector<std::string>& pieces, int pauseMs = 30);

class ScriptedServer {
  public:
    explicit ScriptedServer(Script script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t port() const { return port_; }
    // Waits until the connection is over; then the request as received (up to its empty
    // line), and whether the client closed before the server ended the connection.
    std::string request();
    bool clientClosedFirst();

  private:
    void serve();
    void join();

    Script script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string request_;
    bool clientClosedFirst_ = false;
};
