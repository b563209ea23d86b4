/*
 * Runs a Python SMTP server as a child process and reads back the mails it stores. Start makes a
 * temporary folder, turns the settings made beforehand into command-line arguments and waits for
 * the child to print its port on a pipe. The mail accessors read files from that folder and do not
 * talk to the child, so they work after Stop, until the destructor removes the folder.
 */
#include "support/smtp_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

SmtpServer::~SmtpServer() {
    // The child goes first, so that it does not write into the folder while it is being removed.
    // The error_code keeps a failed removal from throwing out of the destructor.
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
    // mkdtemp writes the real name over the X characters in pattern. dir_ is set only after it
    // succeeds, so the destructor has nothing to remove otherwise.
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "no temporary folder";
        return false;
    }
    dir_ = pattern;
    support::ChildSpec spec;
    spec.argv = {"/usr/bin/python3", SMTP_SERVER_SCRIPT, "--dir",  dir_, "--user", user,
                 "--password",       password,           "--host", host_};
    if (refuseEhlo_) {
        spec.argv.push_back("--refuse-ehlo");
    }
    if (auth_ == Auth::kNone) {
        spec.argv.push_back("--no-auth");
    } else if (auth_ == Auth::kPlainOnly) {
        spec.argv.push_back("--plain-only");
    }
    if (tls_ != Tls::kNone) {
        spec.argv.insert(spec.argv.end(),
                         {"--tls", tls_ == Tls::kStartTls ? "starttls" : "implicit", "--cert",
                          certFile_, "--key", keyFile_});
    }
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        return false;
    }
    spec.outFd = out[1];
    pid_ = support::StartChild(spec);
    // With this copy of the write end still open, a child that dies early would not give end of
    // file.
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        error_ = "fork failed";
        return false;
    }
    // The first line names the port; a server that does not start within the wait fails
    // the test instead of hanging it.
    const std::string line = support::ReadFirstLine(out[0], std::chrono::seconds(20));
    close(out[0]);
    // "PORT 2525" passes: the prefix is at position 0 and the number starts at index 5. atoi gives
    // 0 for text that is no number, so "PORT x" is refused.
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
    // Counts up to the first missing number: with 1.envelope and 2.envelope there, 3 is not found
    // and the result is 2.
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
    return ReadBytes(dir_ + "/" + name);
}
