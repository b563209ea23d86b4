#include "platform/secret_input.h"

#include <windows.h>

#include <cstdio>

namespace plat {

namespace {

// A line typed into the console, without echo: the console gives UTF-16, which goes on
// as UTF-8 like every other system's input.
bool ReadConsoleLine(HANDLE in, std::string& line) {
    std::wstring typed;
    bool any = false;
    for (;;) {
        wchar_t c = 0;
        DWORD got = 0;
        if (!::ReadConsoleW(in, &c, 1, &got, nullptr)) {
            return false;
        }
        if (got == 0 || c == 26) {  // the end of input (Ctrl+Z)
            break;
        }
        any = true;
        if (c == L'\n') {
            break;
        }
        if (c != L'\r') {
            typed.push_back(c);
        }
    }
    line.clear();
    if (!typed.empty()) {
        const int n = ::WideCharToMultiByte(
            CP_UTF8, 0, typed.data(), static_cast<int>(typed.size()), nullptr, 0, nullptr, nullptr);
        line.resize(static_cast<size_t>(n));
        ::WideCharToMultiByte(CP_UTF8, 0, typed.data(), static_cast<int>(typed.size()), line.data(),
                              n, nullptr, nullptr);
    }
    return any;
}

// A line of a pipe or file, as its bytes.
bool ReadByteLine(HANDLE in, std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        char c = 0;
        DWORD got = 0;
        if (!::ReadFile(in, &c, 1, &got, nullptr)) {
            // The writer closed its end: the input has ended.
            return ::GetLastError() == ERROR_BROKEN_PIPE && any;
        }
        if (got == 0) {
            break;
        }
        any = true;
        if (c == '\n') {
            break;
        }
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return any;
}

// The echo goes off before the prompt shows, so nothing typed after it is echoed.
bool ReadWithoutEcho(HANDLE in, DWORD saved, const char* prompt, std::string& secret) {
    ::SetConsoleMode(in, (saved | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    const bool ok = ReadConsoleLine(in, secret);
    ::SetConsoleMode(in, saved);
    std::fputs("\n", stderr);  // the line end the user typed was not echoed either
    return ok;
}

}  // namespace

bool ReadSecretLine(const char* prompt, std::string& secret) {
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    HANDLE opened = nullptr;
    DWORD saved = 0;
    if (in == nullptr || in == INVALID_HANDLE_VALUE) {
        // A desktop program gets no input handle of the console it attached to: it opens
        // the console's own.
        in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (in == INVALID_HANDLE_VALUE) {
            return false;
        }
        opened = in;
    }
    bool ok = false;
    if (!::GetConsoleMode(in, &saved)) {
        ok = ReadByteLine(in, secret);
    } else {
        ok = ReadWithoutEcho(in, saved, prompt, secret);
    }
    if (opened) {
        ::CloseHandle(opened);
    }
    return ok;
}

}  // namespace plat
