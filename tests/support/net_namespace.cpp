/*
 * Forks a child that moves into user, network and mount namespaces of its own, prepares them and
 * runs the given piece there. The parent writes nothing into the system's files: the child binds
 * files from a scratch folder over them, visible in its mount namespace only. The parent waits,
 * removes the folder and translates the wait status into the result.
 */
#include "support/net_namespace.h"

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// Exit status kept for a failed setup, so a piece must not return 99 itself: it would be reported
// as -1.
constexpr int kNoNamespace = 99;

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

bool LoopbackUp() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The present flags are read first, so that setting IFF_UP keeps the others.
    const bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    ((request.ifr_flags |= IFF_UP), ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    if (fd >= 0) {
        close(fd);
    }
    return up;
}

// Takes the questions on 127.0.0.1:53 and leaves them unanswered; open for the child's life.
bool SilentNameServer() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
}

bool BindOver(const std::string& text, const std::string& folder, const char* name,
              const char* target) {
    const std::string path = folder + "/" + name;
    return WriteFile(path, text) && mount(path.c_str(), target, nullptr, MS_BIND, nullptr) == 0;
}

bool Enter(const OwnNetwork& network, const std::string& folder) {
    // Read before unshare, because in the new user namespace the ids are unmapped until the maps
    // below are written.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0) {
        return false;
    }
    // The order matters: without privileges gid_map can be written only after setgroups is denied,
    // and the mounts must be private before the binds, or these could spread to the outer
    // namespace.
    return WriteFile("/proc/self/setgroups", "deny") &&
           WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 && LoopbackUp() &&
           SilentNameServer() && BindOver(network.hosts, folder, "hosts", "/etc/hosts") &&
           BindOver(network.resolvConf, folder, "resolv.conf", "/etc/resolv.conf");
}

}  // namespace

int RunInOwnNetwork(const OwnNetwork& network, const std::function<int()>& piece) {
    char made[] = "/tmp/own-network-XXXXXX";
    if (mkdtemp(made) == nullptr) {
        return -1;
    }
    const std::string folder = made;
    // Output still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        _exit(Enter(network, folder) ? piece() : kNoNamespace);
    }
    int status = 0;
    // Waits again when a signal interrupts waitpid.
    while (child > 0 && waitpid(child, &status, 0) < 0) {
    }
    for (const char* name : {"/hosts", "/resolv.conf"}) {
        unlink((folder + name).c_str());
    }
    rmdir(folder.c_str());
    if (child < 0) {
        return -1;
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    const int code = WEXITSTATUS(status);
    return code == kNoNamespace ? -1 : code;
}
