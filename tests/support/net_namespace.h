// Runs a piece of a test in a network namespace of its own (only loopback, up), where
// /etc/hosts and /etc/resolv.conf are files of the test's own, and a name server on
// 127.0.0.1 takes every question and never answers. The piece runs in a child process;
// its result is the child's exit status.
#pragma once

#include <functional>
#include <string>

struct OwnNetwork {
    std::string hosts;  // the text of /etc/hosts
    // The name server's waits: long, so that only the caller's deadline ends a lookup.
    std::string resolvConf = "nameserver 127.0.0.1\noptions timeout:30 attempts:3\n";
};

// The status piece returned (0 for success), -1 when the namespace could not be made
// (the caller skips), or 128 + the signal that ended the child.
int RunInOwnNetwork(const OwnNetwork& network, const std::function<int()>& piece);
