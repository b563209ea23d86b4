#include "platform/shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "command_text.h"
#include "platform/thread.h"
#include "utf8.h"

extern char** environ;

namespace plat {

namespace {

constexpr int kStarted = 42;
constexpr int kFileNotFound = 2;
constexpr int kAccessDenied = 5;
constexpr int kNoAssociation = 31;

bool IsProgram(const std::string& path) {
    struct stat st {};
    // Folders usually carry execute permission too, so the regular file test is what keeps them
    // out.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// A name without a slash is looked for on PATH, as a shell would.
std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return IsProgram(name) ? name : std::string();
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t colon = dirs.find(':', start);
        // With no colon left, the npos count takes the rest of the string. "/a::/b" yields "/a",
        // an empty entry and "/b"; the empty one means the current directory.
        std::string dir = dirs.substr(start, colon == std::string::npos ? colon : colon - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (IsProgram(candidate)) {
            return candidate;
        }
        if (colon == std::string::npos) {
            return {};
        }
        start = colon + 1;
    }
}

// The started program is not waited for, but its exit is collected so that a program
// running for months leaves no zombies behind.
void Reap(void* param) {
    // The pid itself travels in the pointer, so there is nothing to free.
    auto pid = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(param));
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// This process's environment with the extra variables put in place of any of their names.
std::vector<std::string> ChildEnvironment(const Environment& extra) {
    std::vector<std::string> names, env;
    for (const auto& [name, value] : extra) {
        // The "=" makes the prefix test match whole names: an extra HOME drops "HOME=/x" but keeps
        // "HOMEPAGE=y".
        names.push_back(ToUtf8(name) + "=");
        env.push_back(names.back() + ToUtf8(value));
    }
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry = *e;
        bool replaced = false;
        for (const std::string& name : names) {
            replaced = replaced || entry.rfind(name, 0) == 0;
        }
        if (!replaced) {
            env.emplace_back(entry);
        }
    }
    return env;
}

int Spawn(const std::string& program, const std::vector<std::string>& args,
          const Environment& extra) {
    std::vector<std::string> env = ChildEnvironment(extra);
    std::vector<char*> envp;
    // The pointers lead into env's strings, so env must be complete before this loop and outlive
    // the spawn.
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (rc != 0) {
        // posix_spawn returns the error number instead of setting errno. Whatever is not EACCES is
        // reported as not found.
        return rc == EACCES ? kAccessDenied : kFileNotFound;
    }
    if (!BeginThread(Reap, reinterpret_cast<void*>(static_cast<std::intptr_t>(pid)))) {
        // Without a thread the wait happens here, and the caller blocks until the program exits.
        Reap(reinterpret_cast<void*>(static_cast<std::intptr_t>(pid)));
    }
    return kStarted;
}

}  // namespace

int ShellExecuteOpen(const std::u16string& command, const std::u16string& parameters,
                     const Environment& extra) {
    CommandText parts = SplitCommand(command);
    std::string name = ToUtf8(parts.program);
    if (name.empty()) {
        return kFileNotFound;
    }
    std::string program = FindProgram(name);
    if (!program.empty()) {
        std::vector<std::string> args{name};
        for (const std::u16string& word : SplitArguments(parts.arguments)) {
            args.push_back(ToUtf8(word));
        }
        if (!parameters.empty()) {
            args.push_back(ToUtf8(parameters));
        }
        return Spawn(program, args, extra);
    }
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        return kFileNotFound;
    }
    std::string opener = FindProgram("xdg-open");
    if (opener.empty()) {
        return kNoAssociation;
    }
    return Spawn(opener, {"xdg-open", name}, extra);
}

}  // namespace plat
