/*
 * Creates, finds and ends the browser sessions, each known by a random id and holding a separate
 * token for its forms. The map is shared under mutex_, and callers receive copies. Expired
 * sessions are removed when they are looked up, or pushed out by Evict.
 */
#include "web/sessions.h"

#include <cstdint>
#include <vector>

#include "platform/slow_hash.h"

namespace web {

// Gives two digits per byte, so 32 bytes become 64 characters and 0xa7 becomes "a7". The result is
// empty if the system gives no random bytes.
std::string RandomHex(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    if (!plat::RandomBytes(bytes)) {
        return {};
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

// Collects the differences of all bytes without stopping early, so the time taken does not show
// where two values part. Empty values never match, so a missing token fails.
bool SameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) {
        return false;
    }
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        diff = static_cast<unsigned char>(diff | (a[i] ^ b[i]));
    }
    return diff == 0;
}

Session SessionStore::Create(bool loggedIn, Clock::time_point now) {
    Session session;
    session.id = RandomHex(32);
    session.token = RandomHex(32);
    if (session.id.empty() || session.token.empty()) {
        return Session{};
    }
    session.loggedIn = loggedIn;
    session.created = now;
    session.lastUsed = now;
    std::lock_guard lock(mutex_);
    sessions_[session.id] = session;
    Evict();
    return session;
}

// The caller holds mutex_. Sessions not logged in go first, and among equals the one unused for
// longest.
void SessionStore::Evict() {
    while (sessions_.size() > kMost) {
        auto victim = sessions_.end();
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
            if (victim == sessions_.end() || (victim->second.loggedIn && !it->second.loggedIn) ||
                (victim->second.loggedIn == it->second.loggedIn &&
                 it->second.lastUsed < victim->second.lastUsed)) {
                victim = it;
            }
        }
        sessions_.erase(victim);
    }
}

std::optional<Session> SessionStore::Find(const std::string& id, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) {
        return std::nullopt;
    }
    Session& session = it->second;
    // Use renews the idle limit but not created, so even a busy session ends after kLongest.
    if (now - session.lastUsed > kIdle || now - session.created > kLongest) {
        sessions_.erase(it);
        return std::nullopt;
    }
    session.lastUsed = now;
    return session;
}

// Login gives a new id and token and drops the old session, so an id known before login never
// becomes a logged-in one.
std::optional<Session> SessionStore::LogIn(const std::string& id, Clock::time_point now) {
    {
        // The block releases the lock before Create, which takes it itself.
        std::lock_guard lock(mutex_);
        sessions_.erase(id);
    }
    Session session = Create(true, now);
    if (session.id.empty()) {
        return std::nullopt;
    }
    return session;
}

void SessionStore::End(const std::string& id) {
    std::lock_guard lock(mutex_);
    sessions_.erase(id);
}

void SessionStore::EndAll() {
    std::lock_guard lock(mutex_);
    sessions_.clear();
}

std::size_t SessionStore::Count() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

}  // namespace web
