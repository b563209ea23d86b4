#include "platform/single_instance.h"

#include <windows.h>
// After <windows.h>, which they need.
#include <sddl.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "show_exchange.h"
#include "win32/pipe_name.h"

namespace plat {

namespace {

constexpr wchar_t kLockName[] = L"\\zembra.lock";
// The lock covers one byte far past the record, so a later start can still read the
// record that the holder wrote.
constexpr DWORD kLockOffsetHigh = 1;

std::wstring Wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// The user of a token, as text ("S-1-5-21-..."); empty when it cannot be read.
std::wstring UserOfToken(HANDLE token) {
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> buffer(size);
    wchar_t* text = nullptr;
    std::wstring user;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        user = text;
        ::LocalFree(text);
    }
    return user;
}

std::wstring UserOfProcess(HANDLE process) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    std::wstring user = UserOfToken(token);
    ::CloseHandle(token);
    return user;
}

std::wstring OurUser() {
    return UserOfProcess(::GetCurrentProcess());
}

// The program at the other end of the pipe runs as our user: a pipe made first by
// somebody else is not believed, nor given the right to take the foreground.
bool ServerIsOurUser(HANDLE pipe, ULONG& pid) {
    if (!::GetNamedPipeServerProcessId(pipe, &pid) || pid == 0)
        return false;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return false;
    const std::wstring user = UserOfProcess(process);
    ::CloseHandle(process);
    return !user.empty() && user == OurUser();
}

// One read or write on a handle opened for overlapped I/O, given up after limit ms.
bool TimedIo(HANDLE h, bool write, void* data, DWORD size, DWORD& done, DWORD limit) {
    OVERLAPPED io{};
    io.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!io.hEvent)
        return false;
    done = 0;
    BOOL ok =
        write ? ::WriteFile(h, data, size, nullptr, &io) : ::ReadFile(h, data, size, nullptr, &io);
    if (!ok && ::GetLastError() == ERROR_IO_PENDING) {
        if (::WaitForSingleObject(io.hEvent, limit) != WAIT_OBJECT_0) {
            ::CancelIo(h);
        }
        ok = ::GetOverlappedResult(h, &io, &done, TRUE);
    } else if (ok) {
        ok = ::GetOverlappedResult(h, &io, &done, TRUE);
    }
    ::CloseHandle(io.hEvent);
    return ok != FALSE;
}

}  // namespace

SingleInstance::Claim SingleInstance::Take(const std::u16string& folder, std::string_view mode) {
    const std::wstring path = std::wstring(folder.begin(), folder.end()) + kLockName;
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error_ = "the lock file cannot be opened (error " + std::to_string(::GetLastError()) + ")";
        return Claim::Failed;
    }
    lock_ = reinterpret_cast<std::intptr_t>(h);
    address_ = PipeNameOfLockFile(h, path);
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        if (::GetLastError() != ERROR_LOCK_VIOLATION) {
            error_ =
                "the lock file cannot be locked (error " + std::to_string(::GetLastError()) + ")";
            return Claim::Failed;
        }
        char text[64] = {};
        DWORD got = 0;
        if (::ReadFile(h, text, sizeof(text) - 1, &got, nullptr) && got > 0) {
            char word[32] = {};
            if (std::sscanf(text, "%ld %31s", &otherPid_, word) >= 1)
                otherMode_ = word;
        }
        return Claim::Running;
    }
    const std::string record =
        std::to_string(::GetCurrentProcessId()) + " " + std::string(mode) + "\n";
    DWORD written = 0;
    ::SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    ::SetEndOfFile(h);
    ::WriteFile(h, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    return Claim::First;
}

}  // namespace plat

