#include "support/smtp_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

SmtpServer::~SmtpServer() {
    Stop();
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

void SmtpServer::UseTls(Tls mode, const std::string& certFile, const std::string& keyFile) {
    tls_ = mode;
    certFile_ = certFile;
    keyFile_ = keyFile;
}

bool SmtpServer::Start(const std::string& user, const std::string& password) {
    std::string pattern = (fs::temp_directory_path() / "zembra-smtp-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "no temporary folder";
        return false;
    }
    dir_ = pattern;
    std::vector<std::string> args = {"python3", SMTP_SERVER_SCRIPT, "--dir", dir_, "--user",
                                     user,      "--password",       password};
    if (refuseEhlo_) {
        args.push_back("--refuse-ehlo");
    }
    if (tls_ != Tls::kNone) {
        args.insert(args.end(), {"--tls", tls_ == Tls::kStartTls ? "starttls" : "implicit",
                                 "--cert", certFile_, "--key", keyFile_});
    }
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) {
        error_ = "no pipe";
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        error_ = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The server goes when the tests go.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(127);
        }
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv("/usr/bin/python3", argv.data());
        _exit(127);
    }
    pid_ = pid;
    close(out[1]);
    // The first line names the port; a server that does not start within the wait fails
    // the test instead of hanging it.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    char c = 0;
    while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) == 1 &&
           read(out[0], &c, 1) == 1) {
        line += c;
    }
    close(out[0]);
    if (line.rfind("PORT ", 0) != 0 || std::atoi(line.c_str() + 5) <= 0) {
        error_ = "the SMTP server did not start (python3-aiosmtpd missing?): " + line;
        Stop();
        return false;
    }
    port_ = std::atoi(line.c_str() + 5);
    return true;
}

void SmtpServer::Stop() {
    support::StopChild(pid_);
}

int SmtpServer::MailCount() const {
    // The envelope is the last file written for a mail, before the server says 250.
    int n = 0;
    while (fs::exists(dir_ + "/" + std::to_string(n + 1) + ".envelope")) {
        ++n;
    }
    return n;
}

std::string SmtpServer::Envelope(int n) const {
    return ReadFile(std::to_string(n) + ".envelope");
}

std::string SmtpServer::Body(int n) const {
    return ReadFile(std::to_string(n) + ".body");
}

std::string SmtpServer::Raw(int n) const {
    return ReadFile(std::to_string(n) + ".eml");
}

std::string SmtpServer::ReadFile(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
