// Loopback ports for the tests' own servers.
#pragma once

#include <cstdint>

// A loopback port that nobody listens on, so a connection to it is refused.
std::uint16_t RefusingPort();

// A loopback port whose accept queue is full, so the kernel drops every further
// connection attempt unanswered: a connect to it waits like one to a host that is down.
class UnansweredPort {
  public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;
    std::uint16_t port() const { return port_; }

  private:
    int listener_ = -1;
    int queued_[2] = {-1, -1};
    std::uint16_t port_ = 0;
};