namespace plat::exchange {

namespace {

HANDLE Native(Handle h) {
    return reinterpret_cast<HANDLE>(h);
}

}  // namespace

// One pipe instance, kept for the life of the process and handed from one later start to
// the next, so the name is never free for another process to take.
struct Listening {
    HANDLE pipe;
    HANDLE connected;  // the event of the waiting ConnectNamedPipe
};

Listening* StartListening(const std::string& address) {
    // Only our own user may open the pipe (the system's default for a pipe also lets
    // everybody read it), and only from this machine.
    const std::wstring user = OurUser();
    const std::wstring access = L"D:P(A;;GA;;;" + user + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (user.empty() || !::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                            access.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;
    SECURITY_ATTRIBUTES security{sizeof(security), descriptor, FALSE};
    // The first instance of the name, or none: a pipe somebody else made first is theirs.
    HANDLE pipe = ::CreateNamedPipeW(
        Wide(address).c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 64, 64, 0,
        &security);
    ::LocalFree(descriptor);
    if (pipe == INVALID_HANDLE_VALUE)
        return nullptr;
    HANDLE connected = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!connected) {
        ::CloseHandle(pipe);
        return nullptr;
    }
    return new Listening{pipe, connected};
}

bool AcceptPeer(Listening& listening, Handle* peer) {
    for (;;) {
        OVERLAPPED io{};
        io.hEvent = listening.connected;
        ::ResetEvent(io.hEvent);
        bool accepted = ::ConnectNamedPipe(listening.pipe, &io) != FALSE;
        DWORD unused = 0;
        if (!accepted) {
            switch (::GetLastError()) {
                case ERROR_PIPE_CONNECTED:  // it came between DisconnectNamedPipe and now
                    accepted = true;
                    break;
                case ERROR_IO_PENDING:
                    accepted = ::GetOverlappedResult(listening.pipe, &io, &unused, TRUE) != FALSE;
                    break;
                case ERROR_NO_DATA:  // it came and went already
                    ::DisconnectNamedPipe(listening.pipe);
                    continue;
                default:
                    break;
            }
        }
        if (!accepted) {
            StopListening(&listening);
            return false;
        }
        *peer = reinterpret_cast<Handle>(listening.pipe);
        return true;
    }
}

void EndPeer(Listening& listening, Handle) {
    ::DisconnectNamedPipe(listening.pipe);
}

void StopListening(Listening* listening) {
    ::CloseHandle(listening->connected);
    ::CloseHandle(listening->pipe);
    delete listening;
}

// Until the other program listens the pipe does not exist, and while it answers another
// start its one instance is busy: both are tried again.
bool TryOpen(const std::string& address, int ms, Handle* peer, bool* tryAgain) {
    const std::wstring name = Wide(address);
    // Identification only: the program at the other end cannot act as us.
    HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                             nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        *peer = reinterpret_cast<Handle>(h);
        return true;
    }
    const DWORD why = ::GetLastError();
    *tryAgain = why == ERROR_PIPE_BUSY || why == ERROR_FILE_NOT_FOUND;
    if (why == ERROR_PIPE_BUSY && ms > 0)
        ::WaitNamedPipeW(name.c_str(), static_cast<DWORD>(ms));
    return false;
}

bool TrustHolder(Handle peer) {
    ULONG server = 0;
    if (!ServerIsOurUser(Native(peer), server))
        return false;
    // We were started by the user just now; the window we ask for may take the
    // foreground in our stead.
    ::AllowSetForegroundWindow(server);
    return true;
}

void ClosePeer(Handle peer) {
    ::CloseHandle(Native(peer));
}

std::string ReadSome(Handle peer, int ms) {
    char buffer[64];
    DWORD got = 0;
    return TimedIo(Native(peer), false, buffer, sizeof(buffer), got, static_cast<DWORD>(ms)) &&
                   got > 0
               ? std::string(buffer, got)
               : std::string();
}

bool SendAll(Handle peer, std::string_view text, int ms) {
    std::string copy(text);
    DWORD sent = 0;
    return TimedIo(Native(peer), true, copy.data(), static_cast<DWORD>(copy.size()), sent,
                   static_cast<DWORD>(ms)) &&
           sent == copy.size();
}

}  // namespace plat::exchange
