// Programs the tests start as child processes (servers, the program itself), and how
// they end.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace support {

struct ChildSpec {
    std::vector<std::string> argv;  // argv[0] is the file run
    // Where standard output and standard error go: a file (created or emptied), or, for
    // output, the write end of a pipe. Empty and -1: the test's own.
    std::string outFile;
    std::string errFile;  // the same name as outFile: both into one file
    int outFd = -1;
    int inFd = -1;    // standard input (a pipe, a terminal); -1: the test's own
    std::string cwd;  // empty: the test's own
    // The test's environment without the variables named in unset, with each "NAME=value"
    // of set in place of the variable of that name.
    std::vector<std::string> unset;
    std::vector<std::string> set;
};

// Starts the child, which ends with the test process (SIGTERM) if the test goes first;
// -1 when no process could be made. A program that cannot be run ends with 127.
pid_t StartChild(const ChildSpec& spec);

// Waits up to timeout for the child to end by itself, then kills it. Returns its wait
// status, or -1 when it had to be killed; pid becomes -1.
int WaitChild(pid_t& pid, std::chrono::milliseconds timeout);

// Runs body in a forked child and returns its result (or -1 when it died). With
// asOtherUser the child first gives up root, so that file modes hold for it too; with a
// file size limit, a write past it fails with EFBIG.
int RunInChild(const std::function<int()>& body, bool asOtherUser,
               rlim_t fileSizeLimit = RLIM_INFINITY);

// The first line a child writes to the pipe fd, line end included; what came when it
// ends early or stays silent for wait.
std::string ReadFirstLine(int fd, std::chrono::milliseconds wait);

// Asks the child to end (SIGTERM), waits up to five seconds, then kills it; pid becomes -1.
void StopChild(pid_t& pid);

}  // namespace support
