#include "platform/single_instance.h"

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "platform/thread.h"
#include "show_exchange.h"

namespace plat {

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShowAnswer[] = "shown\n";
// The configuration command has the holder read its settings anew.
constexpr char kReloadRequest[] = "reload\n";
constexpr char kReloadAnswer[] = "reloaded\n";
constexpr char kNotDoneAnswer[] = "failed\n";
// A peer that says nothing must not hold up the next start for longer than this.
constexpr int kPeerWaitMs = 2000;
// How long a later start waits for the answer once it has asked.
constexpr int kAnswerWaitMs = 3000;
// How long a later start waits for the holder to listen: it listens once its window exists,
// which a slow start takes a while to make, and while a silent peer holds the channel
// (kPeerWaitMs) the next start must not be turned away.
constexpr int kWaitToListenMs = 5000;
constexpr int kRetryMs = 100;

struct Listener {
    exchange::Listening* listening;
    std::function<void()> onShow;
    std::function<bool()> onReload;
};

void Answer(void* param) {
    std::unique_ptr<Listener> listener(static_cast<Listener*>(param));
    exchange::Handle peer = 0;
    while (exchange::AcceptPeer(*listener->listening, &peer)) {
        const std::string request = exchange::ReadSome(peer, kPeerWaitMs);
        const char* answer = nullptr;
        if (request == kShowRequest && listener->onShow) {
            listener->onShow();
            answer = kShowAnswer;
        } else if (request == kReloadRequest && listener->onReload) {
            answer = listener->onReload() ? kReloadAnswer : kNotDoneAnswer;
        }
        // The peer's close is awaited (a short while only, as it may never come), so the
        // answer is not dropped before it was read.
        if (answer && exchange::SendAll(peer, answer, kPeerWaitMs)) {
            exchange::ReadSome(peer, kPeerWaitMs);
        }
        exchange::EndPeer(*listener->listening, peer);
    }
}

// The holder's end, waited for while it is not listening yet or busy.
bool OpenToHolder(const std::string& address, exchange::Handle* peer) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitToListenMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        bool tryAgain = false;
        if (exchange::TryOpen(address, left > 0 ? static_cast<int>(left) : 0, peer, &tryAgain)) {
            return true;
        }
        if (!tryAgain || std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
    }
}

}  // namespace

bool SingleInstance::Listen(std::function<void()> onShow, std::function<bool()> onReload) {
    if (address_.empty() || (!onShow && !onReload)) {
        return false;
    }
    exchange::Listening* listening = exchange::StartListening(address_);
    if (listening == nullptr) {
        return false;
    }
    auto listener =
        std::make_unique<Listener>(Listener{listening, std::move(onShow), std::move(onReload)});
    if (!BeginThread(Answer, listener.get())) {
        // Ends the listening end: a peer it never accepted is the sign.
        exchange::StopListening(listening);
        return false;
    }
    listener.release();  // the thread frees it
    return true;
}

bool SingleInstance::AskToShow() {
    return Ask(kShowRequest, kShowAnswer);
}

bool SingleInstance::AskToReload() {
    return Ask(kReloadRequest, kReloadAnswer);
}

bool SingleInstance::Ask(const char* request, const char* answer) {
    exchange::Handle peer = 0;
    if (address_.empty() || !OpenToHolder(address_, &peer)) {
        return false;
    }
    const bool done = exchange::TrustHolder(peer) &&
                      exchange::SendAll(peer, request, kAnswerWaitMs) &&
                      exchange::ReadSome(peer, kAnswerWaitMs) == answer;
    exchange::ClosePeer(peer);
    return done;
}

}  // namespace plat
