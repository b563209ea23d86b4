// A peer of the tests' own on 127.0.0.1, for exact-byte and fault tests of both protocols:
// it plays a fixed script to each connection it takes and records every byte the client
// sends. After the script it reads on until the client closes (or a bounded wait ends),
// unless the script hung up. No wait is unbounded, so a broken client cannot hang a test.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/free_port.h"

struct Step {
    enum class Kind { Say, Hear, Pause, Hangup };
    Kind kind;
    std::string text;  // Say: the bytes; Hear: what ends what is awaited
    int milliseconds = 0;
};
using Script = std::vector<Step>;

// Sends the bytes as one write, in a TCP segment of their own.
Step Say(std::string bytes);
// Waits until the client has sent the terminator (one command line by default).
Step Hear(std::string terminator = "\r\n");
// Waits for a whole mail message, up to its "\r\n.\r\n".
Step HearMessage();
// Waits, taking what the client sends meanwhile; a client that closes the connection
// before the time is up ends the script there (see ClosedDuringPause).
Step Pause(int milliseconds);
// Closes the connection at once, whatever the client still sends.
Step Hangup();

// HTTP: the request up to its empty line, then the reply...
// ...as one segment, then a close;
Script Reply(std::string bytes);
// ...as the pieces, each its own segment, pauseMs apart, then a close.
Script Split(const std::vector<std::string>& pieces, int pauseMs = 30);
// The script without its closing hang-up: the connection is held open until the client
// closes it.
Script Held(Script script);

class ScriptedServer {
  public:
    explicit ScriptedServer(Script script, int connections = 1);
    // One script for each connection, in the order they come.
    explicit ScriptedServer(std::vector<Script> scripts);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t port() const { return port_; }

    // Each waits until every connection ended: what the client sent, connections in
    // order; how many connections were taken; whether the client closed a connection
    // before the server did; whether it did so during a pause.
    std::string Received();
    int Accepted();
    bool ClientClosedFirst();
    bool ClosedDuringPause();

  private:
    void Run();
    void Start();
    void Play(int client, const Script& script);
    void Join();
    // The field once every connection has ended.
    template <typename T>
    T WhenDone(const T& field);

    std::vector<Script> scripts_;
    int connections_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string received_;
    int accepted_ = 0;
    bool clientClosedFirst_ = false;
    bool closedDuringPause_ = false;
};
