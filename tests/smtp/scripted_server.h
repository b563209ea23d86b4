// A peer on 127.0.0.1 that plays a fixed script of replies to each connection it takes
// and records every byte the client sends, for exact-byte and fault tests.
#pragma once

#include <string>
#include <thread>
#include <vector>

struct Step {
    enum class Kind { Say, Hear, HearMessage, Pause, Hangup };
    Kind kind;
    std::string text;
    int milliseconds = 0;
};

// Sends bytes as one write.
Step Say(std::string text);
// Waits for one command line (up to its CR LF).
Step Hear();
// Waits for a whole message, up to its "\r\n.\r\n".
Step HearMessage();
// Waits; a client that closes the connection meanwhile adds kClosedEarly to what it sent.
Step Pause(int milliseconds);
inline constexpr const char* kClosedEarly = "(closed during a pause)";
// Closes the connection at once, whatever the client still sends.
Step Hangup();

class ScriptedServer {
  public:
    explicit ScriptedServer(std::vector<Step> script, int connections = 1);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int Port() const { return port_; }

    // Waits until every connection ended (the client closed it, the script hung up or
    // a bounded wait ran out) and returns what the client sent, connections in order.
    std::string Received();
    // How many connections were taken.
    int Accepted();

  private:
    void Run();
    void Play(int client);

    std::vector<Step> script_;
    int connections_;
    int listener_ = -1;
    int port_ = 0;
    int accepted_ = 0;
    std::string received_;
    std::thread thread_;
};

// The replies of a server that accepts every step of one whole session, the mail
// included, for recipients RCPT TO lines.
std::vector<Step> AcceptingSession(int recipients);

// A port on 127.0.0.1 on which nothing listens.
int ClosedPort();

// The local host name as the client puts it into HELO.
std::string LocalHostName();
