/*
 * Counts failed logins per client within a sliding window, all under one mutex. Allowed is asked
 * before a password is checked, then Failed or Succeeded records the outcome.
 */
#include "web/login_limit.h"

namespace web {

// The caller must hold mutex_. Clients without recent failures are erased, so the remaining lists
// are never empty and Failed may call back() on them.
void LoginLimit::Prune(Clock::time_point now) {
    for (auto it = failures_.begin(); it != failures_.end();) {
        auto& times = it->second;
        while (!times.empty() && now - times.front() >= kWindow) {
            times.pop_front();
        }
        it = times.empty() ? failures_.erase(it) : std::next(it);
    }
}

bool LoginLimit::Allowed(const std::string& client, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Prune(now);
    auto it = failures_.find(client);
    return it == failures_.end() || it->second.size() < static_cast<std::size_t>(kFailures);
}

bool LoginLimit::Failed(const std::string& client, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Prune(now);
    // When the table is full, a new client replaces the one whose latest failure is oldest.
    if (failures_.size() >= kClients && failures_.find(client) == failures_.end()) {
        auto oldest = failures_.begin();
        for (auto it = failures_.begin(); it != failures_.end(); ++it) {
            if (it->second.back() < oldest->second.back()) {
                oldest = it;
            }
        }
        failures_.erase(oldest);
    }
    auto& times = failures_[client];
    times.push_back(now);
    // Equality, not "at least", makes this true only for the failure that reaches the limit.
    return times.size() == static_cast<std::size_t>(kFailures);
}

void LoginLimit::Succeeded(const std::string& client) {
    std::lock_guard lock(mutex_);
    failures_.erase(client);
}

}  // namespace web
