/*
 * Keeps TLS sessions in one process-wide list, so a later connection to the same host and port can
 * resume. A key built from the connected socket serves both to store a session and to find it
 * again. One mutex guards the list, which holds one session per key and owns a reference to each.
 */
#include "tls_session_cache.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

namespace plat::openssl {

namespace {

// A program reaches its IP source and its mail server; room for a few more.
constexpr std::size_t kMaxSessions = 16;

struct Cache {
    std::mutex mutex;
    std::deque<std::pair<std::string, SSL_SESSION*>> sessions;  // the oldest first
};

Cache& TheCache() {
    static Cache* const cache = new Cache;  // kept for the life of the process
    return *cache;
}

}  // namespace

// The socket must already be connected, since the port comes from its peer: host mail on port 993
// gives mail:993. Empty when the peer's port cannot be told.
std::string SessionKey(SOCKET s, const char* host) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (getpeername(static_cast<int>(s), reinterpret_cast<sockaddr*>(&peer), &size) != 0) {
        return {};
    }
    unsigned port = 0;
    if (peer.ss_family == AF_INET) {
        port = ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
    } else if (peer.ss_family == AF_INET6) {
        port = ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
    } else {
        return {};
    }
    return std::string(host) + ':' + std::to_string(port);
}

void KeepSession(const Api& api, const std::string& key, SSL_SESSION* session) {
    SSL_SESSION* dropped = nullptr;
    SSL_SESSION* replaced = nullptr;
    {
        Cache& cache = TheCache();
        std::lock_guard lock(cache.mutex);
        auto& sessions = cache.sessions;
        const auto same = std::find_if(sessions.begin(), sessions.end(),
                                       [&key](const auto& kept) { return kept.first == key; });
        // A renewed key moves to the back as the newest, so a full list of 16 stays at 16 without
        // dropping another key.
        if (same != sessions.end()) {
            replaced = same->second;
            sessions.erase(same);
        } else if (sessions.size() >= kMaxSessions) {
            dropped = sessions.front().second;
            sessions.pop_front();
        }
        sessions.emplace_back(key, session);
    }
    for (SSL_SESSION* old : {replaced, dropped}) {
        if (old != nullptr) {
            api.SSL_SESSION_free(old);
        }
    }
}

void OfferSession(const Api& api, const std::string& key, SSL* ssl) {
    Cache& cache = TheCache();
    // Held until SSL_set_session returns, or KeepSession could free the session before the
    // handshake has its reference.
    std::lock_guard lock(cache.mutex);
    for (const auto& [name, session] : cache.sessions) {
        if (name == key) {
            // The handshake takes a reference of its own, so the session may be pushed
            // out meanwhile.
            api.SSL_set_session(ssl, session);
            return;
        }
    }
}

}  // namespace plat::openssl
