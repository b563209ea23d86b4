// The page's sessions: a random name in an HttpOnly cookie, and a second random token that
// every form which changes something carries, so a request made from another site (which
// has neither) changes nothing. Sessions end when idle too long, or after a working day at
// most; there are never more than a few.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace web {

using Clock = std::chrono::steady_clock;

struct Session {
    std::string id;     // the cookie's value
    std::string token;  // the forms' token
    bool loggedIn = false;
    Clock::time_point created;
    Clock::time_point lastUsed;
};

class SessionStore {
  public:
    static constexpr std::chrono::minutes kIdle{30};
    static constexpr std::chrono::hours kLongest{12};
    static constexpr std::size_t kMost = 32;

    // A fresh session; the least recently used one goes when there are too many (one that
    // is not logged in first). Empty id when no random bytes could be had.
    Session Create(bool loggedIn, Clock::time_point now);
    // The live session of that id, its use recorded; none when unknown or expired (an
    // expired one is forgotten).
    std::optional<Session> Find(const std::string& id, Clock::time_point now);
    // Logging in gives a new id (and token), so a name known before the login is worth
    // nothing after it.
    std::optional<Session> LogIn(const std::string& id, Clock::time_point now);
    void End(const std::string& id);
    void EndAll();
    std::size_t Count() const;

  private:
    void Evict();
    mutable std::mutex mutex_;
    std::map<std::string, Session> sessions_;
};

// The same text, compared in a time that does not depend on where they differ.
bool SameSecret(const std::string& a, const std::string& b);

// Hex text of n random bytes; empty when the system gives none.
std::string RandomHex(std::size_t n);

}  // namespace web
