// At most five failed logins a minute from one client address: the sixth within the
// minute is refused without looking at the password.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace web {

class LoginLimit {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFailures = 5;
    static constexpr std::chrono::seconds kWindow{60};
    // Addresses remembered at once; beyond it the oldest record goes.
    static constexpr std::size_t kClients = 1024;

    // Whether a login from this address may be tried now.
    bool Allowed(const std::string& client, Clock::time_point now);
    // Records a failure; true when it was the one that reached the limit.
    bool Failed(const std::string& client, Clock::time_point now);
    void Succeeded(const std::string& client);

  private:
    void Prune(Clock::time_point now);
    std::mutex mutex_;
    std::map<std::string, std::deque<Clock::time_point>> failures_;
};

}  // namespace web
