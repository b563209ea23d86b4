/*
 * Starts, awaits and ends child processes for the tests. StartChild builds the argument and
 * environment arrays and opens the output files before it forks, so that the child only has to
 * move descriptors and execute. The pid it returns is then handed by reference to WaitChild or
 * StopChild, which reap the child and set the variable to -1, so a repeated call finds nothing to
 * signal. RunInChild instead runs a function in the forked copy and waits for it itself.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace support {

namespace {

using namespace std::chrono_literals;

// "PATH=/bin" gives "PATH"; an entry without '=' comes back whole, because substr accepts npos as
// a length.
std::string NameOf(const std::string& variable) {
    return variable.substr(0, variable.find('='));
}

// The child's environment, made before the fork: after it only async-signal-safe calls.
std::vector<std::string> Environment(const ChildSpec& spec) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string name = NameOf(*e);
        bool dropped = false;
        for (const auto& u : spec.unset) {
            dropped = dropped || u == name;
        }
        for (const auto& s : spec.set) {
            dropped = dropped || NameOf(s) == name;
        }
        if (!dropped) {
            env.push_back(*e);
        }
    }
    env.insert(env.end(), spec.set.begin(), spec.set.end());
    return env;
}

// The pointers lead into the given strings, so that vector must outlive the result and stay
// unchanged. The closing null is the end mark execve needs.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

// O_CLOEXEC closes this descriptor at execve, while the copies dup2 puts on 1 and 2 don't carry
// the flag and stay open.
int OpenForWriting(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

}  // namespace

pid_t StartChild(const ChildSpec& spec) {
    std::vector<std::string> args = spec.argv;
    std::vector<std::string> env = Environment(spec);
    const std::vector<char*> argv = Pointers(args);
    const std::vector<char*> envp = Pointers(env);
    // The files are emptied before the child exists, so a test that reads them as soon as
    // this returns never sees what an earlier child left there.
    const int outFd = spec.outFd >= 0 || spec.outFile.empty() ? -1 : OpenForWriting(spec.outFile);
    const int errFd =
        spec.errFile.empty() || spec.errFile == spec.outFile ? -1 : OpenForWriting(spec.errFile);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) {
        for (int fd : {outFd, errFd}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        return pid;
    }
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that ended between fork and prctl would never trigger the death signal; a changed
    // parent pid reveals that case.
    if (getppid() != parent) {
        _exit(127);
    }
    if (spec.inFd >= 0) {
        dup2(spec.inFd, STDIN_FILENO);
    }
    if (spec.outFd >= 0) {
        dup2(spec.outFd, STDOUT_FILENO);
    } else if (outFd >= 0) {
        dup2(outFd, STDOUT_FILENO);
        if (spec.errFile == spec.outFile) {
            // Sharing one open file gives both streams one offset, so neither overwrites what the
            // other wrote.
            dup2(outFd, STDERR_FILENO);
        }
    }
    if (errFd >= 0) {
        dup2(errFd, STDERR_FILENO);
    }
    if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) {
        _exit(126);
    }
    if (!argv.empty() && argv[0] != nullptr) {
        execve(argv[0], argv.data(), envp.data());
    }
    _exit(127);
}

int WaitChild(pid_t& pid, std::chrono::milliseconds timeout) {
    if (pid <= 0) {
        return -1;
    }
    const auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= until) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie.
            waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    pid = -1;
    return status;
}

int RunInChild(const std::function<int()>& body, bool asOtherUser, rlim_t fileSizeLimit) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (asOtherUser && geteuid() == 0) {
            // The user id goes last: without root the two calls before it would be refused.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
                _exit(100);
            }
        }
        if (fileSizeLimit != RLIM_INFINITY) {
            // By default SIGXFSZ would kill the child at the limit; ignored, it lets the write
            // fail with EFBIG.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(101);
            }
        }
        // _exit skips exit handlers and stdio buffers inherited from the test process, which would
        // otherwise run or be flushed twice.
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

void StopChild(pid_t& pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    WaitChild(pid, 5s);
}

std::string ReadFirstLine(int fd, std::chrono::milliseconds wait) {
    std::string line;
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    // Reading single bytes leaves whatever follows the line end in the pipe for a later reader.
    // The wait starts anew for each byte.
    while (line.find('\n') == std::string::npos &&
           poll(&p, 1, static_cast<int>(wait.count())) == 1 && read(fd, &c, 1) == 1) {
        line += c;
    }
    return line;
}

}  // namespace support
