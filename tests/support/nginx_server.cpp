/*
 * Runs a real nginx on loopback for a test, with its configuration, logs and web root in one
 * temporary folder. UseTls and AddServerConfig only store settings, so they must come before
 * Start, which makes the folder, writes the files and tries Launch up to three times. Launch
 * writes the configuration, starts the child and polls until it answers or ends. SetFile can
 * replace content while the server runs, and the destructor stops the process and deletes the
 * folder.
 */
#include "nginx_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"
#include "support/free_port.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* NginxBinary() {
    for (const char* path : {"/usr/sbin/nginx", "/usr/bin/nginx"}) {
        if (access(path, X_OK) == 0) {
            return path;
        }
    }
    return nullptr;
}

// A completed TCP connection is enough; no request is sent, so this works alike for plain and TLS
// ports.
bool Accepts(std::uint16_t port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    const bool ok = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (s >= 0) {
        close(s);
    }
    return ok;
}

// One process (no master, no workers), in the foreground, as the user running the
// tests, so neither the "user" directive nor a daemon is involved; every path that
// nginx would otherwise take from its build lies in the prefix.
std::string Config(const std::string& dir, std::uint16_t port, const std::string& certFile,
                   const std::string& keyFile, const std::string& serverConfig) {
    std::ostringstream c;
    c << "daemon off;\n"
         "master_process off;\n"
         "error_log "
      << dir << "/error.log info;\n"
      << "pid " << dir << "/nginx.pid;\n"
      << "events { worker_connections 64; }\n"
         "http {\n"
         "    types { text/html html; text/plain txt; }\n"
         "    default_type application/octet-stream;\n"
         "    client_body_temp_path "
      << dir << "/body;\n"
      << "    proxy_temp_path " << dir << "/proxy;\n"
      << "    fastcgi_temp_path " << dir << "/fastcgi;\n"
      << "    uwsgi_temp_path " << dir << "/uwsgi;\n"
      << "    scgi_temp_path " << dir << "/scgi;\n"
      << "    log_format probe '$request|$http_host|$http_user_agent|$http_accept|"
         "$http_connection';\n"
      << "    access_log " << dir << "/access.log probe;\n"
      << "    server {\n"
         "        listen 127.0.0.1:"
      << port << (certFile.empty() ? "" : " ssl") << ";\n"
      << "        listen [::1]:" << port << (certFile.empty() ? "" : " ssl") << ";\n";
    if (!certFile.empty()) {
        c << "        ssl_certificate " << certFile << ";\n"
          << "        ssl_certificate_key " << keyFile << ";\n";
    }
    // The added directives land inside the server block as they are, so each must bring its own
    // semicolon or braces.
    c << "        root " << dir << "/www;\n"
      << serverConfig
      << "    }\n"
         "}\n";
    return c.str();
}

}  // namespace

NginxServer::~NginxServer() {
    // The process ends first, so that it no longer writes into the folder being removed.
    Stop();
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

void NginxServer::UseTls(const std::string& certFile, const std::string& keyFile) {
    certFile_ = certFile;
    keyFile_ = keyFile;
}

void NginxServer::AddServerConfig(const std::string& directives) {
    serverConfig_ += directives;
}

bool NginxServer::Start(const std::map<std::string, std::string>& files) {
    if (NginxBinary() == nullptr) {
        error_ = "nginx is not installed (scripts/setup installs nginx-light)";
        return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, hence the writable
    // string.
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zembra-nginx-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "no temporary folder";
        return false;
    }
    // Set only once the folder exists; the destructor takes an empty dir_ to mean there is nothing
    // to delete.
    dir_ = pattern;
    fs::create_directories(dir_ + "/www");
    for (const auto& [name, bytes] : files) {
        SetFile(name, bytes);
    }
    // A port found free can be taken before nginx binds it; then try another.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (Launch()) {
            return true;
        }
    }
    return false;
}

bool NginxServer::Launch() {
    // Each attempt takes a new port, so the configuration is written anew as well.
    port_ = RefusingPort();
    const std::string conf = dir_ + "/nginx.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // nginx reads it.
    std::ofstream(conf) << Config(dir_, port_, certFile_, keyFile_, serverConfig_);
    support::ChildSpec spec;
    // The -e option names the log for messages that come before the configuration's own error_log
    // is in force.
    spec.argv = {NginxBinary(), "-p", dir_ + "/", "-c", conf, "-e", dir_ + "/error.log"};
    spec.outFile = spec.errFile = dir_ + "/stderr.log";
    pid_ = support::StartChild(spec);
    if (pid_ < 0) {
        error_ = "fork failed";
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // waitpid has already reaped the child, so Stop must not signal this number, which the
            // system may give to another process.
            pid_ = -1;
            error_ = "nginx ended at start: " + ReadFile("stderr.log") + ReadFile("error.log");
            return false;
        }
        // Another process may have taken the port first, and then it is that one that
        // answers; nginx writes its pid file only once it holds its listening socket.
        if (ReadFile("nginx.pid") == std::to_string(pid_) + "\n" && Accepts(port_)) {
            // With daemon and master process off, nginx keeps the pid StartChild returned, so a
            // pid file left by an earlier attempt doesn't match.
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    error_ = "nginx did not answer on its port: " + ReadFile("error.log");
    Stop();
    return false;
}

bool NginxServer::SetFile(const std::string& name, const std::string& bytes) {
    // The bytes go to a ".new" file that is renamed over the old one, so a request finds either
    // the old content or the whole new one. The inner block closes the stream before the rename.
    const std::string path = dir_ + "/www/" + name;
    {
        std::ofstream out(path + ".new", std::ios::binary);
        out << bytes;
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code ec;
    fs::rename(path + ".new", path, ec);
    return !ec;
}

void NginxServer::Stop() {
    // Does nothing once pid_ is -1, so the destructor may call it after an earlier Stop.
    support::StopChild(pid_);
}

// A file that doesn't exist yet reads as empty, which lets Launch poll for the pid file without a
// separate check.
std::string NginxServer::ReadFile(const std::string& name) const {
    return ReadBytes(dir_ + "/" + name);
}

// One line per request in the "probe" format, with "-" for a header that was not sent: "GET /
// HTTP/1.1|localhost|-|-|close".
std::string NginxServer::AccessLog() const {
    return ReadFile("access.log");
}
