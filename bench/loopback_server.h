// The servers of the benchmarks: each listens on a free 127.0.0.1 port, takes one
// connection after another on its own thread and plays a fixed part. Every wait is
// bounded, and the destructor stops the thread, so a broken client cannot hang a run.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class LoopbackServer {
  public:
    LoopbackServer();
    virtual ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // 0 when no port could be bound.
    std::uint16_t port() const { return port_; }
    // Connections whose part was played to the end.
    long long served() const { return served_.load(); }

  protected:
    // Starts the thread; called by the constructor of the concrete server.
    void start();
    // Stops the thread; called by the destructor of the concrete server, before its
    // members go.
    void stop();
    // Plays the part on one connection; true when it went to the end.
    virtual bool serve(int client) = 0;

    // Appends what arrives to received until terminator appears after consumed, and
    // moves consumed past it; false on close, error, time-out or stop.
    bool readUntil(int fd, std::string& received, std::size_t& consumed, const char* terminator);
    bool sendAll(int fd, const std::string& bytes);

  private:
    void run();

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<long long> served_{0};
    std::thread thread_;
};

// Answers every request with the same response bytes, then closes.
class PageServer : public LoopbackServer {
  public:
    explicit PageServer(std::string response);
    ~PageServer() override;

  private:
    bool serve(int client) override;
    std::string response_;
};

// Accepts whole mail sessions: greeting, HELO, AUTH LOGIN, MAIL FROM, RCPT TO, DATA and
// the message, QUIT.
class MailServer : public LoopbackServer {
  public:
    MailServer();
    ~MailServer() override;

  private:
    bool serve(int client) override;
};
