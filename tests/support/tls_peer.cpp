/*
 * Runs a Python TLS server as a child process for one connection and reports how the client ended
 * it. Start reads the port from the child's output and keeps the pipe open, because the report on
 * the client comes later as a second line. ClientEnd reads that line, and Received waits for it
 * before reading the recorded bytes.
 */
#include "support/tls_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// One line of the child's output, waiting at most timeoutMs for each byte.
std::string ReadLine(int fd, int timeoutMs) {
    // Reads byte by byte so that nothing behind the newline is lost to the next call. A time-out
    // or end of file returns what has come so far.
    std::string line;
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, timeoutMs) == 1 && read(fd, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

}  // namespace

TlsPeer::~TlsPeer() {
    support::StopChild(pid_);
    if (out_ >= 0) {
        close(out_);
    }
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

bool TlsPeer::Start(const std::string& certFile, const std::string& keyFile,
                    const std::string& reply, End end) {
    std::string pattern = (fs::temp_directory_path() / "zembra-tls-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "no temporary folder";
        return false;
    }
    dir_ = pattern;
    // Indexed by the value of End, so the order must match the enumerators: kStall is 2 and gives
    // "stall".
    constexpr const char* kEndNames[] = {"notify", "cut", "stall", "answer"};
    const char* endName = kEndNames[static_cast<int>(end)];
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        return false;
    }
    support::ChildSpec spec;
    spec.argv = {
        "/usr/bin/python3", TLS_PEER_SCRIPT, "--cert", certFile, "--key", keyFile, "--dir", dir_,
        "--reply",          reply,           "--end",  endName};
    spec.outFd = out[1];
    pid_ = support::StartChild(spec);
    close(out[1]);
    // Stored before the checks, so the destructor closes it after a failed start too.
    out_ = out[0];
    const std::string line = ReadLine(out_, 20000);
    if (pid_ < 0 || line.rfind("PORT ", 0) != 0 || std::atoi(line.c_str() + 5) <= 0) {
        error_ = "the TLS peer did not start: " + line;
        return false;
    }
    port_ = static_cast<std::uint16_t>(std::atoi(line.c_str() + 5));
    return true;
}

std::string TlsPeer::ClientEnd() {
    if (!ended_) {
        const std::string line = ReadLine(out_, 30000);
        // "CLIENT cut" gives "cut"; after a time-out with no output the result is "no report: ".
        clientEnd_ = line.rfind("CLIENT ", 0) == 0 ? line.substr(7) : "no report: " + line;
        // Set even without a report, so a second call returns the stored text instead of waiting
        // again.
        ended_ = true;
    }
    return clientEnd_;
}

std::string TlsPeer::Received() {
    ClientEnd();
    return ReadBytes(dir_ + "/received");
}
