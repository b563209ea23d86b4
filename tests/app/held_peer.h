// A loopback peer whose answers wait until the test lets them go: a query or a mail that
// takes as long as the test needs. Each connection is served on a thread of its own, so
// a held one does not keep the others waiting. Every wait is bounded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class HeldPeer {
  public:
    enum class Protocol {
        Http,  // each request is answered with a page once released
        Smtp,  // a whole session; the answer to the message waits on the held connections
    };

    // page: the body an HTTP answer carries. held: the connections (from 1) whose answer
    // waits; for HTTP every connection waits.
    HeldPeer(Protocol protocol, std::string page, std::set<int> held = {});
    // Releases everything, closes every connection and joins its threads.
    ~HeldPeer();
    HeldPeer(const HeldPeer&) = delete;
    HeldPeer& operator=(const HeldPeer&) = delete;

    bool ok() const { return listener_ >= 0; }
    std::uint16_t port() const { return port_; }
    // Connections taken so far, and how many of them are waiting for the release.
    int Accepted() const { return accepted_; }
    int Waiting() const { return waiting_; }
    void Release();

  private:
    void Listen();
    void Serve(int client, int number);
    void Hold();
    void ServeHttp(int client);
    void ServeSmtp(int client, bool held);

    Protocol protocol_;
    std::string page_;
    std::set<int> held_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> waiting_{0};
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::thread listenThread_;
    std::vector<std::thread> served_;
    std::vector<int> clients_;
};
